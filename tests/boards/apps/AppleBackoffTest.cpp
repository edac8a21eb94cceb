/*
 * Checks that back-off changes reported from engine threads through Engine::onBackoff arrive as
 * running counts on the main thread. The fixture subscribes to the one shared AppleBackoff object,
 * records the counts it emits and notes whether any was delivered on another thread. The tests
 * feed it scripted changes, then eight competing threads, then throttled requests to a fake store.
 * The counter outlives each test, so a test has to bring it back to 0 before the next one starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>
#include <vector>

#include <QThread>

#include "boards/apps/AppleBackoff.h"
#include "fakes/FakeAppStore.h"
#include "fakes/FakeClock.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"

namespace {

// Every count the shared counter reports, in order, and on which thread.
class Backoff : public ::testing::Test {
protected:
    void SetUp() override {
        TestKit::coreApplication("addapp_tests");
        connection = QObject::connect(&AppleBackoff::shared(), &AppleBackoff::waitsChanged, [this](std::int64_t waits) {
            seen.push_back(waits);
            // The connection names no receiver object, so the lambda runs directly on the emitting
            // thread, and this comparison shows which thread that was.
            offMain += QThread::currentThread() != QCoreApplication::instance()->thread();
        });
        // The counter is shared by the whole process; a wait left over from an earlier test would
        // shift the counts expected here.
        ASSERT_EQ(AppleBackoff::shared().waits(), 0);
    }

    // The lambda holds this, and the shared counter outlives the fixture, so a connection left in
    // place would write into a destroyed object.
    void TearDown() override { QObject::disconnect(connection); }

    // Reports through the App Store client's hook and waits until all arrived.
    std::vector<std::int64_t> report(const std::vector<std::int64_t>& changes) {
        seen.clear();
        for (auto change : changes) Engine::onBackoff(change);
        // One count arrives per change, even for a -1 that leaves 0 at 0, so equal sizes mean the
        // whole batch is in.
        EXPECT_TRUE(TestKit::spinUntil([&] { return seen.size() == changes.size(); }));
        return seen;
    }

    QMetaObject::Connection connection;
    std::vector<std::int64_t> seen;
    int offMain = 0;
};

TEST_F(Backoff, CountsReportsAndNeverGoesBelowZero) {
    // The second case tells a clamped counter from one that dips: had the first -1 been kept, the
    // +1 after it would report 0 instead of 1.
    struct Case {
        const char* name;
        std::vector<std::int64_t> changes, counts;
    } cases[] = {
        {"two overlapping sleeps", {+1, +1, -1, -1}, {1, 2, 1, 0}},
        {"a -1 at 0 stays 0", {-1, +1, -1}, {0, 1, 0}},
        {"throttled on every try", {+1, -1, +1, -1}, {1, 0, 1, 0}},
        {"several -1 at 0", {-1, -1}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(report(c.changes), c.counts);
        EXPECT_EQ(AppleBackoff::shared().waits(), 0);
    }
    EXPECT_EQ(&AppleBackoff::shared(), &AppleBackoff::shared());
}

TEST_F(Backoff, ManyEngineThreadsEndAtZeroOnTheMainThread) {
    constexpr int kThreads = 8, kPairs = 1000;
    seen.clear();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < kPairs; ++i) {
                Engine::onBackoff(+1);
                Engine::onBackoff(-1);
            }
        });
    for (auto& thread : threads) thread.join();
    // 2 * 8 * 1000 = 16,000 counts are due. Joining the threads ends the reporting, but the counts
    // still need the event loop to be delivered.
    ASSERT_TRUE(TestKit::spinUntil([&] { return seen.size() == 2u * kThreads * kPairs; }));
    EXPECT_EQ(AppleBackoff::shared().waits(), 0);
    EXPECT_EQ(seen.back(), 0);
    // Each thread's -1 follows its +1, so no count exceeds the threads nor falls below 0.
    for (auto waits : seen) {
        EXPECT_GE(waits, 0);
        EXPECT_LE(waits, kThreads);
    }
    EXPECT_EQ(offMain, 0);
}

// The App Store client against the fake store: each back-off sleep is counted.
TEST_F(Backoff, ThrottledLookupsAreCountedWhileTheyWait) {
    Fakes::FakeAppStore store;
    Fakes::FakeClock clock;  // the 30-second sleeps pass at once
    Clock::Scoped scopedClock{clock};
    setenv("VT_STORE_ENDPOINT", store.endpoint().c_str(), 1);
    struct Case {
        const char* name;
        std::vector<int> statuses;
        // A refused try that is followed by another gives a 1 and a 0. No sleep follows the last
        // try, so three 403 answers give two pairs.
        std::vector<std::int64_t> counts;
    } cases[] = {
        {"429, 429, 200", {429, 429, 200}, {1, 0, 1, 0}},
        {"503, 200", {503, 200}, {1, 0}},
        {"403, 403, 403", {403, 403, 403}, {1, 0, 1, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Fakes::Answer> answers;
        for (int status : c.statuses) answers.push_back(Fakes::Answer{status, status == 200 ? R"({"results":[]})" : ""});
        store.script(Fakes::FakeAppStore::kLookup, answers);
        seen.clear();
        std::thread engine([&] {
            // Caught inside the thread, because an exception that leaves a std::thread terminates
            // the process.
            try {
                Engine::get(store.endpoint() + "/lookup?id=1&country=us&entity=software", {{"User-Agent", "Ostralyn/1.0"}});
            } catch (const Engine::HTTPFailure& failure) {
                EXPECT_EQ(failure.status(), c.statuses.back());
            }
        });
        engine.join();
        ASSERT_TRUE(TestKit::spinUntil([&] { return seen.size() == c.counts.size(); }));
        EXPECT_EQ(seen, c.counts);
        // A sentinel report: nothing else was still on its way.
        EXPECT_EQ(report({+1, -1}), (std::vector<std::int64_t>{1, 0}));
    }
    // A status that is not a rate limit reports nothing.
    store.script(Fakes::FakeAppStore::kLookup, {Fakes::Answer{404, ""}});
    seen.clear();
    EXPECT_THROW(Engine::get(store.endpoint() + "/lookup?id=1&country=us&entity=software", {{"User-Agent", "Ostralyn/1.0"}}),
                 Engine::HTTPFailure);
    EXPECT_EQ(report({+1, -1}), (std::vector<std::int64_t>{1, 0}));
    unsetenv("VT_STORE_ENDPOINT");
}

}  // namespace
