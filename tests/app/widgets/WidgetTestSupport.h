#pragma once
// Helpers for the window's widget tests: the off-screen QApplication of the
// kit tests, and waiting on the event loop with a bound.

#include <chrono>

#include <QApplication>

#include "support/EventLoop.h"
#include "ui/KitTestApp.h"

namespace WidgetTest {

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    KitTestApp::ensure();
    return TestKit::spinUntil(condition, limit);
}

// Lets queued work (menu rebuilds, deferred deletes) run.
inline void drain() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

}  // namespace WidgetTest
