#pragma once
// How many App Store requests are sleeping out an Apple rate limit right now.
// The one instance installs the App Store client's back-off hook when it is
// first asked for and keeps the count on the main thread, for the screens
// that tell the user why their work slowed down.

#include <cstdint>

#include <QObject>

class AppleBackoff : public QObject {
    Q_OBJECT

public:
    // Created on first use and never destroyed: engine threads may report
    // after the window is gone.
    static AppleBackoff& shared();

    // The back-off sleeps in progress; never below 0. Main thread only.
    std::int64_t waits() const { return waits_; }

signals:
    // Sent for every report, also when a -1 leaves the count at 0.
    void waitsChanged(std::int64_t waits);

private:
    AppleBackoff() = default;
    void apply(std::int64_t change);

    std::int64_t waits_ = 0;
};
