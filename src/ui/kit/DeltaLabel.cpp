/*
 * Turns an optional change into a trend, a text and a size, and paints them as one row. `trendOf`
 * decides what depends on direction: arrow, colours and spoken word. The widget and the free
 * functions share `layoutOf`, so the measured size and the painted row agree. Since the shown
 * number carries no sign, the arrow and the colour alone tell better from worse.
 */
#include "ui/kit/DeltaLabel.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include "ui/kit/BrandIcon.h"
#include "ui/kit/PaintCache.h"

namespace {

// Computed unsigned so that the smallest integer has a magnitude too.
qulonglong magnitudeOf(long long delta) { return delta < 0 ? 0ULL - qulonglong(delta) : qulonglong(delta); }

bool hasArrow(Trend trend) { return trend == Trend::up || trend == Trend::down; }

struct RowLayout {
    QSizeF size;
    double textWidth = 0;
    double textHeight = 0;
};

RowLayout layoutOf(std::optional<long long> delta, bool higherIsBetter, const QFont& font) {
    QFontMetricsF metrics(font);
    RowLayout layout;
    layout.textWidth = PaintCache::advance(font, deltaText(delta));
    layout.textHeight = metrics.height();
    // An arrow adds 11 + 2 = 13 points: a text 20.3 wide makes a row of 33.3 with an arrow and
    // 20.3 when flat or unknown.
    double arrow = hasArrow(trendOf(delta, higherIsBetter)) ? DeltaLabels::kIconSize + DeltaLabels::kSpacing : 0;
    layout.size = QSizeF(arrow + layout.textWidth, std::max(DeltaLabels::kIconSize, layout.textHeight));
    return layout;
}

}  // namespace

Trend trendOf(std::optional<long long> delta, bool higherIsBetter) {
    if (!delta) return Trend::unknown;
    if (*delta == 0) return Trend::flat;
    // Zero is already out, so both sides are plain yes or no: -3 with `higherIsBetter` false gives
    // false == false, hence `up`; -3 with it true gives `down`.
    return (*delta > 0) == higherIsBetter ? Trend::up : Trend::down;
}

QString deltaText(std::optional<long long> delta) {
    if (!delta) return QStringLiteral("–");
    return QLocale().toString(magnitudeOf(*delta));
}

QString deltaAccessibilityText(std::optional<long long> delta, bool higherIsBetter) {
    switch (trendOf(delta, higherIsBetter)) {
    case Trend::unknown:
        return QStringLiteral("Unknown");
    case Trend::flat:
        return QStringLiteral("No change");
    case Trend::down:
        // Down means worse, not smaller: a rank that goes from 5 to 8 has a delta of 3 and reads
        // "Down 3" when `higherIsBetter` is false.
        return QStringLiteral("Down ") + QString::number(magnitudeOf(*delta));
    case Trend::up:
        return QStringLiteral("Up ") + QString::number(magnitudeOf(*delta));
    }
    return {};
}

QSizeF deltaLabelSize(std::optional<long long> delta, bool higherIsBetter, const QFont& font) {
    return layoutOf(delta, higherIsBetter, font).size;
}

void paintDeltaLabel(QPainter& painter, const QRectF& rect, std::optional<long long> delta, bool higherIsBetter,
                     const QFont& font, const Theme& theme, Qt::Alignment alignment) {
    Trend trend = trendOf(delta, higherIsBetter);
    RowLayout layout = layoutOf(delta, higherIsBetter, font);
    double x = rect.left();
    if (alignment & Qt::AlignRight) x = rect.right() - layout.size.width();
    else if (alignment & Qt::AlignHCenter) x = rect.center().x() - layout.size.width() / 2;
    double midY = rect.center().y();

    painter.save();
    if (hasArrow(trend)) {
        QRectF square(x, midY - DeltaLabels::kIconSize / 2, DeltaLabels::kIconSize, DeltaLabels::kIconSize);
        bool up = trend == Trend::up;
        paintBrandIcon(painter, square, up ? BrandIcon::rankUp : BrandIcon::rankDown, BrandIconStyle::templateStyle,
                       theme, up ? theme.good : theme.bad);
        // Moved only when an arrow was drawn, so flat and unknown text starts at the row's edge.
        x += DeltaLabels::kIconSize + DeltaLabels::kSpacing;
    }
    QColor color = trend == Trend::up ? theme.goodText : trend == Trend::down ? theme.badText : theme.secondary;
    painter.setFont(font);
    painter.setPen(color);
    // Rounding up and adding 1 leaves room for a fractional advance: 20.3 becomes 22.
    QRectF textRect(x, midY - layout.textHeight / 2, std::ceil(layout.textWidth) + 1, layout.textHeight);
    PaintCache::drawText(painter, textRect, Qt::AlignLeft | Qt::AlignVCenter, deltaText(delta));
    painter.restore();
}

DeltaLabel::DeltaLabel(std::optional<long long> delta, bool higherIsBetter, const QFont& font, QWidget* parent)
    : QWidget(parent), delta_(delta), higherIsBetter_(higherIsBetter), font_(font) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(deltaAccessibilityText(delta_, higherIsBetter_));
}

void DeltaLabel::setDelta(std::optional<long long> delta) {
    delta_ = delta;
    // The name is a stored copy of the spoken text, so it must be renewed with the delta; the
    // width may change too, hence the new geometry.
    setAccessibleName(deltaAccessibilityText(delta_, higherIsBetter_));
    updateGeometry();
    update();
}

QSize DeltaLabel::sizeHint() const {
    QSizeF size = deltaLabelSize(delta_, higherIsBetter_, font_);
    return {int(std::ceil(size.width())), int(std::ceil(size.height()))};
}

void DeltaLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintDeltaLabel(painter, rect(), delta_, higherIsBetter_, font_, Theme::of(this), Qt::AlignLeft | Qt::AlignVCenter);
}
