#include "base/Clock.h"

#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// VT_CLOCK_OFFSET (whole seconds, may be negative) moves the clock away from
// the real time. Tests give it to the programs they run, so that one test's
// processes share one clock and a run near midnight keeps the seeded day.
std::chrono::system_clock::duration offsetFromEnvironment() {
    const char* text = std::getenv("VT_CLOCK_OFFSET");
    long long seconds = 0;
    if (!text || !*text) return {};
    auto end = text + std::strlen(text);
    auto [at, error] = std::from_chars(text, end, seconds);
    // A century either way keeps the sum inside the clock's range.
    if (error != std::errc() || at != end || seconds < -3'200'000'000 || seconds > 3'200'000'000) return {};
    return std::chrono::seconds(seconds);
}

class SystemClock final : public Clock {
public:
    std::chrono::system_clock::time_point now() const override { return std::chrono::system_clock::now() + offset_; }

    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) const override {
        std::mutex mutex;
        std::condition_variable_any wake;
        std::unique_lock lock(mutex);
        return wake.wait_for(lock, stop, duration, [] { return false; }), stop.stop_requested();
    }

private:
    const std::chrono::system_clock::duration offset_ = offsetFromEnvironment();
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
