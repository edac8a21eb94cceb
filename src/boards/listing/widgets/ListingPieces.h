#pragma once
// The small drawn pieces of the listing board and its locale comparison:
// texts in a theme colour, limit bars, the rank line, keyword and repeat
// chips. Colours are looked up at paint time, so light and dark follow the
// widget's appearance.

#include <functional>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QWidget>

#include "boards/listing/ListingSummary.h"
#include "boards/listing/LocaleDiffModel.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/Theme.h"

class QHBoxLayout;
class QPainter;
class QVBoxLayout;

using ThemeColor = std::function<QColor(const Theme&)>;

// A box layout on `host` with even margins and a spacing.
QVBoxLayout* columnLayout(QWidget* host, int spacing, int margin = 0);
QHBoxLayout* rowLayout(QWidget* host, int spacing, int margin = 0);

// A colour role of the theme, read when drawn.
ThemeColor role(QColor Theme::*member);
QColor statusColor(LimitStatus status, const Theme& theme);
QColor chipColor(KeywordChip::Tone tone, const Theme& theme);
QColor tileColor(TileColor color, const Theme& theme);
QString qs(const std::string& text);
// Help text that is shown as written.
void setHelp(QWidget* widget, const std::string& text);

// A fixed-size piece drawn by a function of the theme.
using Painted = PaintedWidget;

// One line of plain text; `pad` and `fill` give it a rounded background.
class TextPiece : public QWidget {
    Q_OBJECT
public:
    TextPiece(QString text, QFont font, ThemeColor color, QWidget* parent = nullptr);
    void setStrike(bool strike);
    void setFill(ThemeColor fill, double padX, double padY, double radius);
    void setFixedTextWidth(double width) { fixedWidth_ = width; updateGeometry(); }
    // Wraps at word ends onto at most `lines` lines; the rest is cut.
    void setMaxLines(int lines);
    const QString& text() const { return text_; }
    QColor color() const { return color_(Theme::of(this)); }
    bool struck() const { return strike_; }
    bool filled() const { return bool(fill_); }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString text_;
    QFont font_;
    ThemeColor color_;
    ThemeColor fill_;
    double padX_ = 0, padY_ = 0, radius_ = 0;
    std::optional<double> fixedWidth_;
    int maxLines_ = 1;
    bool strike_ = false;
};

// A bar of height 7 in a theme colour, drawn at `scale` of its height.
class ThemedBar : public QWidget {
    Q_OBJECT
public:
    ThemedBar(double fraction, ThemeColor color, double width, double scale, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {int(width_), 7}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double fraction_;
    ThemeColor color_;
    double width_, scale_;
};

// The two-point rank line over the dashed rank-10 mark.
void paintRankSlope(QPainter& painter, const QRectF& rect, std::optional<std::int64_t> from,
                    std::optional<std::int64_t> to, const Theme& theme);

class RankSlopeView : public QWidget {
    Q_OBJECT
public:
    RankSlopeView(std::optional<std::int64_t> from, std::optional<std::int64_t> to, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {70, 22}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::optional<std::int64_t> from_, to_;
};

// A prepared keyword with its US popularity bar (dashed when not tracked)
// and its rank badge.
class KeywordChipView : public QWidget {
    Q_OBJECT
public:
    explicit KeywordChipView(KeywordChip chip, QWidget* parent = nullptr);
    const KeywordChip& chip() const { return chip_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    KeywordChip chip_;
};

// A word repeated across US-read locales, with its share bar and count.
class RepeatChipView : public QWidget {
    Q_OBJECT
public:
    RepeatChipView(Repeat repeat, int maxCount, QWidget* parent = nullptr);
    const Repeat& repeat() const { return repeat_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Repeat repeat_;
    int max_;
};
