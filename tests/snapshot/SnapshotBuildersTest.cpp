/*
 * Checks the way from a job to a built screen: the section table that gives size and needs, the
 * choice of the app, the registered builder, and the memo that answers repeated feed requests. The
 * table test needs no data. The others share the Data fixture, which seeds two apps and installs a
 * runner that counts its calls, so a remembered answer can be told from a new request. Runner,
 * memo and builders outlive a single test, so whatever a test sets there has to be undone.
 */
#include <gtest/gtest.h>

#include <atomic>

#include <QLabel>

#include "engine/Engine.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

TEST(SnapshotBuilders, DispatchTable) {
    struct Case {
        const char* section;
        double width, height;  // for a job of width 1400 without a height
        Snapshot::Settle settle;
        bool boardWidth, needsApps;
    };
    // The order counts, because each entry is compared with the table row at the same index.
    const Case cases[] = {
        {"Onboarding", 1400, 680, {1.5, 1.5}, false, false},   {"Ads lead-in", 1400, 680, {1.5, 6}, false, false},
        {"Astro", 420, 250, {0.6, 4}, false, false},           {"Settings", 520, 400, {0.6, 4}, false, false},
        {"Dialog", 420, 220, {0.3, 2}, false, false},
        {"Today state", 1400, 820, {0.8, 4}, true, false},
        {"Discover state", 1400, 820, {1.2, 4}, true, false},  {"Watch state", 1400, 820, {1.5, 6}, true, false},
        {"Keywords state", 1400, 820, {1.2, 4}, true, false},  {"Keywords live", 1400, 820, {5, 16}, true, false},
        {"Start", 1400, 820, {0.8, 4}, true, false},           {"Shell", 1400, 820, {5, 16}, true, false},
        {"Keywords", 1400, 820, {5, 16}, true, true},          {"Discover", 1400, 820, {20, 40}, true, true},
        {"Listing", 1400, 820, {0.6, 4}, true, true},          {"Decisions", 1400, 820, {0.6, 4}, true, true},
        {"Apple Ads", 1400, 820, {0.6, 4}, true, true},        {"Today", 1400, 820, {0.6, 4}, true, true},
        {"Ratings", 1400, 820, {0.6, 4}, true, true},          {"Watch", 1400, 820, {0.6, 4}, true, true},
        {"Reviews", 1400, 820, {0.6, 4}, true, true},          {"All countries", 1400, 820, {0.6, 4}, true, true},
        {"Quick", 460, 360, {0.6, 4}, false, true},            {"New country", 380, 610, {0.6, 4}, false, true},
        {"Countries", 340, 520, {0.6, 4}, false, true},
    };
    const auto& rows = Snapshot::sections();
    // The table may hold further rows, but these 25 must come first. Stopping here also keeps
    // rows[i] and rows[22] below within bounds.
    ASSERT_GE(rows.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.section);
        const Snapshot::SectionRow& row = rows[i];
        EXPECT_EQ(row.section, c.section);
        Snapshot::Job job{c.section, "*", "x.png"};
        // The job brings its default width of 1400 and no height, so this shows which rows follow
        // the job's width and which have their own: Keywords is 1400 by 820, Quick stays 460 by
        // 360.
        EXPECT_EQ(Snapshot::canvasSize(row, job), QSizeF(c.width, c.height));
        EXPECT_EQ(row.settle, c.settle);
        EXPECT_EQ(row.boardWidth, c.boardWidth);
        EXPECT_EQ(row.needsApps, c.needsApps);
    }
    // A job's height always wins; fixed-width panels ignore the job's width.
    Snapshot::Job quick{"Quick", "*", "q.png", 1400, 500.0};
    // Row 22, counted from 0, is Quick. The 460 comes from the row and the 500 from the job.
    EXPECT_EQ(Snapshot::canvasSize(rows[22], quick), QSizeF(460, 500));
}

// Gives each test an empty memo, a database with two added apps and a counting runner. Tests that
// check the value of calls rely on the reset, as an answer kept from an earlier test would lower
// the count.
struct Data : ::testing::Test {
    void SetUp() override {
        KitTestApp::ensure();
        Snapshot::resetData();
        // The second app has no name, which exercises the fallback to the id.
        database.seed(
            "INSERT INTO added_apps VALUES ('6700000001','Alpha: Words',NULL,'us','2026-01-01');"
            "INSERT INTO added_apps VALUES ('6700000002',NULL,NULL,'gb','2026-01-02');");
        Snapshot::setRunner(&runner);
    }
    void TearDown() override {
        // The runner is a member of the fixture, so the pointer to it must be taken back before
        // the fixture is destroyed.
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
    }
    TestKit::TempDatabase database;
    std::atomic<int> calls{0};
    std::atomic<bool> locked{false};
    // Declared last because its callable uses the three members above through this; members are
    // destroyed in reverse order, so the runner goes before them.
    FeedRunner runner{[this](const Engine::Command& args) {
                          // Counted ahead of the locked check, so a refused request counts as
                          // well.
                          ++calls;
                          if (locked) return std::string(R"({"ok":false,"error":"database is locked"})");
                          auto connection = database.open();
                          return Engine::run(args, connection.get());
                      },
                      nullptr};
};

