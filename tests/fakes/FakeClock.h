#pragma once
// A clock for tests: time moves only when a test advances it or something
// sleeps on it, and every sleep is recorded instead of waited out.

#include <chrono>
#include <functional>
#include <mutex>
#include <vector>

#include "base/Clock.h"

namespace Fakes {

class FakeClock : public Clock {
public:
    explicit FakeClock(std::chrono::system_clock::time_point start = std::chrono::system_clock::time_point{} +
                                                                     std::chrono::hours(24 * 365 * 50))
        : now_(start) {}

    std::chrono::system_clock::time_point now() const override {
        std::lock_guard lock(mutex_);
        return now_;
    }

    // Records the sleep and moves time on by it; `onSleep` may ask the token to stop.
    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) const override {
        std::function<void()> hook;
        {
            std::lock_guard lock(mutex_);
            sleeps_.push_back(duration);
            now_ += duration;
            hook = onSleep;
        }
        if (hook) hook();
        return stop.stop_requested();
    }

    void advance(std::chrono::system_clock::duration step) {
        std::lock_guard lock(mutex_);
        now_ += step;
    }

    std::vector<std::chrono::milliseconds> sleeps() const {
        std::lock_guard lock(mutex_);
        return sleeps_;
    }

    std::function<void()> onSleep;

private:
    mutable std::mutex mutex_;
    mutable std::chrono::system_clock::time_point now_;
    mutable std::vector<std::chrono::milliseconds> sleeps_;
};

}  // namespace Fakes
