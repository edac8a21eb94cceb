/*
 * Repeats a capture until two in a row are byte-equal or the maximum has passed, taking time and
 * waits from the caller's clock.
 */
#include "snapshot/SnapshotSettle.h"

#include <optional>

namespace Snapshot {

QByteArray settle(const Settle& settle, const std::function<QByteArray()>& capture, const SettleClock& clock,
                  SettleReport* report) {
    SettleReport counted;
    const double start = clock.now();
    clock.sleep(settle.min);
    std::optional<QByteArray> previous;
    for (;;) {
        QByteArray data = capture();
        ++counted.captures;
        const bool still = previous && *previous == data;
        if (still || clock.now() - start >= settle.max) {
            // With equal limits a single capture is the expected end, so it is not reported as cut
            // short.
            counted.endedAtMax = !still && settle.max > settle.min;
            if (report) *report = counted;
            return data;
        }
        previous = std::move(data);
        clock.sleep(kCaptureInterval);
    }
}

}  // namespace Snapshot
