#pragma once
// The catch-up loop as its status card sees it: records calls, publishes
// phases to the card, and its timer ends only when told.

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/CatchupStatus.h"

template <class Card>
struct FakeCatchupLoop {
    using Phase = RankCatchup::Phase;

    Phase phase;
    std::vector<std::string> calls;
    std::optional<std::chrono::milliseconds> armed;
    Card* card = nullptr;

    CatchupStatus::Loop loop() {
        CatchupStatus::Loop loop;
        loop.phase = [this] { return phase; };
        loop.cancel = [this] {
            calls.push_back("cancel");
            set(Phase::idle());
        };
        loop.start = [this] { calls.push_back("start"); };
        loop.dismissResult = [this] {
            if (phase.kind == Phase::Kind::done) set(Phase::idle());
        };
        loop.arm = [this](std::chrono::milliseconds wait) { armed = wait; };
        loop.disarm = [this] { armed.reset(); };
        return loop;
    }
    // The loop publishes a phase; the card hears of it as the real one's signal would tell it.
    void set(const Phase& next) {
        if (next == phase) return;
        phase = next;
        if (card) card->phaseChanged();
    }
    // The timer runs out.
    void elapse() {
        ASSERT_TRUE(armed.has_value());
        armed.reset();
        card->waitEnded();
    }
};
