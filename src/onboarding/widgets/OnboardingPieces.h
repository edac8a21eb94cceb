#pragma once
// The onboarding steps' shared look: the progress capsules above a step, the
// large centred heading, the wide clickable choice card and the symbol tile
// used as a card's icon. They show only what they are given.

#include <functional>
#include <optional>
#include <string>

#include <QAbstractButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>

class QLabel;

// A centred, wrapping plain-text label, and the colour of a label's text.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent);
void setLabelColor(QWidget* label, const QColor& color);

// A number drawn by `owner` that eases to each new value over `seconds`
// (ease-out), or jumps there while the owner is hidden or may not move.
class EasedNumber {
public:
    EasedNumber(QWidget* owner, double seconds, double start);
    double shown() const { return shown_; }
    void moveTo(double value);

private:
    QWidget* owner_;
    double shown_;
    QVariantAnimation animation_;
};

// `count` capsules sharing at most 520 px; capsules 1 to `at` are lit.
class StepBar : public QWidget {
public:
    StepBar(int count, int at, QWidget* parent = nullptr);

    int count() const { return count_; }
    int at() const { return at_; }
    // Animates unless motion is reduced or the bar is drawn for a picture.
    void setAt(int at);
    // How lit capsule `i` (1-based) is now, 0 to 1.
    double lit(int i) const;

    QSize sizeHint() const override { return {520, 4}; }
    QSize minimumSizeHint() const override { return {count_ * 10, 4}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int count_;
    int at_;
    EasedNumber shown_;
};

// The heading of a step with an optional grey sub-line, both centred.
class StepTitle : public QWidget {
public:
    StepTitle(const QString& title, const std::optional<QString>& subtitle = std::nullopt, QWidget* parent = nullptr);

    void setTitle(const QString& title);
    void setSubtitle(const std::optional<QString>& subtitle);
    QLabel* titleLabel() const { return title_; }
    // None while there is no sub-line.
    QLabel* subtitleLabel() const;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* title_;
    QLabel* subtitle_;
};

// A 400 px card row: an icon, a bold title, an optional grey detail and a
// chevron, or a check mark when picked. The caller decides what is picked.
class ChoiceRow : public QAbstractButton {
public:
    // `icon` becomes the row's child, framed to 40 x 40.
    ChoiceRow(const QString& title, const std::optional<QString>& detail, bool picked, QWidget* icon,
              std::function<void()> action, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const std::optional<QString>& detail() const { return detail_; }
    bool picked() const { return picked_; }
    void setPicked(bool picked);
    bool hovered() const { return hover_; }
    QWidget* icon() const { return icon_; }
    // 1, or 1.02 when picked and 1.01 when hovered, unless motion is reduced.
    double scale() const;
    // How far the picked look has come in, 0 to 1; a pick eases it in.
    double pickShown() const { return pickShown_; }
    QVariantAnimation* pickAnimation() { return &pickAnimation_; }

    QSize sizeHint() const override { return {400, 64}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHover(bool hover);
    // Eases `shown` to `target` through `animation`, or sets it at once while nothing may move.
    void ease(QVariantAnimation& animation, double& shown, double target);
    bool reduced() const;

    QString title_;
    std::optional<QString> detail_;
    bool picked_;
    bool hover_ = false;
    double hoverShown_ = 0;  // 0 to 1, eased in and out
    double pickShown_;
    QWidget* icon_;
    QVariantAnimation hoverAnimation_;
    QVariantAnimation pickAnimation_;
};

// A 40 x 40 rounded tile with a symbol: white on the brand gradient when on,
// drawn in the gradient on a faint accent otherwise.
class IconTile : public QWidget {
public:
    IconTile(std::string symbol, bool on, QWidget* parent = nullptr);

    bool on() const { return on_; }
    void setOn(bool on);
    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    bool on_;
};
