/*
 * Drives the rank catch-up loop through fake dependencies, then checks the live ones against a
 * real database and lock file. `World` supplies the closures that the loop calls from its own
 * thread and records calls under one mutex; tests run the Qt event loop in `waitFor` so that
 * posted outcomes and phases arrive, and copy the records out with `World::read`. A pass ends in a
 * rest that blocks until the loop is stopped, which gives a still point for comparing outcome,
 * phase, rest and log line. The live fixture calls `pass()` directly and needs `VT_DB` set first.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <condition_variable>
#include <mutex>

#include "catchup/CatchupLocks.h"
#include "catchup/RankCatchup.h"
#include "engine/KeepAlive.h"
#include "support/LockHolder.h"
#include "support/TestKit.h"

using namespace std::chrono_literals;
using Outcome = RankCatchup::Outcome;
using Phase = RankCatchup::Phase;
using PairState = RankCatchup::PairState;

namespace {

// QCoreApplication keeps referring to argc and argv, so both are static and last as long as it
// does. The object is made on the first call and not deleted; later calls return the same one.
QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "catchup_tests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    return *app;
}

// Delivers the loop's posted changes until the condition holds (10 s at most).
template <typename Condition>
bool waitFor(Condition condition) {
    QElapsedTimer timer;
    timer.start();
    // Each round runs a nested event loop for about 5 ms, so calls queued for this thread are
    // handled between checks; a plain sleep would leave them undelivered. The condition is tested
    // before the time, so one that already holds returns at once.
    while (!condition()) {
        if (timer.elapsed() > 10000) return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// Handles what is already queued and returns, for tests that have no condition to wait on.
void deliverPosted() { QCoreApplication::processEvents(); }

// Dependencies that record what the loop asks of them. Watch sleeps and rests
// block until the loop stops them, except for `restsThatEnd` rests.
class World {
public:
    // The closures capture `this`, so the World must outlive the RankCatchup built from them;
    // tests declare it first. Several inputs, such as `readOnly`, `busy`, `now` and `catchupBody`,
    // are read without the mutex, so set them before the loop starts.
    RankCatchup::Deps deps() {
        RankCatchup::Deps d;
        d.pairs = [this] {
            std::lock_guard lock(mutex);
            // Counted before the throw, so a listing that fails still shows in `pairsCalls`.
            ++pairsCalls;
            if (pairsError) throw Engine::Failure(*pairsError);
            return pairs;
        };
        d.readOnly = [this] { return readOnly; };
        d.busy = [this]() -> std::optional<std::string> { return busy; };
        d.interrupt = [this]() -> std::optional<std::string> { return interrupt; };
        d.lockFile = dir / "rank-catchup.lock";
        d.catchup = [this](std::int64_t minAge, const Engine::LabelledProgress& progress, std::stop_token stop) {
            {
                std::lock_guard lock(mutex);
                minAges.push_back(minAge);
            }
            // Runs with the mutex free, because the body may block until it is stopped. Holding
            // the mutex here would also block `read` and the watch sleeps.
            if (catchupBody) catchupBody(progress, stop);
            return catchupCounts;
        };
        d.serpFill = [this](const std::string& app, const std::string& cc, const Engine::Progress& progress,
                            std::stop_token) {
            std::lock_guard lock(mutex);
            // Recorded before the failure, so the pair whose fill throws is still in the list.
            filledPairs.push_back(app + " " + cc);
            if (fillError && app == *fillError) throw Engine::Failure("fill broke for " + app);
            auto found = fills.find(app);
            // An app with no entry in `fills` gets default counts, so a test need only name the
            // apps that matter to it.
            RankCatchup::FillCounts counts = found == fills.end() ? RankCatchup::FillCounts{} : found->second;
            if (progress) progress(0, counts.filled);
            return counts;
        };
        d.now = [this] { return now; };
        d.log = [this](const std::string& line) {
            std::lock_guard lock(mutex);
            logLines.push_back(line);
        };
        // One function serves two kinds of sleep, told apart by length: 60 s is the watch kept
        // while work runs, and anything else is a rest between passes, which is recorded. The
        // result is true when the sleep was stopped and false when its time ran out.
        d.sleep = [this](std::chrono::milliseconds duration, std::stop_token stop) {
            std::unique_lock lock(mutex);
            bool watch = duration == 60s;
            if (!watch) {
                rests.push_back(duration);
                // With `restsThatEnd` at 1, the first rest returns at once and the loop goes on to
                // pass 2, then blocks in its second rest.
                if (restsThatEnd > 0) {
                    --restsThatEnd;
                    return stop.stop_requested();
                }
            } else if (watchThatEnds > 0) {
                --watchThatEnds;
                return stop.stop_requested();
            }
            // The predicate is never true, so a stop request alone ends this wait. The stop token
            // wakes it, which is why nothing notifies `wake`.
            wake.wait(lock, stop, [] { return false; });
            return true;
        };
        return d;
    }

    // Returns a copy made under the mutex, so a test can compare it while the loop's thread goes
    // on appending to the field.
    template <typename T>
    T read(const T& field) {
        std::lock_guard lock(mutex);
        return field;
    }

    TestKit::TempDir dir;
    std::mutex mutex;
    std::condition_variable_any wake;
    std::vector<PairState> pairs;
    std::optional<std::string> pairsError, busy, interrupt, fillError;
    std::function<void(const Engine::LabelledProgress&, std::stop_token)> catchupBody;
    RankCatchup::CatchupCounts catchupCounts;
    std::map<std::string, RankCatchup::FillCounts> fills;
    // 12:00 at UTC+1, late enough in the day that ranks from 1 March would count as behind. Pairs
    // whose newest day is 2026-03-02 are therefore up to date by default.
    std::chrono::system_clock::time_point now = TestKit::utc("2026-03-02T11:00:00");
    std::optional<DatabaseFile::Cause> readOnly;
    // How many sleeps of each kind return at once before the later ones block until stopped.
    int restsThatEnd = 0, watchThatEnds = 0;

    // The loop's thread writes the fields from here down while a test runs, so tests go through
    // `read` for them.
    int pairsCalls = 0;
    std::vector<std::int64_t> minAges;
    std::vector<std::string> filledPairs, logLines;
    std::vector<std::chrono::milliseconds> rests;
};

class Catchup : public ::testing::Test {
protected:
    void SetUp() override { application(); }
    // Runs one loop until its first rest, then stops it.
    Outcome firstPass(World& world) {
        RankCatchup catchup(world.deps());
        catchup.start();
        EXPECT_TRUE(waitFor([&] { return catchup.lastOutcome().has_value(); }));
        // Both waits are needed: the outcome reaches this thread through the event loop, while the
        // rest is recorded by the loop's thread, so seeing one does not prove the other.
        EXPECT_TRUE(waitFor([&] { return !world.read(world.rests).empty(); }));
        phase = catchup.phase();
        // Taken before `cancel()`, which replaces the last outcome with cancelled.
        Outcome outcome = *catchup.lastOutcome();
        catchup.cancel();
        return outcome;
    }
    // The phase as it stood in the first rest. It has a meaning only after `firstPass` has
    // returned.
    Phase phase;
};

// The country is fixed, so a fill for app 1 is recorded as `1 us`. Unknown staleness and a missing
// newest day are separate cases, hence two optionals.
PairState pair(std::string app, std::optional<bool> stale, std::optional<std::string> newest) {
    return {std::move(app), "us", stale, std::move(newest)};
}

// A second loop would add passes, rests and log lines of its own, so the exact counts of two show
// that the second `start()` added nothing.
TEST_F(Catchup, StartTwiceRunsOneLoop) {
    World world;
    world.pairs = {pair("1", false, "2026-03-02")};
    world.restsThatEnd = 1;
    RankCatchup catchup(world.deps());
    catchup.start();
    catchup.start();
    ASSERT_TRUE(waitFor([&] { return world.read(world.rests).size() == 2; }));
    // The second rest can be recorded before this thread has handled what pass 2 posted, so the
    // queue is emptied before the results are read.
    deliverPosted();
    EXPECT_EQ(catchup.passes(), 2);
    EXPECT_EQ(world.read(world.pairsCalls), 2);
    EXPECT_EQ(world.read(world.logLines), (std::vector<std::string>{"pass 1: fresh", "pass 2: fresh"}));
    EXPECT_EQ(world.read(world.rests), (std::vector<std::chrono::milliseconds>{60min, 60min}));
    EXPECT_EQ(catchup.phase(), Phase::idle());
    EXPECT_EQ(catchup.activePass(), 0);
    catchup.cancel();
    // Stopping during a rest overwrites the fresh outcome of pass 2.
    EXPECT_EQ(catchup.lastOutcome(), Outcome::cancelled());
    EXPECT_FALSE(catchup.holdsLoop());
}

// In `catchupCounts` the values are checked, failed and throttled; in `fills` they are filled and
// missed. Fresh and finished passes rest 60 minutes, busy and failed ones 15. The phase mostly
// mirrors the outcome, but fresh shows as idle and busy as waiting.
TEST_F(Catchup, OutcomesPhasesAndRests) {
    const std::string appStoreDown = "The App Store didn't answer 5 rank checks. Trying again in a while.";
    struct Case {
        const char* name;
        std::function<void(World&)> arrange;
        Outcome outcome;
        Phase phase;
        std::chrono::milliseconds rest;
        // Pairs whose fill was asked for, whatever came of it: a fresh pass still asks for `1 us`,
        // and stays fresh because nothing was filled.
        std::vector<std::string> filled;
        std::string log;
    } cases[] = {
        {"everything fresh", [](World& w) { w.pairs = {pair("1", false, "2026-03-02")}; }, Outcome::fresh(),
         Phase::idle(), 60min, {"1 us"}, "pass 1: fresh"},
        {"checks and fills",
         [](World& w) {
             // The fills add up over the pairs, 2 + 1 = 3. One failed check beside 12 good ones
             // does not fail the pass.
             w.pairs = {pair("1", true, "2026-02-27"), pair("2", false, "2026-03-02")};
             w.catchupCounts = {12, 1, false};
             w.fills = {{"1", {2, 0}}, {"2", {1, 0}}};
         },
         Outcome::finished(12, 3), Phase::finished(12, 3), 60min, {"1 us", "2 us"},
         "pass 1: done(checked: 12, filled: 3)"},
        {"every rank check failed",
         [](World& w) {
             // No check succeeded and five failed, so the pass fails and goes no further: no fill
             // is asked for.
             w.pairs = {pair("1", true, std::nullopt)};
             w.catchupCounts = {0, 5, false};
         },
         Outcome::failed(appStoreDown), Phase::failed(appStoreDown), 15min, {},
         "pass 1: failed(\"" + appStoreDown + "\")"},
        {"the one rank check failed",
         [](World& w) {
             w.pairs = {pair("1", true, std::nullopt)};
             w.catchupCounts = {0, 1, false};
         },
         Outcome::failed("The App Store didn't answer 1 rank checks. Trying again in a while."),
         Phase::failed("The App Store didn't answer 1 rank checks. Trying again in a while."), 15min, {},
         "pass 1: failed(\"The App Store didn't answer 1 rank checks. Trying again in a while.\")"},
        {"throttled catch-up fills nothing",
         [](World& w) {
             // Three answers are enough for a finished pass despite four failures, but the
             // throttling keeps the fills from running, so the filled count is 0.
             w.pairs = {pair("1", std::nullopt, "")};
             w.catchupCounts = {3, 4, true};
         },
         Outcome::finished(3, 0), Phase::finished(3, 0), 60min, {}, "pass 1: done(checked: 3, filled: 0)"},
        {"database busy", [](World& w) { w.busy = RankCatchup::kDatabaseBusy; },
         Outcome::busy(RankCatchup::kDatabaseBusy), Phase::waiting(RankCatchup::kDatabaseBusy), 15min, {},
         "pass 1: busy(\"The keyword database is busy. Ranks update in a few minutes.\")"},
        {"pairs cannot be listed", [](World& w) { w.pairsError = "OperationalError: disk I/O error"; },
         Outcome::failed("OperationalError: disk I/O error"), Phase::failed("OperationalError: disk I/O error"), 15min,
         {}, "pass 1: failed(\"OperationalError: disk I/O error\")"},
        {"a fill throws",
         [](World& w) {
             // Fills follow the order of the pairs, and the throw for app 2 ends the pass before
             // app 3 is asked for.
             w.pairs = {pair("1", false, "2026-03-02"), pair("2", false, "2026-03-02"), pair("3", false, "2026-03-02")};
             w.fillError = "2";
         },
         Outcome::failed("fill broke for 2"), Phase::failed("fill broke for 2"), 15min, {"1 us", "2 us"},
         "pass 1: failed(\"fill broke for 2\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        c.arrange(world);
        EXPECT_EQ(firstPass(world), c.outcome);
        EXPECT_EQ(phase, c.phase);
        EXPECT_EQ(world.read(world.rests).front(), c.rest);
        EXPECT_EQ(world.read(world.filledPairs), c.filled);
        EXPECT_EQ(world.read(world.logLines), std::vector<std::string>{c.log});
    }
}

TEST_F(Catchup, DismissingClearsOnlyAFinishedPass) {
    // A failed pass stays; a finished one goes to idle.
    for (bool fails : {true, false}) {
        SCOPED_TRACE(fails ? "failed" : "done");
        World world;
        world.pairs = {pair("1", true, "2026-02-27")};
        // Five failures with nothing checked make the pass fail; four checks without a failure
        // make it done.
        world.catchupCounts = fails ? RankCatchup::CatchupCounts{0, 5, false} : RankCatchup::CatchupCounts{4, 0, false};
        RankCatchup catchup(world.deps());
        catchup.start();
        ASSERT_TRUE(waitFor([&] { return catchup.lastOutcome().has_value(); }));
        ASSERT_TRUE(waitFor([&] { return !world.read(world.rests).empty(); }));
        Phase before = catchup.phase();
        ASSERT_EQ(before.kind, fails ? Phase::Kind::failed : Phase::Kind::done);
        catchup.dismissResult();
        EXPECT_EQ(catchup.phase(), fails ? before : Phase::idle());
        catchup.cancel();
    }
}

TEST_F(Catchup, AnotherProcessHoldingTheLockMakesThePassBusy) {
    World world;
    // A flock lock belongs to the open file, so holding it here refuses the loop just as another
    // process would. `held` must stay alive until `firstPass` has returned.
    auto held = ProcessLock::take(world.dir / "rank-catchup.lock");
    ASSERT_TRUE(held);
    EXPECT_EQ(firstPass(world), Outcome::busy(RankCatchup::kAlreadyUpdating));
    EXPECT_EQ(phase, Phase::waiting(RankCatchup::kAlreadyUpdating));
    // The lock is tried before the pairs are listed, so a refused pass reads nothing.
    EXPECT_EQ(world.read(world.pairsCalls), 0);
    EXPECT_EQ(world.read(world.rests).front(), 15min);
}

TEST_F(Catchup, ADatabaseThatCannotBeWrittenSaysSoInsteadOfBusy) {
    // The lock file cannot be made beside a read-only database, which once
    // read as another process's pass; a read-only file in a writable folder
    // is named as what it is.
    struct Case {
        DatabaseFile::Cause cause;
        const char* message;
    };
    const Case cases[] = {
        {DatabaseFile::Cause::folder, RankCatchup::kReadOnly},
        {DatabaseFile::Cause::file, RankCatchup::kReadOnlyFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        World world;
        world.readOnly = c.cause;
        EXPECT_EQ(firstPass(world), Outcome::failed(c.message));
        EXPECT_EQ(phase, Phase::failed(c.message));
        EXPECT_EQ(world.read(world.pairsCalls), 0);
        // The read-only check comes before the lock is tried, so not even the lock file is made.
        EXPECT_FALSE(std::filesystem::exists(world.dir / "rank-catchup.lock"));
        EXPECT_EQ(world.read(world.rests).front(), 15min);
    }
}

TEST_F(Catchup, TheRunTimeDecidesWhatIsBehind) {
    // Local time is UTC+1 on 2 March 2026.
    struct Case {
        // The minimum age handed to the catch-up depends on the local time. At 04:39 on 2 March a
        // pair last ranked on 28 February is two days old and the value is 2; at 04:40 ranks from
        // 1 March are behind too and the value is 1. At 04:10 those same ranks are still good
        // enough, so there is no call.
        const char* name;
        const char* utc;
        std::vector<PairState> pairs;
        std::vector<std::int64_t> minAges;  // empty: the catch-up is not called
    } cases[] = {
        {"04:10, newest yesterday", "2026-03-02T03:10:00", {pair("1", true, "2026-03-01")}, {}},
        {"04:40, newest yesterday", "2026-03-02T03:40:00", {pair("1", true, "2026-03-01")}, {1}},
        {"04:39, newest two days ago", "2026-03-02T03:39:00", {pair("1", true, "2026-02-28")}, {2}},
        {"not stale and never ranked", "2026-03-02T11:00:00", {pair("1", false, std::nullopt)}, {}},
        {"stale unknown, empty day", "2026-03-02T11:00:00", {pair("1", std::nullopt, "")}, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        World world;
        world.now = TestKit::utc(c.utc);
        world.pairs = c.pairs;
        Outcome outcome = firstPass(world);
        EXPECT_EQ(world.read(world.minAges), c.minAges);
        // Calling the catch-up is what separates the two outcomes: once called, it gives
        // finished(0, 0) even if it checked nothing, not fresh.
        EXPECT_EQ(outcome, c.minAges.empty() ? Outcome::fresh() : Outcome::finished(0, 0));
    }
}

TEST_F(Catchup, TwoFillMissesInARowEndTheFills) {
    // Misses are counted by pair, not by page: app 1 missing two does not end the fills alone, but
    // app 2 missing next does. In the other cases app 2 has no miss, with 4 filled or with 0, and
    // that breaks the row, so app 3's miss counts as a first one and all five pairs are asked for.
    struct Case {
        std::map<std::string, RankCatchup::FillCounts> fills;
        std::vector<std::string> filled;
    } cases[] = {
        {{{"1", {0, 2}}, {"2", {0, 1}}}, {"1 us", "2 us"}},
        {{{"1", {0, 2}}, {"2", {4, 0}}, {"3", {0, 1}}}, {"1 us", "2 us", "3 us", "4 us", "5 us"}},
        {{{"1", {0, 2}}, {"2", {0, 0}}, {"3", {0, 1}}}, {"1 us", "2 us", "3 us", "4 us", "5 us"}},
    };
    for (const auto& c : cases) {
        World world;
        for (const char* app : {"1", "2", "3", "4", "5"}) world.pairs.push_back(pair(app, false, "2026-03-02"));
        world.fills = c.fills;
        firstPass(world);
        EXPECT_EQ(world.read(world.filledPairs), c.filled);
    }
}

TEST_F(Catchup, ProgressShowsWhileItsPassIsActiveAndLateReportsAreDropped) {
    World world;
    world.pairs = {pair("1234567890", true, std::nullopt)};
    std::mutex gate;
    std::condition_variable_any opened;
    bool open = false;
    std::atomic<bool> lateReportSent{false};
    // Sends one report, waits at the gate, sends a second and then holds the pass open. The test
    // can so place `cancel()` exactly between the sending of the second report and its delivery.
    world.catchupBody = [&](const Engine::LabelledProgress& progress, std::stop_token stop) {
        progress("1234567890 DE", 1, 5);
        std::unique_lock lock(gate);
        opened.wait(lock, stop, [&] { return open; });
        progress("1234567890 DE", 2, 5);
        lateReportSent = true;
        // Without this wait the pass could end by itself, and the report would be late for that
        // reason instead of the cancel.
        opened.wait(lock, stop, [] { return false; });
    };
    RankCatchup catchup(world.deps());
    std::vector<Phase> seen;
    QObject::connect(&catchup, &RankCatchup::phaseChanged, [&] { seen.push_back(catchup.phase()); });
    catchup.start();
    ASSERT_TRUE(waitFor([&] { return catchup.phase() == Phase::ranks("1234567890 DE", 1, 5); }));
    EXPECT_EQ(catchup.activePass(), 1);
    EXPECT_EQ(seen, (std::vector<Phase>{Phase::checking(), Phase::ranks("1234567890 DE", 1, 5)}));
    {
        // Changed under the gate's mutex, so the body cannot test `open`, find it false and then
        // miss the notification.
        std::lock_guard lock(gate);
        open = true;
    }
    opened.notify_all();
    while (!lateReportSent) std::this_thread::yield();
    // The report is posted but not yet delivered when the user stops the loop.
    catchup.cancel();
    // Gives the queued report its chance to arrive; the phase must stay idle all the same.
    deliverPosted();
    EXPECT_EQ(catchup.phase(), Phase::idle());
    EXPECT_EQ(catchup.lastOutcome(), Outcome::cancelled());
    EXPECT_EQ(catchup.activePass(), 0);
    // A new loop starts with a new pass.
    catchup.start();
    // The pass count carries on across loops, so the new loop begins with pass 2. `open` is still
    // true, so the body sends both reports without stopping at the gate, and either may be the
    // latest; only the kind is compared.
    ASSERT_TRUE(waitFor([&] { return catchup.passes() == 2 && catchup.phase().kind == Phase::Kind::ranks; }));
    catchup.cancel();
}

TEST_F(Catchup, AnInterruptEndsTheWorkAsBusy) {
    World world;
    world.pairs = {pair("1", true, std::nullopt)};
    world.interrupt = "Stopping for the ads session.";
    // Lets one 60 s watch sleep return at once, so the interrupt is noticed without a real wait.
    // At 0 the watch would block until stopped.
    world.watchThatEnds = 1;
    std::atomic<bool> stopped{false};
    world.catchupBody = [&](const Engine::LabelledProgress&, std::stop_token stop) {
        std::mutex m;
        std::condition_variable_any cv;
        std::unique_lock lock(m);
        // Only the stop token ends this wait, so the pass cannot finish unless the interrupt
        // really stops the work.
        cv.wait(lock, stop, [] { return false; });
        stopped = stop.stop_requested();
    };
    EXPECT_EQ(firstPass(world), Outcome::busy("Stopping for the ads session."));
    EXPECT_TRUE(stopped);
}

TEST(CatchupLog, OutcomesAsTheLogWritesThem) {
    EXPECT_EQ(RankCatchup::describe(Outcome::finished(12, 3)), "done(checked: 12, filled: 3)");
    EXPECT_EQ(RankCatchup::describe(Outcome::fresh()), "fresh");
    EXPECT_EQ(RankCatchup::describe(Outcome::cancelled()), "cancelled");
    // Quotes, backslashes and newlines are escaped, so a message of several lines still takes up
    // one line of the log.
    EXPECT_EQ(RankCatchup::describe(Outcome::failed("say \"hi\"\\\nthere")), R"(failed("say \"hi\"\\\nthere"))");
}

// The live dependencies against a real database, lock file and other processes.
class LiveCatchup : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // Must come before `Deps::live()`, which works out the lock file's path from this
        // variable.
        setenv("VT_DB", temp.path().c_str(), 1);
    }
    // The environment belongs to the whole process, so a value left here would reach the tests
    // that follow.
    void TearDown() override { unsetenv("VT_DB"); }
    TestKit::TempDatabase temp;
};

TEST_F(LiveCatchup, BusyWhenAnotherProcessHoldsTheLockOrTheDatabase) {
    temp.seed("INSERT INTO tracked VALUES ('1','us','a','d','manual');");
    const auto lockFile = temp.path().parent_path() / "rank-catchup.lock";
    RankCatchup catchup(RankCatchup::Deps::live());
    {
        TestKit::LockHolder writer({"sqlite3", temp.path().string(), "BEGIN IMMEDIATE", ".shell echo locked; exec sleep 60"});
        // Called without `start()`, the pass returns its outcome directly, so no waiting or event
        // delivery is needed.
        EXPECT_EQ(catchup.pass(), Outcome::busy("The keyword database is busy. Ranks update in a few minutes."));
        // The database is tested before the lock is taken, so a busy one leaves no lock file
        // behind.
        EXPECT_FALSE(std::filesystem::exists(lockFile));
    }
    {
        // `flock` makes the missing file itself. With `-o` the command it runs does not inherit
        // the lock, so the lock ends with the `flock` process.
        TestKit::LockHolder other({"flock", "-n", "-o", lockFile.string(), "sh", "-c", "echo locked; exec sleep 60"});
        EXPECT_EQ(catchup.pass(), Outcome::busy("Ranks are already updating. This check runs again later."));
    }
}

TEST_F(LiveCatchup, TheLockLiesBesideTheFileALinkReaches) {
    // The link's own folder may be one this user cannot write.
    temp.seed("");
    TestKit::TempDir links;
    std::filesystem::create_symlink(temp.path(), links / "keywords.sqlite");
    setenv("VT_DB", (links / "keywords.sqlite").c_str(), 1);
    // `canonical()` throws for a missing file, so the database has to be seeded first. It also
    // resolves links in the temporary folder's own path, which a plain comparison would trip over.
    EXPECT_EQ(RankCatchup::Deps::live().lockFile,
              std::filesystem::canonical(temp.path()).parent_path() / "rank-catchup.lock");
}

TEST_F(LiveCatchup, AFreshDatabaseIsAFreshPass) {
    // Ranked today and with a current result page: nothing to fetch.
    temp.seed("INSERT INTO tracked VALUES ('1','us','a','d','manual');"
              "INSERT INTO ranks VALUES ('{day:0}','1','us','a',3,10);"
              "INSERT INTO serp VALUES ('{day:0}','us','a','[]',1);");
    RankCatchup catchup(RankCatchup::Deps::live());
    EXPECT_EQ(catchup.pass(), Outcome::fresh());
    EXPECT_EQ(catchup.passes(), 1);
}

TEST(CatchupRest, TheLiveRestEndsWhenStopped) {
    auto sleep = RankCatchup::Deps::live().sleep;
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(sleep(std::chrono::hours(1), stopped.get_token()));
    // An empty token can never be stopped, so this sleep ends by time and returns false.
    EXPECT_FALSE(sleep(0ms, {}));
    std::stop_source later;
    // The stop may come before the sleep begins or during it, and both must return true. A missed
    // stop would show as a test that hangs for an hour.
    std::jthread stopper([&] { later.request_stop(); });
    EXPECT_TRUE(sleep(std::chrono::hours(1), later.get_token()));
}

// Only the exact text `1` turns the catch-up off; `true`, an empty value and an unset variable all
// leave it on.
TEST(CatchupAllowed, NoCatchupOnlyForTheValueOne) {
    struct Case {
        const char* value;
        bool allowed;
    } cases[] = {{"1", false}, {"true", true}, {"0", true}, {"", true}, {nullptr, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        if (c.value) setenv("VT_NO_CATCHUP", c.value, 1);
        else unsetenv("VT_NO_CATCHUP");
        EXPECT_EQ(RankCatchup::Deps::allowed(), c.allowed);
    }
    unsetenv("VT_NO_CATCHUP");
}

TEST(CatchupAllowed, NeverInAHeadlessMode) {
    // Cleared first, so that headless mode alone can be the reason for the refusal.
    unsetenv("VT_NO_CATCHUP");
    KeepAlive::setHeadless(true);
    EXPECT_FALSE(RankCatchup::Deps::allowed());
    // The setting outlasts this test, so it is put back, which also shows that the refusal ends
    // with it.
    KeepAlive::setHeadless(false);
    EXPECT_TRUE(RankCatchup::Deps::allowed());
}

}  // namespace
