#pragma once
// A fake feed and a fake timer list for the Discover model: requests wait
// in promises until a test answers them, timers fire only when the test
// moves the fake clock.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QFuture>
#include <QPromise>

#include "boards/discover/DiscoverModel.h"
#include "support/EventLoop.h"

namespace DiscoverFakes {

template <class Record>
struct Pending {
    Engine::Command command;
    std::shared_ptr<QPromise<Record>> promise;
    std::stop_token stop;  // "discover" only

    // The result dropped and, where the request takes one, the engine told to stop.
    bool cancelled() const { return promise->isCanceled() && (!stop.stop_possible() || stop.stop_requested()); }
    void answer(Record record) {
        promise->addResult(std::move(record));
        promise->finish();
    }
    void fail(const std::string& message) {
        promise->setException(std::make_exception_ptr(std::runtime_error(message)));
        promise->finish();
    }
    void windUp() { promise->finish(); }  // a cancelled request ends
};

template <class Record>
struct Queue {
    std::vector<Pending<Record>> sent;
    QFuture<Record> take(Engine::Command command, std::stop_token stop) {
        auto promise = std::make_shared<QPromise<Record>>();
        promise->start();
        QFuture<Record> future = promise->future();
        sent.push_back({std::move(command), promise, std::move(stop)});
        return future;
    }
    std::function<QFuture<Record>(Engine::Command)> handler() {
        return [this](Engine::Command command) { return take(std::move(command), {}); };
    }
    std::function<QFuture<Record>(Engine::Command, std::stop_token)> stoppable() {
        return [this](Engine::Command command, std::stop_token stop) { return take(std::move(command), stop); };
    }
};

// Timers that fire when the fake clock passes their moment, in order.
class Timers {
public:
    DiscoverModel::After handler() {
        return [this](std::chrono::milliseconds delay, std::function<void()> work) {
            auto alive = std::make_shared<bool>(true);
            timers_.push_back({now_ + delay, std::move(work), alive});
            return std::function<void()>([alive] { *alive = false; });
        };
    }
    void advance(std::chrono::milliseconds by) {
        auto until = now_ + by;
        for (;;) {
            auto next = std::min_element(timers_.begin(), timers_.end(), [](const Timer& a, const Timer& b) {
                return *a.alive != *b.alive ? *a.alive : a.due < b.due;
            });
            if (next == timers_.end() || !*next->alive || next->due > until) break;
            now_ = next->due;
            *next->alive = false;
            auto work = next->work;
            work();
        }
        now_ = until;
    }
    std::size_t live() const {
        return std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return *t.alive; });
    }

private:
    struct Timer {
        std::chrono::milliseconds due;
        std::function<void()> work;
        std::shared_ptr<bool> alive;
    };
    std::chrono::milliseconds now_{0};
    std::vector<Timer> timers_;
};

// Lets queued watcher signals through.
inline void settle() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

}  // namespace DiscoverFakes
