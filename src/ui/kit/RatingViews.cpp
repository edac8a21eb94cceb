/*
 * Draws star ratings, a share ring and the art of an empty state. The stars and the ring each have
 * a free function that paints into a given painter, and a widget that stores the value, centres
 * the drawing and keeps the accessible name current. ShareRing keeps its target in fraction_ apart
 * from shown_, the share on screen, which the animation moves. EmptyArt holds one child at a time,
 * a still or a moving one, and build() swaps it when the context's answer changes.
 */
#include "ui/kit/RatingViews.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>

#include <QPainter>
#include <QPainterPathStroker>
#include <QVariantAnimation>

#include "ui/kit/BoardPieces.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/Motion.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr double kStarGap = 1;

}  // namespace

QPainterPath starPath(const QRectF& box) {
    // Points rounded by a stroke of the outline, as the platform's star has.
    double round = box.width() * 0.09;
    // Half the stroke lies outside the polygon, so it is taken off the radius. In a box of 100 the
    // stroke is 9 and the points sit at 47.5, which puts the rounded tips at 52.
    double outer = box.width() * 0.52 - round / 2;
    double inner = outer * 0.47;
    QPolygonF points;
    for (int i = 0; i < 10; ++i) {
        // Ten corners 36 degrees apart, starting straight up because y grows downwards; even ones
        // are tips, odd ones notches.
        double angle = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
        double r = i % 2 == 0 ? outer : inner;
        points << QPointF(r * std::cos(angle), r * std::sin(angle));
    }
    QPainterPath star;
    star.addPolygon(points);
    star.closeSubpath();
    QPainterPathStroker stroker;
    stroker.setWidth(round);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The union with the round-joined stroke is what rounds the corners; simplifying merges the
    // overlaps into one outline.
    star = star.united(stroker.createStroke(star)).simplified();
    // The star's outline is taller below its centre; centre the outline itself.
    star.translate(box.center() - star.boundingRect().center());
    return star;
}

// Five stars have four gaps: size 12 gives 64 × 12.
QSizeF ratingStarsSize(double size) { return {5 * size + 4 * kStarGap, size}; }

void paintRatingStars(QPainter& painter, const QPointF& origin, double value, double size, const Theme& theme) {
    QPainterPath row;
    // The outline's boolean operations are costly; one star per size is kept.
    static thread_local std::map<double, QPainterPath> stars;
    // The cached star sits at the origin and is moved into place below, so one entry serves rows
    // at different positions.
    auto found = stars.find(size);
    if (found == stars.end()) {
        // Keeps the cache bounded when many sizes come by. Clearing happens before the insertion,
        // so `found` and `star` refer to a live entry.
        if (stars.size() > 64) stars.clear();
        found = stars.emplace(size, starPath(QRectF(0, 0, size, size))).first;
    }
    const QPainterPath& star = found->second;
    for (int i = 0; i < 5; ++i) row.addPath(star.translated(origin.x() + i * (size + kStarGap), origin.y()));
    QSizeF rowSize = ratingStarsSize(size);
    // The share is of the whole row, gaps included. A value of 3.5 at size 12 clips at 44.8 of 64,
    // which is 5.8 into the fourth star, as that one starts at 39. Values outside 0 to 5 fill
    // nothing or everything.
    double c = std::clamp(value / 5, 0.0, 1.0);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(row, quaternaryStyle(theme));
    // The filled row is clipped, so part of a star shows a part of its fill.
    painter.setClipRect(QRectF(origin, QSizeF(rowSize.width() * c, rowSize.height())), Qt::IntersectClip);
    painter.fillPath(row, theme.warn);
    painter.restore();
}

QString ratingStarsLabel(double value) { return QString::asprintf("%.2f of 5 stars", value); }

RatingStars::RatingStars(double value, double size, QWidget* parent) : QWidget(parent), value_(value), size_(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(ratingStarsLabel(value_));
}

void RatingStars::setValue(double value) {
    value_ = value;
    setAccessibleName(ratingStarsLabel(value_));
    update();
}

QSize RatingStars::sizeHint() const { return ratingStarsSize(size_).toSize(); }

void RatingStars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QSizeF row = ratingStarsSize(size_);
    QPointF origin((width() - row.width()) / 2, (height() - row.height()) / 2);
    paintRatingStars(painter, origin, value_, size_, Theme::of(this));
}

