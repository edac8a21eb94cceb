#pragma once
// The small views of the Watch board: the rivals' colours, the sparkline of
// a rating count, the overlapping rival icons, one line of the table and its
// header. Each draws through a paint function of its inputs.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QImage>
#include <QWidget>

#include "feeds/RatingRecords.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/RivalAvatar.h"
#include "ui/kit/Theme.h"

namespace Tint {
// The app's own colour: the accent.
QColor ours(const Theme& theme);
// Slot 0 to 9: indigo, orange, purple, teal, pink, brown, cyan, green, mint, red.
QColor palette(int slot, const Theme& theme);
// The system grey of a row without a slot.
QColor grey();
}  // namespace Tint

// The series from left to right inside a 4-point margin, a dot on the last point.
void paintTrendLine(QPainter& painter, const QRectF& rect, const std::vector<std::int64_t>& points, const QColor& color,
                    double lineWidth);

// Overlapping icons, the first `limit` of them, then a "+n" chip.
struct RivalStack {
    std::vector<RivalAvatar> avatars;
    double size = 22;
    int limit = 10;
    // The table's colour slot of each rival: a lettered tile takes its row's
    // colour, grey without a row. None without a table: colours by position.
    std::optional<std::map<std::string, int>> rowSlots;

    QSizeF naturalSize() const;
    QString accessibleText() const;
};
void paintRivalStack(QPainter& painter, const QPointF& origin, const RivalStack& stack, const Theme& theme);
// A square filled with `fill` and the first letter of the short form of
// `name` in white; the caller clips it to its shape.
void paintLetterTile(QPainter& painter, const QRectF& square, const QColor& fill, const std::string& name);
// One icon of the stack: the image, else a tile lettered in white on the
// palette colour of `slot`, grey without one.
void paintRivalAvatar(QPainter& painter, const QRectF& square, const RivalAvatar& avatar, std::optional<int> slot,
                      const Theme& theme);

class RivalStackView : public QWidget {
public:
    explicit RivalStackView(RivalStack stack, QWidget* parent = nullptr);
    const RivalStack& stack() const { return stack_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    RivalStack stack_;
};

// One line of the table: a rival (or the app itself) in one storefront.
class WatchLineView : public QWidget {
public:
    WatchLineView(QString n, WatchRow row, QColor tint, std::int64_t maxGain, std::optional<QImage> icon,
                  WidthClass wc, QWidget* parent = nullptr);
    const WatchRow& row() const { return row_; }
    QColor tint() const { return tint_; }
    QSize sizeHint() const override { return {640, 44}; }
    QSize minimumSizeHint() const override { return {0, 44}; }
    // The help text at a point of the line, empty where there is none.
    QString helpAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    QString n_;
    WatchRow row_;
    QColor tint_;
    std::int64_t maxGain_;
    std::optional<QImage> icon_;
    WidthClass wc_;
};

class WatchHeaderView : public QWidget {
public:
    WatchHeaderView(std::int64_t days, WidthClass wc, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 28}; }
    QSize minimumSizeHint() const override { return {0, 28}; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::int64_t days_;
    WidthClass wc_;
};

// A filled 9-point dot in `color` and a caption beside it.
void paintDotLabel(QPainter& painter, const QPointF& origin, const QColor& color, const QString& text,
                   const Theme& theme);
