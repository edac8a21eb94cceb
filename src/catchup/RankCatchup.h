#pragma once
// The background catch-up of the windowed application: passes that bring
// every app and country up to the expected day and fill missing result
// pages, under a process lock, resting 60 minutes after a good pass and 15
// after a failed or busy one. The object lives on the GUI thread; its engine
// work runs on a loop thread of its own, and every outside effect goes
// through Deps so tests run it against fakes.

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "engine/DatabaseFile.h"
#include "engine/EngineRanks.h"

class RankCatchup : public QObject {
    Q_OBJECT
    Q_PROPERTY(RankCatchup::Phase phase READ phase NOTIFY phaseChanged)
    Q_PROPERTY(std::optional<RankCatchup::Outcome> lastOutcome READ lastOutcome NOTIFY lastOutcomeChanged)

public:
    struct Phase {
        enum class Kind { idle, checking, ranks, leaders, waiting, done, failed };
        Kind kind = Kind::idle;
        std::string label;    // ranks, leaders: app id and upper-case country
        std::string message;  // waiting, failed
        std::int64_t done = 0, total = 0;
        std::int64_t checked = 0, filled = 0;

        static Phase idle() { return {}; }
        static Phase checking() { return make(Kind::checking); }
        static Phase ranks(std::string label, std::int64_t done, std::int64_t total) {
            Phase phase = make(Kind::ranks);
            phase.label = std::move(label);
            phase.done = done;
            phase.total = total;
            return phase;
        }
        static Phase leaders(std::string label, std::int64_t done, std::int64_t total) {
            Phase phase = ranks(std::move(label), done, total);
            phase.kind = Kind::leaders;
            return phase;
        }
        static Phase waiting(std::string message) {
            Phase phase = make(Kind::waiting);
            phase.message = std::move(message);
            return phase;
        }
        static Phase finished(std::int64_t checked, std::int64_t filled) {
            Phase phase = make(Kind::done);
            phase.checked = checked;
            phase.filled = filled;
            return phase;
        }
        static Phase failed(std::string message) {
            Phase phase = waiting(std::move(message));
            phase.kind = Kind::failed;
            return phase;
        }
        static Phase make(Kind kind) {
            Phase phase;
            phase.kind = kind;
            return phase;
        }
        bool operator==(const Phase&) const = default;
    };

    struct Outcome {
        enum class Kind { busy, done, failed, fresh, cancelled };
        Kind kind = Kind::fresh;
        std::string message;  // busy, failed
        std::int64_t checked = 0, filled = 0;

        static Outcome busy(std::string message) { return make(Kind::busy, std::move(message)); }
        static Outcome finished(std::int64_t checked, std::int64_t filled) {
            Outcome outcome = make(Kind::done);
            outcome.checked = checked;
            outcome.filled = filled;
            return outcome;
        }
        static Outcome failed(std::string message) { return make(Kind::failed, std::move(message)); }
        static Outcome fresh() { return make(Kind::fresh); }
        static Outcome cancelled() { return make(Kind::cancelled); }
        static Outcome make(Kind kind, std::string message = {}) {
            Outcome outcome;
            outcome.kind = kind;
            outcome.message = std::move(message);
            return outcome;
        }
        bool operator==(const Outcome&) const = default;
    };

    struct PairState {
        std::string app;
        std::string cc;
        std::optional<bool> isStale;
        std::optional<std::string> newest;
        bool operator==(const PairState&) const = default;
    };

    struct CatchupCounts {
        std::int64_t checked = 0, errors = 0;
        bool throttled = false;
    };
    struct FillCounts {
        std::int64_t filled = 0, errors = 0;
    };

