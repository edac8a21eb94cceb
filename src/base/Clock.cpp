#include "base/Clock.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now(); }

    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) const override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, stop, duration, [] { return false; }), stop.stop_requested();
    }
};

std::atomic<const Clock*> installed{nullptr};

}  // namespace

const Clock& Clock::system() {
    static const SystemClock clock;
    return clock;
}

const Clock& Clock::current() {
    const Clock* clock = installed.load();
    return clock ? *clock : system();
}

Clock::Scoped::Scoped(const Clock& clock) : previous_(installed.exchange(&clock)) {}

Clock::Scoped::~Scoped() { installed.store(previous_); }
