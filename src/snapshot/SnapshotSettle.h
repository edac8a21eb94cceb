#pragma once
// Capture-and-compare: wait the settle minimum, then capture every half
// second until two captures are equal or the maximum has passed.

#include <functional>

#include <QByteArray>

#include "snapshot/SnapshotJob.h"

namespace Snapshot {

struct SettleClock {
    std::function<double()> now;          // seconds on a monotonic clock
    std::function<void(double)> sleep;    // waits while the screen keeps running
};

constexpr double kCaptureInterval = 0.5;

// How a wait ended: the captures taken, and whether the screen was still
// changing when the maximum (above the minimum) cut it short.
struct SettleReport {
    int captures = 0;
    bool endedAtMax = false;
    bool operator==(const SettleReport&) const = default;
};

// The final capture. `capture` draws the screen and encodes it as PNG.
QByteArray settle(const Settle& settle, const std::function<QByteArray()>& capture, const SettleClock& clock,
                  SettleReport* report = nullptr);

}  // namespace Snapshot
