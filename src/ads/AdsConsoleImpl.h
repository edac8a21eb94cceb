#pragma once
// The console's private state, shared by the session logic (AdsConsole.cpp)
// and the popularity fetch (AdsPopularity.cpp).

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "ads/AdsConsole.h"

// Keeps deferred work (timed reloads, the check after a load) from running
// on a console that is gone: the destructor marks it dead, stops its waits
// and waits for bodies already running.
struct AdsLife {
    std::mutex mutex;
    std::condition_variable idle;
    bool alive = true;
    int running = 0;
    std::stop_source stop;

    template <class Body>
    void run(Body&& body) {
        {
            std::lock_guard lock(mutex);
            if (!alive) return;
            ++running;
        }
        struct Done {
            AdsLife& life;
            ~Done() {
                std::lock_guard lock(life.mutex);
                --life.running;
                life.idle.notify_all();
            }
        } done{*this};
        body();
    }

    void end() {
        std::unique_lock lock(mutex);
        alive = false;
        stop.request_stop();
        idle.wait(lock, [this] { return running == 0; });
    }
};

struct AdsConsole::Impl {
    AdsConsole& owner;
    Deps deps;
    std::shared_ptr<AdsLife> life = std::make_shared<AdsLife>();

    mutable std::mutex mutex;
    State state;
    bool loaded = false;
    bool loadFailed = false;
    int reloadsAfterFailure = 0;
    std::vector<std::string> candidates;
    // Sign-outs so far: a check that sees the count move looked at a session
    // that has ended since.
    std::uint64_t signOuts = 0;
    // The sign-outs the sign-in window has reloaded the page after.
    std::uint64_t signOutsShown = 0;

    const Clock& clock() const { return deps.clock ? *deps.clock : Clock::current(); }
    void log(const std::string& line) const {
        if (deps.log) deps.log(line);
    }

    // Changes published fields under the lock, then announces the change.
    template <class Change>
    void publish(Change&& change) {
        {
            std::lock_guard lock(mutex);
            change(state);
        }
        emit owner.changed();
    }
    template <class Read>
    auto read(Read&& reader) const {
        std::lock_guard lock(mutex);
        return reader();
    }

    void reloadAfterOutage();
    Session probe();
};
