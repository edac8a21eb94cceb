/*
 * Checks how a finished command is turned into a notice of what data it changed, and how that
 * notice reaches listeners. The first two tests call `DataChange` directly with tables of commands
 * and of app and country pairs. The rest work with the signal of `DataChanges`: through `Rig`,
 * which runs commands on a real `FeedRunner` with a canned engine and logs signal and reply in the
 * order they arrive, and once by marking a change from a second thread.
 */
#include "feeds/DataChanges.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QThread>

#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedTestSupport.h"

namespace {

TEST(DataChange, WritesNameWhatTheyTouchedAndReadsNothing) {
    struct Case {
        const char* script;
        Engine::Command args;
        std::string reply;
        // Unset means the command changed nothing worth telling. That differs from an empty
        // `DataChange{}`, which is a write whose app is not known and which therefore touches
        // every app.
        std::optional<DataChange> expected;
    };
    // Arguments are read by position: command word, app, country, then phrases. In the first row
    // "US" becomes "us", "Mood" becomes "mood" and the blank phrase disappears. Tracked phrases
    // land in the first list and untracked ones in the second. Without a country argument the
    // change covers all countries of the app, and `--cc fr` on `add-app` does not narrow it.
    const Case cases[] = {
        // A track names its phrases as the engine keeps them: lower case, single spaces.
        {"kw_engine.py", {"track", "12", "US", "Mood", " mood   music ", " "}, R"({"ok":true})",
         DataChange{"12", "us", DataChange::Kind::keywords, {"mood", "mood music"}, {}}},
        {"kw_engine.py", {"untrack", "12", "de", "a"}, R"({"ok":true})",
         DataChange{"12", "de", DataChange::Kind::keywords, {}, {"a"}}},
        {"kw_engine.py", {"note", "12", "us", "a", "hello"}, R"({"ok":true})",
         DataChange{"12", "us", DataChange::Kind::notes}},
        {"kw_engine.py", {"tag", "12", "us", "sale", "a"}, R"({"ok":true})", DataChange{"12", "us", DataChange::Kind::notes}},
        {"kw_engine.py", {"untag", "12", "us", "sale", "a"}, R"({"ok":true})",
         DataChange{"12", "us", DataChange::Kind::notes}},
        {"kw_engine.py", {"remove-app", "12"}, R"({"ok":true})", DataChange{"12", std::nullopt}},
        // The link a step was given names the app only through the reply.
        {"kw_engine.py", {"add-app", "keywords", "https://apps.apple.com/us/app/x/id44", "--cc", "fr"},
         R"({"ok":true,"app_id":"44","terms":3})", DataChange{"44", std::nullopt}},
        {"kw_engine.py", {"add-app", "app", "44"}, R"({"ok":true})", DataChange{}},
        {"kw_engine.py", {"import-astro"}, R"({"ok":true})", DataChange{}},
        {"today.py", {"track-country", "12", "IT", "mood"}, R"({"ok":true})", DataChange{"12", "it"}},
        {"kw_engine.py", {"track-country", "12", "it", "mood"}, R"({"ok":true})", DataChange{"12", "it"}},
        {"kw_engine.py", {"list", "12", "us"}, R"({"ok":true})", std::nullopt},
        {"kw_engine.py", {"discover", "12", "us", "mood"}, R"({"ok":true})", std::nullopt},
        {"kw_engine.py", {"added-apps"}, R"({"ok":true})", std::nullopt},
        {"today.py", {"countries", "12"}, R"({"ok":true})", std::nullopt},
        {"today.py", {"new-country", "12"}, R"({"ok":true})", std::nullopt},
        // A producer's feed of the same word is not this program's data.
        {"feed.py", {"track", "12", "us", "a"}, R"({"ok":true})", std::nullopt},
        {"kw_engine.py", {}, R"({"ok":true})", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + (c.args.empty() ? "(empty)" : c.args[0]));
        // The reply is handed over parsed because some changes can only be named from it: in the
        // `add-app` row with a link, 44 is taken from `app_id`.
        EXPECT_EQ(DataChange::of(c.script, c.args, Engine::Value::parse(c.reply)), c.expected);
    }
}

TEST(DataChange, TouchesItsAppAndCountryOnly) {
    struct Case {
        DataChange change;
        std::string app;
        std::optional<std::string> cc;
        bool touches;
    };
    // An unset part on either side matches anything. A change without a country touches "de" and
    // every other country of app 12, a question without a country is met by a change in "us", and
    // an empty change touches even app 13. Countries compare without regard to case, but a
    // different app is a mismatch whatever the country.
    const Case cases[] = {
        {{"12", "us"}, "12", "us", true},
        {{"12", "us"}, "12", "US", true},
        {{"12", "us"}, "12", "de", false},
        {{"12", "us"}, "13", "us", false},
        {{"12", "us"}, "12", std::nullopt, true},
        {{"12", std::nullopt}, "12", "de", true},
        {{"12", std::nullopt}, "13", std::nullopt, false},
        {{}, "13", "de", true},
    };
    for (const Case& c : cases) {
        // An unset app or country is printed as `*` in the trace, so a failing row can be found in
        // the table.
        SCOPED_TRACE(c.change.app.value_or("*") + "/" + c.change.cc.value_or("*") + " on " + c.app + "/" +
                     c.cc.value_or("*"));
        EXPECT_EQ(c.change.touches(c.app, c.cc), c.touches);
    }
}

// `order` holds one word per event, "signal", "reply" or "failure", so a test can check the
// sequence as well as the content.
struct Heard {
    std::vector<DataChange> changes;
    std::vector<std::string> order;
};

// A runner over an engine that answers every command with `reply`, and
// what its change signal said.
struct Rig {
    // The lambda takes its own copy of `reply`; the parameter is gone once the constructor
    // returns, while the runner calls the lambda later.
    explicit Rig(std::string reply)
        : runner([reply](const Engine::Command&) { return reply; }, nullptr, ring) {
        FeedTest::app();
        QObject::connect(&runner.changes(), &DataChanges::changed, &context, [this](const DataChange& change) {
            heard.changes.push_back(change);
            heard.order.push_back("signal");
        });
    }
    // Runs the request and waits for the writer's own handler.
    template <class Record>
    void run(Engine::Command args, const std::string& script = "kw_engine.py") {
        // Both handlers set this flag, so the wait below ends after a failure as well as after a
        // success.
        bool done = false;
        Feed::deliver(
            runner.run<Record>(std::move(args), script), &context,
            [this, &done](Record) {
                heard.order.push_back("reply");
                done = true;
            },
            [this, &done](std::exception_ptr) {
                heard.order.push_back("failure");
                done = true;
            });
        // A fatal assertion leaves only the function it stands in and needs that function to
        // return void. A timeout here ends `run`, and the calling test goes on to its own checks.
        ASSERT_TRUE(FeedTest::waitUntil([&] { return done; }));
        // Gives events still in the queue a chance to arrive, so a signal that came after the
        // reply would be logged too and show up in the order.
        QCoreApplication::processEvents();
    }

