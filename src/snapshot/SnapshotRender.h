#pragma once
// Renders one job into its PNG file: asks the builder for the screen, hosts
// it off screen at its size and appearance, waits for it to settle and
// writes the last capture atomically.

#include <QByteArray>
#include <QSizeF>
#include <QWidget>

#include "snapshot/SnapshotJob.h"
#include "snapshot/SnapshotSettle.h"

namespace Snapshot {

// The largest side a picture may have, in pixels.
constexpr double kMaxSide = 16384;
// The longest wait a job may ask for, in seconds.
constexpr double kMaxWait = 600;

// Throws with the message callers print; returns once the file is written.
// `report`, when given, learns how the wait for a still screen ended.
void render(const Job& job, SettleReport* report = nullptr);
// Hosts `view` at `size` and writes the settled capture to `out`.
void hosted(QWidget* view, const std::string& out, QSizeF size, Appearance appearance, const Settle& settle,
            SettleReport* report = nullptr);
// Makes the application's palette and the views' default context match.
void applyAppearance(Appearance appearance);

// The real clock: monotonic time, and waits that keep the event loop running.
SettleClock eventLoopClock();
// The PNG bytes of a widget's current look.
QByteArray capture(QWidget* widget);

}  // namespace Snapshot
