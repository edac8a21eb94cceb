#pragma once
// Helpers for the window's widget tests: the off-screen QApplication of the
// kit tests, and waiting on the event loop with a bound.

#include <chrono>

#include <QApplication>
#include <QElapsedTimer>

#include "ui/KitTestApp.h"

namespace WidgetTest {

// Runs the event loop until the condition holds; false when it never did
// within the limit (a safety net, not a timing of behaviour).
template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    KitTestApp::ensure();
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

// Lets queued work (menu rebuilds, deferred deletes) run.
inline void drain() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace WidgetTest
