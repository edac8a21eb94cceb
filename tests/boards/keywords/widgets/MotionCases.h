#pragma once
// The three settings a view's motion is tested under: allowed, reduced, and
// drawn for a snapshot; only the first moves.

#include <QWidget>

#include "ui/kit/UiContext.h"

namespace MotionCases {

struct Case {
    const char* name;
    bool snapshot, reduceMotion;
    bool moves;
};

inline constexpr Case all[] = {
    {"moving", false, false, true},
    {"reduce motion", false, true, false},
    {"snapshot", true, false, false},
};

// Gives `host` the context of the case.
inline void apply(QWidget& host, const Case& c) {
    UiContext context;
    context.snapshot = c.snapshot;
    context.reduceMotion = c.reduceMotion;
    UiContext::set(&host, context);
}

}  // namespace MotionCases