TEST_F(Data, BoardAppRuleOverTheAddedApps) {
    auto apps = Snapshot::apps();
    ASSERT_EQ(apps.size(), 2u);
    EXPECT_EQ(apps[1].name, "6700000002");  // no name: the id
    EXPECT_EQ(apps[0].slug, "added");
    // "*" takes the first app, an id takes its own app, and a slug takes the first app that has
    // it.
    EXPECT_EQ(Snapshot::boardApp(apps, "*").id, "6700000001");
    EXPECT_EQ(Snapshot::boardApp(apps, "6700000002").id, "6700000002");
    EXPECT_EQ(Snapshot::boardApp(apps, "added").id, "6700000001");
    try {
        Snapshot::boardApp(apps, "999");
        // Reached only if nothing was thrown; it records the failure and leaves the test.
        FAIL();
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app 999");
    }
    try {
        // With no apps even "*" fails, and the message repeats the text that was asked for.
        Snapshot::boardApp({}, "*");
        FAIL();
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app *");
    }
}

TEST_F(Data, MakeResolvesTheBoardAppBeforeMatching) {
    std::string builtFor;
    // The builder holds a reference to the local builtFor, so it is unregistered below before that
    // variable goes out of scope.
    Snapshot::registerBuilder("Ratings", [&builtFor](const Snapshot::BuildRequest& request) {
        builtFor = request.app->id;
        // Ratings is a row that follows the board width, so the job's 900 arrives here.
        EXPECT_EQ(request.context.boardWidth, 900);
        EXPECT_TRUE(request.context.snapshot);
        return std::make_unique<QLabel>("ratings");
    });
    auto screen = Snapshot::make({"Ratings", "6700000002", "r.png", 900});
    ASSERT_TRUE(screen);
    EXPECT_EQ(builtFor, "6700000002");
    EXPECT_EQ(screen->size, QSizeF(900, 820));
    Snapshot::registerBuilder("Ratings", nullptr);

    // A known section without a builder, and an unknown one, yield nothing.
    EXPECT_FALSE(Snapshot::make({"Screenshots", "*", "s.png"}));
    // Section names are matched by exact case: "keywords" is not "Keywords".
    EXPECT_FALSE(Snapshot::make({"keywords", "*", "k.png"}));
    EXPECT_FALSE(Snapshot::make({"Start", "nobody", "s.png"}));  // drawn without apps
    try {
        // The same section gave nothing for "*" above. With an unknown app it throws, which shows
        // that the app is looked up before the missing builder is noticed.
        Snapshot::make({"Screenshots", "nobody", "s.png"});
        FAIL();
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app nobody");
    }
}

TEST_F(Data, MemoSendsEachRequestOnceAndRemembersFailures) {
    Snapshot::feed<KWList>({"list", "6700000001", "us"}, "kw_engine.py");
    // Same script and same arguments, so the memo answers and the runner is not called. Changing
    // us to gb below makes a new request.
    Snapshot::feed<KWList>({"list", "6700000001", "us"}, "kw_engine.py");
    EXPECT_EQ(calls, 1);
    Snapshot::feed<KWList>({"list", "6700000001", "gb"}, "kw_engine.py");
    EXPECT_EQ(calls, 2);

    // Called twice but sent once: the count goes from 2 to 3, and the second call throws the
    // remembered message.
    auto failing = [] { Snapshot::feed<KWList>({"nonsense"}, "kw_engine.py"); };
    std::string first, second;
    try { failing(); } catch (const std::exception& e) { first = e.what(); }
    try { failing(); } catch (const std::exception& e) { second = e.what(); }
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, second);
    EXPECT_EQ(calls, 3);
    // The script name is part of the key, so equal arguments to two scripts do not share an
    // answer.
    EXPECT_NE(Snapshot::requestKey("kw_engine.py", {"list", "a"}), Snapshot::requestKey("today.py", {"list", "a"}));
    // The parts are joined by the byte 0x1F. The literal is split because a hex escape takes in
    // every hex digit after it: "\x1Fa" would be read as one number, 0x1FA.
    EXPECT_EQ(Snapshot::requestKey("s", {"a", "b"}), "s\x1F" "a\x1F" "b");
}

// A busy or locked database is remembered like any other failure: the later
// screens of the process fail with the same message and ask nothing again.
TEST_F(Data, MemoRemembersABusyOrLockedDatabase) {
    locked = true;
    std::string first, second;
    try { Snapshot::apps(); } catch (const Feed::Failure& e) { first = e.message(); }
    // From here the runner would succeed if it were asked, so an unchanged message proves that the
    // memo answered.
    locked = false;
    try { Snapshot::apps(); } catch (const Feed::Failure& e) { second = e.message(); }
    EXPECT_NE(first.find("database is locked"), std::string::npos) << first;
    EXPECT_EQ(second, first);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(Snapshot::remembered(std::make_exception_ptr(Feed::Failure("database is busy"))));
    // A cancelled request says nothing about the data, so it is not kept as the answer.
    EXPECT_FALSE(Snapshot::remembered(std::make_exception_ptr(Snapshot::Cancelled())));
}

}  // namespace
