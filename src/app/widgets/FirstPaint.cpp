/*
 * Watches a window with an event filter and, at its first paint or update request, queues the work
 * and removes itself.
 */
#include "app/widgets/FirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* window, std::function<void()> then) : QObject(window), then_(std::move(then)) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (then_ && (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest)) {
            watched->removeEventFilter(this);
            // The filter sees the event before the window does, so the work waits for the next
            // loop turn. The window is the timer's context because this object is about to be
            // deleted.
            QTimer::singleShot(0, parent(), std::move(then_));
            then_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> then) { new FirstPaint(window, std::move(then)); }
