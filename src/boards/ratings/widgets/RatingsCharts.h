#pragma once
// The Ratings board's small drawings: a strip of dots on one scale (ours
// larger, in our colour), a series as a line over a filled area, and an
// app's square icon with its letter tile when no image is at hand.

#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QWidget>

#include "ui/kit/Theme.h"

struct DotStrip {
    struct Dot {
        double value = 0;
        bool ours = false;
        QString label;
    };
    struct Tick {
        double value = 0;
        QString label;
    };
    std::vector<Dot> dots;
    double lo = 0, hi = 1;
    std::vector<Tick> ticks;

    static constexpr double kHeight = 26;
    static constexpr double kInset = 6;
    // The centre of each dot in a strip `width` wide, in list order.
    std::vector<QPointF> centres(double width) const;
};
void paintDotStrip(QPainter& painter, const QRectF& rect, const DotStrip& strip, const Theme& theme);

void paintAreaLine(QPainter& painter, const QRectF& rect, const std::vector<std::int64_t>& points, const QColor& color);

struct RivalIcon {
    std::string id;
    std::string name;
    bool ours = false;
    std::optional<QImage> image;
    // The letter of the tile: the short name's first character, upper-cased.
    QString letter() const;
};
void paintRivalIcon(QPainter& painter, const QRectF& square, const RivalIcon& icon, const Theme& theme);

class DotStripView : public QWidget {
public:
    explicit DotStripView(DotStrip strip, QWidget* parent = nullptr);
    const DotStrip& strip() const { return strip_; }
    QSize sizeHint() const override { return {200, int(DotStrip::kHeight)}; }
    QSize minimumSizeHint() const override { return {40, int(DotStrip::kHeight)}; }

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    DotStrip strip_;
};

class AreaLineView : public QWidget {
public:
    AreaLineView(std::vector<std::int64_t> points, QColor color, QWidget* parent = nullptr);
    const std::vector<std::int64_t>& points() const { return points_; }
    QSize sizeHint() const override { return {90, 56}; }
    QSize minimumSizeHint() const override { return {40, 30}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::vector<std::int64_t> points_;
    QColor color_;
};
