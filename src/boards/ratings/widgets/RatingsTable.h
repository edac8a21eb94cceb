#pragma once
// The Ratings board's table: the header and one line per app, their columns
// chosen by the width class; and the signed growth label the tiles share.

#include <optional>

#include <QImage>
#include <QWidget>

#include "boards/ratings/RatingsRules.h"
#include "feeds/RatingRecords.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/Theme.h"

// The up or down mark and the magnitude, green up, red down, grey for 0,
// its text's baseline at `baseline`; returns the width used.
double paintSignedGrowth(QPainter& painter, const QPointF& baseline, double value, const QFont& font,
                         const Theme& theme);
double signedGrowthWidth(double value, const QFont& font);

// Where the cells of a line or of the header lie, 14 points apart inside
// 14 points of padding; a hidden column has an empty rect. The app column
// takes the free width, and what the others hold beyond their content when
// the names ask for more.
struct RatingsCells {
    QRectF app, rating, ratings, gains, growth, history;
};
RatingsCells ratingsCells(const RatingsRules::Columns& columns, double width, double height);

class RatingsHeader : public QWidget {
public:
    explicit RatingsHeader(RatingsRules::Columns columns, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {640, 28}; }
    QSize minimumSizeHint() const override { return {0, 28}; }
    // The header's texts in order, hidden columns left out.
    QStringList titles() const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    RatingsRules::Columns columns_;
};

class RatingsLine : public QWidget {
public:
    RatingsLine(RivalRow row, std::int64_t maxAbs, double cMaxLog, std::optional<QImage> icon, WidthClass wc,
                RatingsRules::Columns columns, QWidget* parent = nullptr);
    const RivalRow& row() const { return row_; }
    const RatingsRules::Columns& columns() const { return columns_; }
    QSize sizeHint() const override { return {640, 40}; }
    QSize minimumSizeHint() const override { return {0, 40}; }
    // The help text at a point of the line, empty where there is none.
    QString helpAt(const QPointF& point) const;

protected:
    void paintEvent(QPaintEvent*) override;
    bool event(QEvent* event) override;

private:
    RivalRow row_;
    std::int64_t maxAbs_;
    double cMaxLog_;
    std::optional<QImage> icon_;
    WidthClass wc_;
    RatingsRules::Columns columns_;
};
