#pragma once
// Small pieces several boards draw with: money text, the return-on-ad-spend
// tone, the return chip, the progress bar, the labelled ring and the top-10
// mini ring. Each is a pure paint function of its inputs.

#include <optional>

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include "ui/kit/MoneyText.h"
#include "ui/kit/Theme.h"

class QPainter;

struct ToneColors {
    QColor fill, text, solid;
};

namespace Tone {
ToneColors of(std::optional<double> roas, const Theme& theme);
}

struct RoasChip {
    std::optional<double> r;
    bool big = false;
    bool floor = false;

    QString text() const;
    QFont font() const;
    QSizeF size() const;
};
void paintRoasChip(QPainter& painter, const QRectF& rect, const RoasChip& chip, const Theme& theme);

struct Bar {
    double fraction = 0;
    QColor color;
    double width = 0;
    double height = 0;
};
void paintBar(QPainter& painter, const QRectF& rect, const Bar& bar, const Theme& theme);

// The track and the arc of a ring of line width 6; the caller draws the label.
void paintRing(QPainter& painter, const QRectF& square, double fraction, const QColor& color, const Theme& theme);

struct MiniRing {
    double fraction = 0;
    bool on = false;

    static constexpr double kSize = 16;
    QString accessibleText() const;
};
void paintMiniRing(QPainter& painter, const QRectF& square, const MiniRing& ring, const Theme& theme);

// Widgets over the paint functions.
class RoasChipView : public QWidget {
public:
    explicit RoasChipView(RoasChip chip, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    RoasChip chip_;
};

class BarView : public QWidget {
public:
    explicit BarView(Bar bar, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Bar bar_;
};

// A ring with a caller's label widget centred in it.
class RingView : public QWidget {
public:
    RingView(double fraction, QColor color, double size, QWidget* label, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    double fraction_;
    QColor color_;
    double size_;
    QWidget* label_;
};

class MiniRingView : public QWidget {
public:
    explicit MiniRingView(MiniRing ring, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    MiniRing ring_;
};
