/*
 * Runs catch-up passes on a loop thread and brings their results to the object's own thread as
 * queued calls. A pass checks that the database can be written, takes the process lock, lists the
 * pairs and then lets work() run against a watch thread that can interrupt it. The phase, the last
 * outcome and the loop lists have no mutex, so they are touched only on the object's thread; the
 * loop thread shares just the two atomic counters. Queued calls carry the generation they began
 * in, which is how cancel() makes them void.
 */
#include "catchup/RankCatchup.h"

#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <poll.h>
#include <unistd.h>

#include <QMetaObject>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>

#include "base/Clock.h"
#include "base/Text.h"
#include "catchup/CatchupLocks.h"
#include "catchup/CatchupLog.h"
#include "catchup/RankFreshnessPolicy.h"
#include "engine/DatabaseFile.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/KeepAlive.h"
#include "store/AppStore.h"

namespace {

// A fraction is cut, so 2.9 counts as 2; text, null and other kinds count as 0.
std::int64_t count(const Engine::Value& value) {
    if (value.is_number_integer() || value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_float()) return static_cast<std::int64_t>(value.get<double>());
    return 0;
}

std::int64_t countOf(const Engine::Value& object, const char* key) {
    if (!object.is_object()) return 0;
    auto it = object.find(key);
    return it == object.end() ? 0 : count(*it);
}

// Rests are measured on CLOCK_BOOTTIME, which keeps running while the computer
// sleeps (steady_clock and Qt timers stop), so a rest that elapsed during a
// suspend ends as soon as the computer wakes.
bool bootTimeSleep(std::chrono::milliseconds duration, std::stop_token stop) {
    if (stop.stop_requested()) return true;
    int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC);
    int wake = timer < 0 ? -1 : ::eventfd(0, EFD_CLOEXEC);
    // Without both descriptors the rest falls back to the system clock's sleep, which still obeys
    // the stop token.
    if (timer < 0 || wake < 0) {
        if (timer >= 0) ::close(timer);
        return Clock::system().sleep(duration, stop);
    }
    auto total = std::chrono::nanoseconds(std::max(duration, std::chrono::milliseconds(0))).count();
    itimerspec timerSpec{};
    // The nanosecond part must stay below one second, so 1500 ms is split into 1 s and 500000000
    // ns.
    timerSpec.it_value.tv_sec = static_cast<time_t>(total / 1'000'000'000);
    timerSpec.it_value.tv_nsec = static_cast<long>(total % 1'000'000'000);
    if (total == 0) timerSpec.it_value.tv_nsec = 1;  // zero would disarm the timer
    ::timerfd_settime(timer, 0, &timerSpec, nullptr);
    {
        // If the stop came after the first check, the callback runs right here and poll returns at
        // once. The block matters too: leaving it waits for a callback still running on another
        // thread, so wake is not closed in the middle of a write.
        std::stop_callback wakeUp(stop, [wake] {
            std::uint64_t one = 1;
            [[maybe_unused]] auto written = ::write(wake, &one, sizeof one);
        });
        pollfd fds[2] = {{timer, POLLIN, 0}, {wake, POLLIN, 0}};
        // A signal only restarts the wait. The timer keeps its deadline, so the rest does not
        // grow.
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
    }
    ::close(timer);
    ::close(wake);
    return stop.stop_requested();
}

}  // namespace

RankCatchup::Deps RankCatchup::Deps::live() {
    Deps deps;
    deps.pairs = [] {
        EngineDatabase db(EngineDatabase::defaultURL());
        Engine::Reply reply = Engine::dispatch({"pairs"}, &db);
        std::vector<PairState> states;
        auto list = reply.find("pairs");
        // A reply without the list counts as no pairs, not as an error.
        if (list == reply.end() || !list->is_array()) return states;
        for (const auto& entry : *list) {
            auto text = [&](const char* key) {
                auto it = entry.is_object() ? entry.find(key) : entry.end();
                return it != entry.end() && it->is_string() ? it->get<std::string>() : std::string();
            };
            // Both optionals stay empty when the freshness reply lacks a usable value; pass()
            // treats an unknown isStale differently from a false one.
            PairState state{text("app_id"), text("cc"), std::nullopt, std::nullopt};
            Engine::Value fresh = Engine::freshness(db, state.app, state.cc);
            if (auto stale = fresh.find("is_stale"); stale != fresh.end() && stale->is_boolean())
                state.isStale = stale->get<bool>();
            if (auto newest = fresh.find("newest_rank_day"); newest != fresh.end() && newest->is_string())
                state.newest = newest->get<std::string>();
            states.push_back(std::move(state));
        }
        return states;
    };
    deps.readOnly = [] { return DatabaseFile::readOnly(EngineDatabase::defaultURL()); };
    deps.busy = []() -> std::optional<std::string> {
        if (WriteLock::held(EngineDatabase::defaultURL())) return std::string(kDatabaseBusy);
        return std::nullopt;
    };
    deps.interrupt = []() -> std::optional<std::string> { return std::nullopt; };
    // Beside the file SQLite writes, which a link may place in another folder.
    deps.lockFile = DatabaseFile::target(EngineDatabase::defaultURL()).parent_path() / "rank-catchup.lock";
    deps.catchup = [](std::int64_t minAge, const Engine::LabelledProgress& progress, std::stop_token stop) {
        Engine::Reply reply = Engine::catchup(nullptr, minAge, progress, stop);
        CatchupCounts counts;
        // Adds up all pairs: 5 checked with 1 error and 7 checked with none give 12 and 1.
        if (auto pairs = reply.find("pairs"); pairs != reply.end() && pairs->is_array())
            for (const auto& pair : *pairs) {
                counts.checked += countOf(pair, "checked");
                counts.errors += countOf(pair, "errors");
            }
        auto throttled = reply.find("throttled");
        counts.throttled = throttled != reply.end() && throttled->is_boolean() && throttled->get<bool>();
        return counts;
    };
    deps.serpFill = [](const std::string& app, const std::string& cc, const Engine::Progress& progress,
                       std::stop_token stop) {
        EngineDatabase db(EngineDatabase::defaultURL());
        Engine::Reply reply = Engine::serpFill(db, app, cc, {}, 200, progress, stop);
        return FillCounts{countOf(reply, "filled"), countOf(reply, "errors")};
    };
    deps.now = [] { return Clock::current().now(); };
    deps.log = [](const std::string& message) { CatchupLog::write(CatchupLog::location(), message); };
    deps.sleep = bootTimeSleep;
    return deps;
}

bool RankCatchup::Deps::allowed() {
    if (KeepAlive::headless()) return false;
    const char* value = std::getenv("VT_NO_CATCHUP");
    // Only the exact text "1" turns the catch-up off; "0", "true" or an empty value leaves it on.
    return !(value && std::string(value) == "1");
}

RankCatchup& RankCatchup::shared() {
    // Kept for the life of the process; the application cancels it on quit.
    static RankCatchup* instance = new RankCatchup(Deps::live());
    return *instance;
}

RankCatchup::RankCatchup(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

RankCatchup::~RankCatchup() {
    // Loop threads use this object; they end before it does.
    if (loop_) retired_.push_back(std::move(loop_));
    for (auto& loop : retired_) loop->thread.request_stop();
    // Joins each thread in turn, so destruction can block until a running pass notices its stop.
    retired_.clear();
}

bool RankCatchup::Finished::isDone() {
    std::lock_guard lock(mutex);
    return done;
}

void RankCatchup::Finished::set() {
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    changed.notify_all();
}

bool RankCatchup::Finished::wait(std::stop_token stop) {
    std::unique_lock lock(mutex);
    // Returns the predicate's value, so a loop that is already done gives true even if the token
    // has stopped as well.
    return changed.wait(lock, stop, [this] { return done; });
}

void RankCatchup::start() {
    if (loop_) return;
    pruneRetired();
    // A stopped loop may still be winding down its pass; the new one waits for
    // it, or its first pass would find our own process lock held.
    std::vector<std::shared_ptr<Finished>> earlier;
    for (const auto& loop : retired_) earlier.push_back(loop->finished);
    auto loop = std::make_unique<LoopThread>();
    // Read here and not on the new thread: after a quick cancel() the thread would pick up the
    // raised number and its reports would count as current.
    std::uint64_t generation = generation_.load();
    // The thread holds shared pointers to the earlier flags, because pruneRetired() may destroy
    // their LoopThreads while it still waits on them.
    loop->thread = std::jthread([this, generation, earlier, finished = loop->finished](std::stop_token stop) {
        bool ready = std::all_of(earlier.begin(), earlier.end(), [&](const auto& other) { return other->wait(stop); });
        if (ready) runLoop(stop, generation);
        // Set even when the wait was stopped and no pass ran, or a later loop waiting on this one
        // would hang.
        finished->set();
    });
    loop_ = std::move(loop);
}

void RankCatchup::cancel() {
    // Raised first, so results already queued by the old loop are void by the time they are
    // delivered.
    ++generation_;
    if (loop_) {
        loop_->thread.request_stop();
        // Kept and not destroyed, since destroying the thread would join it and block the caller
        // until the pass winds down.
        retired_.push_back(std::move(loop_));
    }
    pruneRetired();
    activePass_ = 0;
    // Set here because a stopped loop returns without posting an outcome.
    setLastOutcome(Outcome::cancelled());
    setPhase(Phase::idle());
}

void RankCatchup::dismissResult() {
    if (phase_.kind == Phase::Kind::done) setPhase(Phase::idle());
}

void RankCatchup::pruneRetired() {
    // A finished thread is joined at once; one still winding down waits for a later call.
    std::erase_if(retired_, [](const std::unique_ptr<LoopThread>& loop) { return loop->finished->isDone(); });
}

void RankCatchup::setPhase(const Phase& phase) {
    // An equal value sends no signal. A new one is stored before the signal, so a slot that reads
    // phase() sees it.
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged();
}

void RankCatchup::setLastOutcome(const Outcome& outcome) {
    if (lastOutcome_ == outcome) return;
    lastOutcome_ = outcome;
    emit lastOutcomeChanged();
}

void RankCatchup::runLoop(std::stop_token stop, std::uint64_t generation) {
    while (!stop.stop_requested()) {
        int number = 0;
        Outcome outcome = pass(stop, generation, number);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(
            this,
            [this, generation, outcome, number] {
                // Checked on the object's thread, because cancel() can run between the posting and
                // the delivery.
                if (generation_.load() != generation) return;
                setLastOutcome(outcome);
                if (deps_.log) deps_.log("pass " + std::to_string(number) + ": " + describe(outcome));
                switch (outcome.kind) {
                case Outcome::Kind::done: setPhase(Phase::finished(outcome.checked, outcome.filled)); break;
                case Outcome::Kind::failed: setPhase(Phase::failed(outcome.message)); break;
                case Outcome::Kind::fresh: setPhase(Phase::idle()); break;
                case Outcome::Kind::busy: setPhase(Phase::waiting(outcome.message)); break;
                case Outcome::Kind::cancelled: break;
                }
            },
            Qt::QueuedConnection);
        // The engine can throw Cancelled without a stop from here. The loop then ends but stays
        // held, so start() does nothing until cancel() has run.
        if (outcome.kind == Outcome::Kind::cancelled) return;
        bool good = outcome.kind == Outcome::Kind::done || outcome.kind == Outcome::Kind::fresh;
        // The rest begins when the pass ends: a pass of 20 minutes and a rest of 60 put two starts
        // 80 minutes apart. True from sleep means stopped.
        if (deps_.sleep(good ? deps_.recheckAfter : deps_.retryAfter, stop)) return;
    }
}

RankCatchup::Outcome RankCatchup::pass(std::stop_token stop) {
    int number = 0;
    return pass(std::move(stop), generation_.load(), number);
}

RankCatchup::Outcome RankCatchup::pass(std::stop_token stop, std::uint64_t generation, int& number) {
    // Counted before the checks, so a pass that is turned away as busy or read-only also has its
    // number in the log.
    const int n = number = ++passes_;
    // Without this, the lock file that cannot be made reads as another process's pass.
    if (auto cause = deps_.readOnly ? deps_.readOnly() : std::nullopt)
        return Outcome::failed(*cause == DatabaseFile::Cause::folder ? kReadOnly : kReadOnlyFile);
    // An early return here, or at the lock, leaves the phase alone; runLoop() then sets it from
    // the outcome.
    if (deps_.busy)
        if (auto message = deps_.busy()) return Outcome::busy(*message);
    auto lock = ProcessLock::take(deps_.lockFile);
    if (!lock) return Outcome::busy(kAlreadyUpdating);

    // Posted in order from this thread, so the pass is active before its first report.
    auto post = [this, generation](std::function<void()> change) {
        QMetaObject::invokeMethod(
            this,
            [this, generation, change = std::move(change)] {
                if (generation_.load() == generation) change();
            },
            Qt::QueuedConnection);
    };
    post([this, n] {
        activePass_ = n;
        setPhase(Phase::checking());
    });
    auto report = [this, n, post](Phase phase) {
        post([this, n, phase = std::move(phase)] {
            // Drops a progress report that is delivered after its pass has ended.
            if (activePass_ == n) setPhase(phase);
        });
    };

    // Stays in place when listing the pairs throws Cancelled, or fails after a stop was requested.
    Outcome result = Outcome::cancelled();
    std::vector<PairState> pairs;
    bool listed = false;
    try {
        pairs = deps_.pairs();
        listed = true;
    } catch (const Engine::Cancelled&) {
    } catch (const std::exception& error) {
        if (!stop.stop_requested()) result = Outcome::failed(error.what());
    }

    if (listed) {
        const auto now = deps_.now();
        const std::string expected = RankFreshnessPolicy::expectedDay(now);
        // One pair that is behind is enough to run the catch-up. A pair known not to be stale
        // never counts; any other counts when its newest day is missing, empty or earlier than
        // expected. Days compare as text, which needs both in the same zero-padded, year-first
        // form.
        const bool behind = std::any_of(pairs.begin(), pairs.end(), [&](const PairState& pair) {
            if (pair.isStale == std::optional<bool>(false)) return false;
            return !pair.newest || pair.newest->empty() || *pair.newest < expected;
        });
        const std::int64_t minAge = RankFreshnessPolicy::pastRun(now) ? 1 : 2;

        // The work and the watch race; the first result wins and stops the other.
        std::mutex mutex;
        std::optional<Outcome> first;
        // The mutex, the result and this source are used by reference on the watch thread, so they
        // are declared before it and outlive it.
        std::stop_source group;
        // Stops go one way: a stop of the loop reaches the pass, but an interrupt that stops the
        // group leaves the loop running, to rest and try again.
        std::stop_callback forward(stop, [&group] { group.request_stop(); });
        auto deliver = [&](const Outcome& outcome) {
            {
                std::lock_guard guard(mutex);
                // When the watch delivers busy, work() is stopped and usually comes back as
                // cancelled; that second result is dropped and busy stands.
                if (!first) first = outcome;
            }
            group.request_stop();
        };
        std::jthread watch([&] {
            std::stop_token token = group.get_token();
            while (!token.stop_requested()) {
                // Sleeps before it asks, so with the default of 60 seconds a shorter pass is never
                // interrupted.
                if (deps_.sleep(deps_.watchEvery, token) || token.stop_requested()) return;
                if (auto message = deps_.interrupt ? deps_.interrupt() : std::nullopt) {
                    deliver(Outcome::busy(*message));
                    return;
                }
            }
        });
        // The work runs on this thread. Delivering its result stops the group, which wakes the
        // watch from its sleep and keeps the join short.
        deliver(work(group.get_token(), pairs, behind, minAge, report));
        watch.join();
        // Needs no lock, as the watch has been joined, and is never empty, as the line above the
        // join has delivered.
        result = *first;
    }

    // Let go only after the work and the watch have both ended, so another process cannot start
    // while this pass still writes.
    lock->release();
    post([this, n] {
        if (activePass_ == n) activePass_ = 0;
    });
    return result;
}

RankCatchup::Outcome RankCatchup::work(std::stop_token stop, const std::vector<PairState>& pairs, bool behind,
                                       std::int64_t minAge, const std::function<void(Phase)>& report) {
    try {
        std::int64_t checked = 0;
        bool throttled = false;
        if (behind) {
            auto counts = deps_.catchup(
                minAge,
                [&](const std::string& label, std::int64_t done, std::int64_t total) {
                    report(Phase::ranks(label, done, total));
                },
                stop);
            // No checks and 40 errors fail the pass before any page is filled. One check and 39
            // errors go on, and the outcome does not mention the errors.
            if (counts.checked == 0 && counts.errors > 0)
                return Outcome::failed(unanswered(counts.errors));
            checked = counts.checked;
            throttled = counts.throttled;
        }
        std::int64_t filled = 0;
        int misses = 0;
        for (const auto& pair : pairs) {
            // After a throttled catch-up, or two fills in a row that only failed, the rest wait.
            if (throttled || misses >= 2) break;
            // Thrown so that a stop between two pairs leaves through the same handler as one
            // inside the engine.
            if (stop.stop_requested()) throw Engine::Cancelled();
            std::string label = pair.app + " " + Text::upper(pair.cc);
            auto counts = deps_.serpFill(
                pair.app, pair.cc,
                [&](std::int64_t done, std::int64_t total) {
                    // A total of 0 is not reported, so the phase keeps what it showed before.
                    if (total >= 1) report(Phase::leaders(label, done, total));
                },
                stop);
            filled += counts.filled;
            // Two pairs in a row with 0 filled and some errors bring this to 2 and end the loop. A
            // pair that filled something, or had nothing to fill and no errors, sets it back to 0.
            misses = counts.filled == 0 && counts.errors > 0 ? misses + 1 : 0;
        }
        // Fresh means nothing was behind and nothing was filled. A catch-up that ran and checked 0
        // without errors still ends as done, with zeros.
        if (checked == 0 && filled == 0 && !behind) return Outcome::fresh();
        return Outcome::finished(checked, filled);
    } catch (const Engine::Cancelled&) {
        return Outcome::cancelled();
    } catch (const std::exception& error) {
        // An error after a stop is put down to the stop, so it is not shown as a failure.
        return stop.stop_requested() ? Outcome::cancelled() : Outcome::failed(error.what());
    }
}

std::string RankCatchup::unanswered(std::int64_t count) {
    return "The App Store didn't answer " + std::to_string(count) + " rank checks. Trying again in a while.";
}

std::string RankCatchup::describe(const Outcome& outcome) {
    // Keeps a message on one log line and its end clear: say "no" becomes "say \"no\"", and a line
    // break becomes a backslash and an n.
    auto quoted = [](const std::string& text) {
        std::string out = "\"";
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            if (c == '\n') {
                out += "\\n";
                continue;
            }
            out += c;
        }
        return out + "\"";
    };
    switch (outcome.kind) {
    case Outcome::Kind::busy: return "busy(" + quoted(outcome.message) + ")";
    case Outcome::Kind::done:
        return "done(checked: " + std::to_string(outcome.checked) + ", filled: " + std::to_string(outcome.filled) + ")";
    case Outcome::Kind::failed: return "failed(" + quoted(outcome.message) + ")";
    case Outcome::Kind::fresh: return "fresh";
    case Outcome::Kind::cancelled: return "cancelled";
    }
    return "";
}
