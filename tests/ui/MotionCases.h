#pragma once
// The three ways a view meets motion: free to move, with motion reduced, and
// drawn for a picture. Tests of a motion run each one.

#include "ui/kit/UiContext.h"

struct MotionCase {
    const char* name;
    bool snapshot, reduceMotion;
    // Whether a motion that has no reduced form runs at all.
    bool moves;

    UiContext context(double boardWidth = 1400) const {
        UiContext out;
        out.snapshot = snapshot;
        out.reduceMotion = reduceMotion;
        out.boardWidth = boardWidth;
        return out;
    }
};

inline constexpr MotionCase kMotionCases[] = {
    {"full motion", false, false, true},
    {"reduced motion", false, true, false},
    {"snapshot", true, false, false},
};
