#pragma once
// How the keywords screen's pieces come and go: a presence that runs from 0
// (gone) to 1 (in place) and a fade of a widget by that value. Each moves only
// when asked to animate; otherwise it lands at once. Counts roll through the
// kit's `RollingCount`.

#include <chrono>
#include <cstdint>
#include <functional>

#include <QEasingCurve>
#include <QObject>

#include "ui/kit/RollingCount.h"

class QVariantAnimation;
class QWidget;

// Milliseconds of a motion constant given in seconds.
int motionMillis(double seconds);

class Presence : public QObject {
public:
    // `step` applies each value; `settled` runs once the target is reached.
    Presence(int millis, QEasingCurve curve, std::function<void(double)> step, QObject* parent);

    // A different timing for going than for coming.
    void setGoing(int millis, QEasingCurve curve);
    // From the value on screen, so a reversal mid-way does not jump.
    void setShown(bool shown, bool animate);
    bool shown() const { return target_; }
    double value() const { return value_; }
    bool running() const;
    QVariantAnimation* animation() const { return animation_; }

    std::function<void()> settled;

private:
    void apply(double value);

    std::function<void(double)> step_;
    QVariantAnimation* animation_;
    int comingMillis_, goingMillis_;
    QEasingCurve coming_, going_;
    bool placed_ = false;
    bool configuring_ = false;
    bool target_ = false;
    double value_ = 0;
};

// The widget at `opacity` through an opacity effect that is switched off at
// full opacity, so a settled widget draws as it would without it; shown
// while above 0 or while `coming` (so its place is kept from the first frame).
void fadeWidget(QWidget* widget, double opacity, bool coming);