    // Members are built in the order they are declared and destroyed in reverse. The ring is
    // passed to the runner's constructor, so it has to stand above it.
    FeedErrors ring;
    FeedRunner runner;
    QObject context;
    Heard heard;
};

TEST(DataChanges, ASucceededWriteIsHeardBeforeTheWritersOwnReply) {
    Rig rig(R"({"ok":true,"added":2})");
    rig.run<TrackOut>({"track", "12", "us", "mood", "mood music"});
    // The phrases come from the command's arguments; the reply carries only a count.
    EXPECT_EQ(rig.heard.changes,
              (std::vector<DataChange>{{"12", "us", DataChange::Kind::keywords, {"mood", "mood music"}, {}}}));
    // Listeners hear of the change first, so by the time the writer's handler runs they have
    // already been told.
    EXPECT_EQ(rig.heard.order, (std::vector<std::string>{"signal", "reply"}));
}

TEST(DataChanges, ARefusedWriteAndAReadAreNotHeard) {
    struct Case {
        const char* name;
        std::string reply;
        Engine::Command args;
    };
    const Case cases[] = {
        {"a refused track", R"({"ok":false,"error":"database is locked"})", {"track", "12", "us", "mood"}},
        {"a read", R"({"ok":true})", {"countries", "12"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig(c.reply);
        rig.run<KWOk>(c.args);
        EXPECT_TRUE(rig.heard.changes.empty());
        // One entry means the command did finish, by reply or by failure, and that no signal was
        // logged beside it. Without this check an empty list of changes could also mean that
        // nothing ran.
        EXPECT_EQ(rig.heard.order.size(), 1u);
    }
}

TEST(DataChanges, AMarkFromAnotherThreadIsHeardOnTheObjectsThread) {
    FeedTest::app();
    DataChanges changes;
    QThread* heardOn = nullptr;
    std::vector<DataChange> heard;
    // The `changes` object is also the receiver, so the handler belongs to the thread that object
    // lives in, which is this test's thread and not the writer's.
    QObject::connect(&changes, &DataChanges::changed, &changes, [&](const DataChange& change) {
        heardOn = QThread::currentThread();
        heard.push_back(change);
    });
    std::thread writer([&changes] { changes.mark(DataChange{"7", std::nullopt}); });
    // After the join `mark` has returned, yet this thread has not turned its event loop since. A
    // handler called directly from `mark` would already have filled `heard`, so an empty list
    // shows that the signal was put off.
    writer.join();
    EXPECT_TRUE(heard.empty()) << "heard on a later turn of the loop, never inside mark";
    ASSERT_TRUE(FeedTest::waitUntil([&] { return !heard.empty(); }));
    EXPECT_EQ(heard, (std::vector<DataChange>{{"7", std::nullopt}}));
    // Rules out that the handler ran on the writer's thread, which the contents of `heard` alone
    // would not show.
    EXPECT_EQ(heardOn, changes.thread());
}

}  // namespace
