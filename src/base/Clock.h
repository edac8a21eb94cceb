#pragma once
// Now and sleeping, behind one small interface so tests control time.

#include <chrono>
#include <stop_token>

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::chrono::system_clock::time_point now() const = 0;
    // Waits for the duration or until the token asks to stop; true when stopped.
    virtual bool sleep(std::chrono::milliseconds duration, std::stop_token stop) const = 0;

    // The real clock, moved by VT_CLOCK_OFFSET seconds when that is set (tests).
    static const Clock& system();
    // The clock the engine reads; the system clock unless a test installed another.
    static const Clock& current();
    // Installs a clock for the life of the object (tests).
    class Scoped {
    public:
        explicit Scoped(const Clock& clock);
        ~Scoped();
        Scoped(const Scoped&) = delete;
        Scoped& operator=(const Scoped&) = delete;

    private:
        const Clock* previous_;
    };
};