void paintShareRing(QPainter& painter, const QRectF& square, double shown, const Theme& theme) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(quaternaryStyle(theme), kShareRingLine, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(square);
    double trim = std::clamp(shown, 0.0, 1.0);
    // Without this test the round caps could leave a dot at the top for a share of 0.
    if (trim > 0) {
        painter.setPen(QPen(theme.accent, kShareRingLine, Qt::SolidLine, Qt::RoundCap));
        QPainterPath arc;
        arc.arcMoveTo(square, 90);
        // Qt counts angles anticlockwise from three o'clock, so 90 is the top and a negative sweep
        // runs clockwise. A share of 0.25 sweeps -90 and ends at three o'clock.
        arc.arcTo(square, 90, -360 * trim);
        painter.drawPath(arc);
    }
    painter.restore();
}

QString shareRingLabel(double fraction) {
    return MiniRing{fraction}.accessibleText();
}

ShareRing::ShareRing(double fraction, double size, QWidget* parent)
    : QWidget(parent), fraction_(fraction), size_(size), change_(new QVariantAnimation(this)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(shareRingLabel(fraction_));
    // The theme gives seconds, while Qt wants milliseconds.
    change_->setDuration(int(std::lround(Theme::motion.pulse.duration * 1000)));
    change_->setEasingCurve(pulseEasing());
    connect(change_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shown_ = value.toDouble();
        update();
    });
}

void ShareRing::setFraction(double fraction) {
    fraction_ = fraction;
    setAccessibleName(shareRingLabel(fraction_));
    // Before the first show only the target is stored; showEvent then starts the growth towards
    // the latest one.
    if (appeared_) moveTo(fraction_);
}

QAbstractAnimation* ShareRing::animation() const { return change_; }

void ShareRing::moveTo(double target) {
    // Stopped first in both cases, or a running change would go on overwriting shown_.
    change_->stop();
    if (!UiContext::of(this).animates()) {
        shown_ = target;
        update();
        return;
    }
    // From the share on screen, so a change mid-way does not restart at 0.
    change_->setStartValue(shown_);
    change_->setEndValue(target);
    change_->start();
}

// The strokes straddle the ring's outline, so the widget keeps half a line
// around the `size` square.
QSize ShareRing::sizeHint() const {
    int side = int(std::ceil(size_ + kShareRingLine));
    return {side, side};
}

void ShareRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF square(0, 0, size_, size_);
    square.moveCenter(QRectF(rect()).center());
    paintShareRing(painter, square, shown_, Theme::of(this));
}

void ShareRing::showEvent(QShowEvent*) {
    // Later shows, such as a return to the tab, must not replay the growth from empty.
    if (appeared_) return;
    appeared_ = true;
    moveTo(fraction_);
}

EmptyArt::EmptyArt(const QString& animation, BrandIcon icon, double size, QWidget* parent)
    : EmptyArt(animation, icon, size, QString(), parent) {}

EmptyArt::EmptyArt(const QString& animation, BrandIcon icon, double size, const QString& root, QWidget* parent)
    : QWidget(parent), animation_(animation), icon_(icon), size_(size), root_(root) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QString());
    build();
}

QSize EmptyArt::sizeHint() const {
    int side = int(std::ceil(size_));
    return {side, side};
}

// The context is known for sure only once the art sits in its board, so the
// choice is made again when it is shown.
void EmptyArt::showEvent(QShowEvent*) { build(); }

void EmptyArt::resizeEvent(QResizeEvent*) {
    // The child is in no layout, so it has to be resized by hand; at least one of the two pointers
    // is null.
    for (QWidget* child : {static_cast<QWidget*>(still_), static_cast<QWidget*>(motion_)})
        if (child) child->setGeometry(rect());
}

void EmptyArt::build() {
    bool still = !UiContext::of(this).animates();
    // When the right kind of child is already there it stays, so showing the art again does not
    // recreate the animation.
    if (still && still_) return;
    if (!still && motion_) return;
    // Deleting a child also detaches it from this widget. The pointers are cleared at once because
    // resizeEvent and the accessors read them.
    delete still_;
    delete motion_;
    still_ = nullptr;
    motion_ = nullptr;
    QWidget* art = nullptr;
    if (still) {
        still_ = new BrandIconView(icon_, size_, BrandIconStyle::color, this);
        art = still_;
    } else {
        motion_ = root_.isEmpty() ? new BrandMotion(size_, icon_, animation_, false, this)
                                 : new BrandMotion(size_, icon_, animation_, false, root_, this);
        art = motion_;
    }
    // Decorative: the empty state's texts carry the meaning.
    art->setAccessibleName(QString());
    if (motion_ && motion_->pictogram()) motion_->pictogram()->setAccessibleName(QString());
    art->setGeometry(rect());
    // Qt does not show a child added to a parent that is already visible. During construction this
    // is skipped, and the child appears with its parent.
    if (isVisible()) art->show();
}
