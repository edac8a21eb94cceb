#include "ui/kit/FirstPaint.h"

#include <memory>
#include <utility>
#include <vector>

#include <QEvent>
#include <QPointer>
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
            QTimer::singleShot(0, parent(), std::move(then_));
            then_ = nullptr;
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> then_;
};

constexpr char kHoldName[] = "firstPaintHold";

// A shown window asks for its first paint at once; this is for one that is
// never shown, whose boards must still load.
constexpr int kLongestHoldMs = 3000;

// The work waiting for a held window's first frame.
class PaintHold : public QObject {
public:
    explicit PaintHold(QWidget* window) : QObject(window) {
        setObjectName(kHoldName);
        QPointer<PaintHold> self(this);
        afterFirstPaint(window, [self] {
            if (self) self->release();
        });
        QTimer::singleShot(kLongestHoldMs, this, [this] { release(); });
    }

    void add(QWidget* widget, std::function<void()> then) { waiting_.emplace_back(widget, std::move(then)); }

private:
    void release() {
        if (released_) return;
        released_ = true;
        // Out of the window at once: whatever asks from now on runs at once.
        setParent(nullptr);
        deleteLater();
        auto waiting = std::move(waiting_);
        waiting_.clear();
        for (auto& [widget, then] : waiting)
            if (widget) then();
    }

    std::vector<std::pair<QPointer<QWidget>, std::function<void()>>> waiting_;
    bool released_ = false;
};

// The hold of the window `widget` is in, while it waits.
PaintHold* holdOf(const QWidget* widget) {
    return widget->window()->findChild<PaintHold*>(kHoldName, Qt::FindDirectChildrenOnly);
}

}  // namespace

void afterFirstPaint(QWidget* window, std::function<void()> then) { new FirstPaint(window, std::move(then)); }

void afterNextPaint(QWidget* window, std::function<void()> then, int longestMs) {
    // Whichever comes first runs the work; the other finds it gone.
    auto once = std::make_shared<std::function<void()>>(std::move(then));
    auto run = [once] {
        if (auto work = std::exchange(*once, nullptr)) work();
    };
    new FirstPaint(window, run);
    QTimer::singleShot(longestMs, window, run);
}

void holdUntilPainted(QWidget* window) {
    if (!holdOf(window)) new PaintHold(window);
}

bool waitsForFirstPaint(const QWidget* widget) { return holdOf(widget) != nullptr; }

void whenPainted(QWidget* widget, std::function<void()> then) {
    PaintHold* hold = holdOf(widget);
    if (!hold) return then();
    hold->add(widget, std::move(then));
}
