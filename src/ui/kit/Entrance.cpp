/*
 * Animates a widget's opacity, and for a rise its layout's top margin, from one object that lives
 * as the widget's child. `start` creates it, each animation tick calls `step`, and `settle` puts
 * margins and drawing back, whether the animation ended or a new entrance replaced it. Margins set
 * on the layout from outside meanwhile are overwritten when it settles.
 */
#include "ui/kit/Entrance.h"

#include <cmath>

#include <QGraphicsOpacityEffect>
#include <QLayout>
#include <QVariantAnimation>
#include <QWidget>

#include "ui/kit/Theme.h"

EntranceStyle entranceStyle(const UiContext& context, EntranceStyle full, bool fadeWhenReduced) {
    if (context.snapshot) return EntranceStyle::none;
    if (context.reduceMotion)
        return fadeWhenReduced && full != EntranceStyle::none ? EntranceStyle::fade : EntranceStyle::none;
    return full;
}

Entrance* Entrance::of(const QWidget* widget) {
    if (!widget) return nullptr;
    for (QObject* child : widget->children())
        if (auto* entrance = dynamic_cast<Entrance*>(child)) return entrance;
    return nullptr;
}

Entrance* Entrance::start(QWidget* widget, EntranceStyle style, int millis) {
    // Must come before the new entrance reads the margins, or it would take a shifted top margin
    // for the resting one. It also runs for `none`.
    if (Entrance* before = of(widget)) before->settle();
    if (style == EntranceStyle::none || !widget) return nullptr;
    return new Entrance(widget, style, millis);
}

Entrance::Entrance(QWidget* widget, EntranceStyle style, int millis)
    : QObject(widget), widget_(widget), style_(style), animation_(new QVariantAnimation(this)),
      fade_(new QGraphicsOpacityEffect(widget)) {
    if (widget_->layout()) margins_ = widget_->layout()->contentsMargins();
    widget_->setGraphicsEffect(fade_);
    animation_->setDuration(millis);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { step(value.toDouble()); });
    connect(animation_, &QVariantAnimation::finished, this, [this] { settle(); });
    step(0);
    animation_->start();
}

double Entrance::opacity() const { return fade_ ? fade_->opacity() : 1.0; }

void Entrance::step(double progress) {
    fade_->setOpacity(progress);
    if (style_ != EntranceStyle::rise || !widget_->layout()) return;
    // At progress 0.75 a quarter of the slide is left, rounded to whole points.
    offset_ = static_cast<int>(std::lround((1 - progress) * Theme::motion.slide));
    widget_->layout()->setContentsMargins(margins_.left(), margins_.top() + offset_, margins_.right(),
                                          margins_.bottom());
}

void Entrance::settle() {
    // A null `fade_` marks the entrance as settled, so a second call does nothing.
    if (!fade_) return;
    animation_->stop();
    offset_ = 0;
    // The widget draws straight to the screen again, in its own margins.
    if (widget_->layout()) widget_->layout()->setContentsMargins(margins_);
    widget_->setGraphicsEffect(nullptr);  // deletes the effect
    fade_ = nullptr;
    // Leaving the parent at once hides it from `of`, while the deletion waits until the
    // animation's signal has returned.
    setParent(nullptr);
    deleteLater();
}
