#pragma once
// How new content arrives: a fade from clear, alone or with a rise from
// `Theme::motion.slide` points below its place. A snapshot shows the content
// in place at once; reduced motion keeps at most the fade.

#include <QMargins>
#include <QObject>

#include "ui/kit/UiContext.h"

class QGraphicsOpacityEffect;
class QVariantAnimation;
class QWidget;

enum class EntranceStyle { none, fade, rise };

// The style to use for `full` in `context`: none in a snapshot; under reduced
// motion a plain fade, or none when `fadeWhenReduced` is false.
EntranceStyle entranceStyle(const UiContext& context, EntranceStyle full, bool fadeWhenReduced);

class Entrance : public QObject {
public:
    // Brings `widget` in over `millis` with an out-cubic curve, ending an
    // entrance still under way on it. A rise moves the content of the
    // widget's own layout down through its top margin; without a layout the
    // widget only fades. Returns null
    // for `EntranceStyle::none`. The entrance deletes itself once settled.
    static Entrance* start(QWidget* widget, EntranceStyle style, int millis);
    // The entrance under way on `widget`, or null.
    static Entrance* of(const QWidget* widget);

    EntranceStyle style() const { return style_; }
    QVariantAnimation* animation() const { return animation_; }
    // Points below its place, and opacity, as now drawn.
    int offset() const { return offset_; }
    double opacity() const;

private:
    Entrance(QWidget* widget, EntranceStyle style, int millis);
    void step(double progress);
    void settle();

    QWidget* widget_;
    EntranceStyle style_;
    QVariantAnimation* animation_;
    QGraphicsOpacityEffect* fade_;
    QMargins margins_;
    int offset_ = 0;
};
