#include "snapshot/SnapshotSettle.h"

#include <optional>

namespace Snapshot {

QByteArray settle(const Settle& settle, const std::function<QByteArray()>& capture, const SettleClock& clock) {
    const double start = clock.now();
    clock.sleep(settle.min);
    std::optional<QByteArray> previous;
    for (;;) {
        QByteArray data = capture();
        if (previous && *previous == data) return data;
        if (clock.now() - start >= settle.max) return data;
        previous = std::move(data);
        clock.sleep(kCaptureInterval);
    }
}

}  // namespace Snapshot
