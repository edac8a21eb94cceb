/*
 * Runs work once through a timer that is a child of the owner, and hands back a function that
 * cancels it.
 */
#include "feeds/OneShot.h"

#include <QPointer>
#include <QTimer>

namespace OneShot {

std::function<void()> after(QObject* owner, std::chrono::milliseconds delay, std::function<void()> work) {
    auto* timer = new QTimer(owner);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, owner, [timer, work = std::move(work)] {
        // Scheduled before work() runs, because work may destroy the owner and the timer with it.
        timer->deleteLater();
        work();
    });
    timer->start(delay);
    // QPointer turns null once the timer is destroyed, so a late cancel does nothing.
    return [timer = QPointer<QTimer>(timer)] {
        if (timer) {
            timer->stop();
            timer->deleteLater();
        }
    };
}

}  // namespace OneShot