    struct Deps {
        std::function<std::vector<PairState>()> pairs;
        // What keeps the database from being changed (a read-only copy, another user's folder).
        std::function<std::optional<DatabaseFile::Cause>()> readOnly;
        // A message when another connection is writing the database.
        std::function<std::optional<std::string>()> busy;
        // Asked every watchEvery while a pass works; a message ends the pass as busy.
        std::function<std::optional<std::string>()> interrupt;
        std::filesystem::path lockFile;
        std::function<CatchupCounts(std::int64_t minAgeDays, const Engine::LabelledProgress&, std::stop_token)> catchup;
        std::function<FillCounts(const std::string& app, const std::string& cc, const Engine::Progress&,
                                 std::stop_token)>
            serpFill;
        std::function<std::chrono::system_clock::time_point()> now;
        std::chrono::milliseconds retryAfter = std::chrono::minutes(15);
        std::chrono::milliseconds recheckAfter = std::chrono::minutes(60);
        std::chrono::milliseconds watchEvery = std::chrono::seconds(60);
        std::function<void(const std::string&)> log;
        // Waits on a clock that keeps running while the computer sleeps; true when stopped.
        std::function<bool(std::chrono::milliseconds, std::stop_token)> sleep;

        // The engine, the database beside VT_DB, rank-catchup.lock and .log, CLOCK_BOOTTIME.
        static Deps live();
        // False in the headless modes and when VT_NO_CATCHUP is "1".
        static bool allowed();
    };

    static constexpr const char* kDatabaseBusy = "The keyword database is busy. Ranks update in a few minutes.";
    static constexpr const char* kAlreadyUpdating = "Ranks are already updating. This check runs again later.";
    static constexpr const char* kReadOnly = "The data folder is read-only, so ranks can't update.";
    static constexpr const char* kReadOnlyFile = "The database file is read-only, so ranks can't update.";
    // A pass, or any rank check, in which the App Store answered none of `count` searches.
    static std::string unanswered(std::int64_t count);

    // The one instance of the windowed application, made with Deps::live().
    static RankCatchup& shared();

    explicit RankCatchup(Deps deps, QObject* parent = nullptr);
    ~RankCatchup() override;

    // Starts the loop unless one is held (also one that ended by itself).
    void start();
    // Stops the loop; reports of its pass that arrive later are dropped.
    void cancel();
    // Sets the phase to idle while it shows a finished pass: the status card
    // takes a result away once it was seen.
    void dismissResult();

    // One pass, blocking; runs on the loop thread (tests call it directly).
    Outcome pass(std::stop_token stop = {});

    const Phase& phase() const { return phase_; }
    const std::optional<Outcome>& lastOutcome() const { return lastOutcome_; }
    int passes() const { return passes_.load(); }
    int activePass() const { return activePass_; }
    bool holdsLoop() const { return loop_ != nullptr; }

    // The outcome as a log line shows it: done(checked: 12, filled: 3), busy("…").
    static std::string describe(const Outcome& outcome);

signals:
    void phaseChanged();
    void lastOutcomeChanged();

private:
    // Set when a loop thread has returned (and so released the process lock).
    struct Finished {
        std::mutex mutex;
        std::condition_variable_any changed;
        bool done = false;
        bool isDone();
        void set();
        // Waits until done; false when the token stopped first.
        bool wait(std::stop_token stop);
    };
    struct LoopThread {
        std::shared_ptr<Finished> finished = std::make_shared<Finished>();
        std::jthread thread;
    };

    void runLoop(std::stop_token stop, std::uint64_t generation);
    Outcome pass(std::stop_token stop, std::uint64_t generation, int& number);
    Outcome work(std::stop_token stop, const std::vector<PairState>& pairs, bool behind, std::int64_t minAge,
                 const std::function<void(Phase)>& report);
    void setPhase(const Phase& phase);
    void setLastOutcome(const Outcome& outcome);
    void pruneRetired();

    const Deps deps_;
    Phase phase_;
    std::optional<Outcome> lastOutcome_;
    std::atomic<int> passes_{0};
    int activePass_ = 0;
    // Bumped by cancel(): anything an older loop posts is then dropped.
    std::atomic<std::uint64_t> generation_{0};
    std::unique_ptr<LoopThread> loop_;
    std::vector<std::unique_ptr<LoopThread>> retired_;
};

Q_DECLARE_METATYPE(RankCatchup::Phase)
Q_DECLARE_METATYPE(std::optional<RankCatchup::Outcome>)
