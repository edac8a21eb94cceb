/*
 * Paints a progress bar by hand, either as a filled part or, for the range (0, 0), as a segment
 * sweeping across. sweep() brings the single timer in line with the present state, and is called
 * on show, hide and paint and by a tick that finds the bar no longer busy. A busy tick advances
 * step_, which paintEvent turns into a position.
 */
#include "ui/kit/ProgressLine.h"

#include <algorithm>

#include <QPainter>
#include <QPainterPath>
#include <QTimerEvent>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// One pass is 40 steps of 30 ms, or 1.2 seconds.
constexpr int kSteps = 2 * ProgressLine::kStill;
constexpr int kStepMs = 30;
// The busy segment's share of the track.
constexpr double kSegment = 0.4;

}  // namespace

ProgressLine::ProgressLine(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
}

void ProgressLine::setFill(std::optional<QColor> fill) {
    fill_ = fill;
    update();
}

// Can be called repeatedly: a timer_ of 0 means none is running, so nothing is started or killed
// twice.
void ProgressLine::sweep() {
    const bool running = busy() && isVisible() && UiContext::of(this).animates();
    if (running && !timer_) timer_ = startTimer(kStepMs);
    if (!running && timer_) {
        killTimer(timer_);
        timer_ = 0;
    }
}

void ProgressLine::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    sweep();
}

void ProgressLine::hideEvent(QHideEvent* event) {
    QProgressBar::hideEvent(event);
    sweep();
}

void ProgressLine::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_) return QProgressBar::timerEvent(event);
    if (!busy()) return sweep();
    step_ = (step_ + 1) % kSteps;
    update();
}

void ProgressLine::paintEvent(QPaintEvent*) {
    // A range set while shown repaints; that is when the sweep starts or ends.
    sweep();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF track(rect());
    const double radius = track.height() / 2;
    QColor wash = theme.secondary;
    wash.setAlphaF(0.2);
    QPainterPath back;
    back.addRoundedRect(track, radius, radius);
    painter.fillPath(back, wash);

    QRectF done;
    if (busy()) {
        // The segment enters from the left edge and leaves at the right one.
        const double width = std::max(track.height(), track.width() * kSegment);
        // On a track 200 wide and 4 high the segment is 80 and the travel 280. Step 0 puts its
        // left edge at -80, just out of sight, and step 20 at 60, exactly centred.
        const double travel = track.width() + width;
        done = QRectF(track.left() - width + travel * step_ / kSteps, track.top(), width, track.height());
        done = done.intersected(track);
        if (done.width() <= 0) return;
    } else {
        const double span = maximum() - minimum();
        // An empty range other than (0, 0) counts as no progress instead of dividing by zero.
        const double fraction = span > 0 ? std::clamp((value() - minimum()) / span, 0.0, 1.0) : 0.0;
        if (fraction <= 0) return;
        // At least as wide as the track is high, so the round ends keep their shape: 1% of a 200 ×
        // 4 track is drawn 4 wide, not 2.
        done = QRectF(track.left(), track.top(), std::max(track.height(), track.width() * fraction), track.height());
    }
    QPainterPath part;
    part.addRoundedRect(done, radius, radius);
    painter.setClipPath(back);
    painter.fillPath(part, fill_.value_or(theme.accent));
}
