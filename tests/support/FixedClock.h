#pragma once
// A clock that stands still at a chosen instant and never really sleeps.

#include <chrono>
#include <ctime>
#include <string>

#include "engine/Clock.h"

namespace TestKit {

class FixedClock : public Clock {
public:
    explicit FixedClock(std::chrono::system_clock::time_point now) : now_(now) {}
    // An instant given as UTC "yyyy-MM-ddTHH:MM:SS".
    static std::chrono::system_clock::time_point utc(const std::string& text) {
        std::tm tm{};
        strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
        return std::chrono::system_clock::from_time_t(timegm(&tm));
    }
    std::chrono::system_clock::time_point now() const override { return now_; }
    bool sleep(std::chrono::milliseconds duration, std::stop_token stop) const override {
        slept += duration;
        return stop.stop_requested();
    }
    mutable std::chrono::milliseconds slept{0};

private:
    std::chrono::system_clock::time_point now_;
};

}  // namespace TestKit
