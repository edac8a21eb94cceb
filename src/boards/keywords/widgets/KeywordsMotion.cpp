/*
 * Runs a value between 0 and 1 and hands each step to a callback, which can pass it on to
 * fadeWidget(). setShown() picks the target and either lands at once or animates from the current
 * value; both ways end in apply() and then in the settled callback.
 */
#include "boards/keywords/widgets/KeywordsMotion.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QVariantAnimation>
#include <QWidget>

int motionMillis(double seconds) { return static_cast<int>(std::lround(seconds * 1000)); }

Presence::Presence(int millis, QEasingCurve curve, std::function<void(double)> step, QObject* parent)
    : QObject(parent), step_(std::move(step)), animation_(new QVariantAnimation(this)), comingMillis_(millis),
      goingMillis_(millis), coming_(curve), going_(curve) {
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        if (!configuring_) apply(v.toDouble());
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        apply(target_ ? 1.0 : 0.0);
        if (settled) settled();
    });
}

void Presence::setGoing(int millis, QEasingCurve curve) {
    goingMillis_ = millis;
    going_ = curve;
}

bool Presence::running() const { return animation_->state() == QAbstractAnimation::Running; }

void Presence::setShown(bool shown, bool animate) {
    const double end = shown ? 1.0 : 0.0;
    // The first call puts the piece in its state, whatever that is.
    if (placed_ && shown == target_ && (running() || value_ == end)) return;
    placed_ = true;
    target_ = shown;
    // stop() doesn't emit finished, so settled isn't called for a run that is cut short. A
    // reversal at 0.4 starts from 0.4 and takes the full duration set for its new direction.
    animation_->stop();
    if (!animate || value_ == end) {
        apply(end);
        if (settled) settled();
        return;
    }
    // Setting up a stopped animation recomputes its value; that value is not on screen.
    configuring_ = true;
    animation_->setDuration(shown ? comingMillis_ : goingMillis_);
    animation_->setEasingCurve(shown ? coming_ : going_);
    animation_->setStartValue(value_);
    animation_->setEndValue(end);
    configuring_ = false;
    apply(value_);  // the piece learns its new direction before the first frame
    animation_->start();
}

void Presence::apply(double value) {
    value_ = value;
    if (step_) step_(value);
}

// The effect is made the first time the opacity is below 1 and then reused, so a widget that never
// fades doesn't get one.
void fadeWidget(QWidget* widget, double opacity, bool coming) {
    auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
    if (!effect && opacity < 1) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    if (effect) {
        effect->setOpacity(opacity);
        effect->setEnabled(opacity < 1);
    }
    widget->setVisible(opacity > 0 || coming);
}
