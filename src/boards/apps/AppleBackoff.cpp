#include "boards/apps/AppleBackoff.h"

#include <algorithm>

#include <QCoreApplication>
#include <QMetaObject>

#include "store/AppStore.h"

AppleBackoff& AppleBackoff::shared() {
    static AppleBackoff* const instance = [] {
        auto* counter = new AppleBackoff;
        // Reports are applied where the screens read the count.
        if (auto* app = QCoreApplication::instance()) counter->moveToThread(app->thread());
        // The engine thread only posts the change; it never waits for it.
        Engine::onBackoff.install([counter](std::int64_t change) {
            QMetaObject::invokeMethod(counter, [counter, change] { counter->apply(change); }, Qt::QueuedConnection);
        });
        return counter;
    }();
    return *instance;
}

void AppleBackoff::apply(std::int64_t change) {
    // A -1 whose sleep began before the counter existed finds it at 0.
    waits_ = std::max<std::int64_t>(0, waits_ + change);
    emit waitsChanged(waits_);
}
