/*
 * Turns a looping animation into a phase from 0 to 1 and paints the capsule from it. Activation,
 * showing and hiding all go through follow, which alone starts or stops the animation, judging by
 * activity, visibility and the motion setting.
 */
#include "app/widgets/ReloadBar.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

ReloadBar::ReloadBar(QWidget* parent) : QWidget(parent), sweep_(new QVariantAnimation(this)) {
    setFixedHeight(kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(1.0);
    sweep_->setDuration(int(Theme::motion.pulse.duration * 1000));
    sweep_->setEasingCurve(QEasingCurve::OutQuad);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toDouble();
        update();
    });
}

void ReloadBar::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    setAccessibleName(active ? "Reloading" : "");
    follow();
    // With motion off, or once inactive, no animation tick comes to repaint the bar.
    update();
}

bool ReloadBar::sweeping() const { return sweep_->state() == QAbstractAnimation::Running; }

QRectF ReloadBar::capsule(double width, double phase) {
    // At width 1000 the left edge runs from -300 to 1000, so the capsule begins and ends just
    // outside the bar and the loop's jump back is unseen.
    return {1.3 * width * phase - 0.3 * width, 0, 0.3 * width, double(kHeight)};
}

void ReloadBar::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    follow();
}

void ReloadBar::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    follow();
}

void ReloadBar::follow() {
    // Each start sweeps again from the left.
    bool run = active_ && isVisible() && UiContext::of(this).animates();
    // A sweep already running is left alone, so a repeated call doesn't throw it back to the left.
    if (run && !sweeping()) {
        phase_ = 0;
        sweep_->start();
    } else if (!run) {
        sweep_->stop();
        phase_ = 0;
    }
}

void ReloadBar::paintEvent(QPaintEvent*) {
    if (!active_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor accent = Theme::of(this).accent;
    // The still bar ignores the phase.
    if (!UiContext::of(this).animates()) {
        accent.setAlphaF(0.6);
        painter.fillRect(rect(), accent);
        return;
    }
    QRectF box = capsule(width(), phase_);
    QPainterPath path;
    path.addRoundedRect(box, box.height() / 2, box.height() / 2);
    painter.fillPath(path, accent);
}
