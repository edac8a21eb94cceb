#pragma once
// Drawn pieces of the reviews board, shared by its widgets, the list's
// delegate and the bench: topic colours, the review row, the navigation rows.

#include <optional>
#include <string>

#include <QColor>
#include <QRectF>
#include <QString>

#include "boards/ratings/ReviewsRules.h"
#include "ui/kit/Theme.h"

class QPainter;

QColor topicColor(ReviewTopic topic, const Theme& theme);
// The palette colour of the n-th app group.
QColor appGroupColor(int paletteIndex);

// One review row: stars, app, flag, day, topic dot, reply mark, title, two body lines.
struct ReviewLineInputs {
    const Review* review = nullptr;
    bool needs = false;
    bool selected = false;
};
double reviewLineHeight(const Review& review, double width);
void paintReviewLine(QPainter& painter, const QRectF& rect, const ReviewLineInputs& line, const Theme& theme);
// What a point of the row explains, for the list's tooltips.
QString reviewLineTip(const QRectF& rect, const ReviewLineInputs& line, const QPointF& at);

// One row of the navigation column.
struct ReviewNavRow {
    std::optional<QColor> swatch;
    std::optional<std::string> icon;
    QString title;
    int count = 0;
    double share = 0;
    int needs = 0;
    QColor bar;
    bool on = false;
};
constexpr double kReviewNavRowHeight = 40;
void paintReviewNavRow(QPainter& painter, const QRectF& rect, const ReviewNavRow& row, const Theme& theme);
