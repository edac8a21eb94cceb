/*
 * Rolls a label's number from the one on show to a new target. setValue records the target, then
 * either shows it at once or restarts the one animation, whose ticks pass through show. Because
 * show remembers the number last drawn, a roll that is interrupted goes on from there and does not
 * jump.
 */
#include "ui/kit/RollingCount.h"

#include <cmath>

#include <QLabel>
#include <QLocale>
#include <QVariantAnimation>

RollingCount::RollingCount(QLabel* label, int millis, QObject* parent, std::function<QString(std::int64_t)> text)
    : QObject(parent), label_(label), animation_(new QVariantAnimation(this)), text_(std::move(text)) {
    if (!text_) text_ = [](std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); };
    animation_->setDuration(millis);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { show(static_cast<std::int64_t>(std::llround(v.toDouble()))); });
    // The roll runs in doubles, which are exact only up to 2^53, so the end is set from the
    // integer target.
    connect(animation_, &QVariantAnimation::finished, this, [this] { show(value_); });
}

void RollingCount::setValue(std::int64_t value, bool animate) {
    const bool first = !set_;
    set_ = true;
    if (!first && value == value_) return;  // the same target: a roll under way goes on
    value_ = value;
    // Stopping by hand does not emit finished, so the old roll cannot land on the new target
    // early.
    animation_->stop();
    // The first value is simply there; so is any value while nothing may move.
    if (first || !animate || value == shown_) {
        show(value);
        return;
    }
    animation_->setStartValue(static_cast<double>(shown_));
    animation_->setEndValue(static_cast<double>(value));
    animation_->start();
}

void RollingCount::reword() { label_->setText(text_(shown_)); }

void RollingCount::show(std::int64_t value) {
    shown_ = value;
    reword();
}
