#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/RootModel.h"
#include "app/ShellPrefs.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedTestSupport.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/UserMessage.h"

namespace {

using namespace std::chrono_literals;
using Counts = std::map<std::string, std::int64_t>;

// Three added apps; the third has no name and is listed under its id.
const char* kThreeApps =
    R"({"ok":true,"apps":[{"id":"1","name":"Lumen: Sleep better","cc":"us"},{"id":"2","name":"Tide"},{"id":"3"}]})";
const char* kNoApps = R"({"ok":true,"apps":[]})";

// Builds an engine reply whose apps have an id and no name. {"1", "2"} gives
// {"ok":true,"apps":[{"id":"1"},{"id":"2"}]}, and an empty list gives an empty apps array. The ids
// go into the JSON unescaped, so they must not hold quotes or backslashes.
std::string appsReply(const std::vector<std::string>& ids) {
    std::string out = R"({"ok":true,"apps":[)";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + (R"({"id":")" + ids[i] + R"("})");
    return out + "]}";
}

// Keeps the order of the rows, so a comparison with the result checks the list's order as well as
// its members.
std::vector<std::string> ids(const std::vector<AppRow>& rows) {
    std::vector<std::string> out;
    for (const AppRow& row : rows) out.push_back(row.id);
    return out;
}

class RootModelTest : public ::testing::Test {
protected:
    // The replies registered here are defaults: a test replaces one by calling engine.answer again
    // before the request is made. The runner must exist before make(), which hands its raw pointer
    // to the model.
    void SetUp() override {
        AppTest::app();
        runner_ = std::make_unique<FeedRunner>(engine.call(), nullptr, ring_);
        engine.answer("added-apps", kThreeApps);
        engine.answer("remove-app", R"({"ok":true})");
    }
    // The order matters. Held engine calls are let go first so that none stays blocked, then the
    // model goes, because it was given a raw pointer to the runner, and the runner goes last.
    void TearDown() override {
        engine.releaseAll();
        model.reset();
        runner_.reset();
    }

    // Replaces the current model with a new one wired to the fixture's recorders. A reference
    // returned by an earlier call dangles afterwards, because the assignment destroys the old
    // model. The flags holdPaint and startRead are read here, so they must be set before the call,
    // while headless, catchupAllowed and countBy are looked up when their hook runs.
    RootModel& make(std::vector<std::string> arguments = {}) {
        RootModel::Deps deps;
        deps.feeds = runner_.get();
        deps.arguments = std::move(arguments);
        deps.database = dir_ / "keywords.sqlite";
        deps.headless = [this] { return headless; };
        deps.checkMove = [this] { ++moves; };
        deps.catchupAllowed = [this] { return catchupAllowed; };
        // Notes whether the first load had ended at the moment the catch-up began. Checking the
        // flag after launch would prove nothing about the order, as it is true by then in either
        // case.
        deps.startCatchup = [this] {
            catchupLoaded = model->state().loaded;
            ++catchups;
        };
        deps.openSignIn = [this] { ++signIns; };
        deps.registerRows = [this](const std::vector<AppRow>& rows) { registered.push_back(rows); };
        deps.console = &console;
        deps.ui = &ui;
        // Turns the inputs into visible output: the connected value comes back as signedIn, and
        // syncing selects the level stale instead of off. A test can thus tell from the model's
        // popStatus what the model passed in.
        deps.readStatus = [this](std::optional<bool> connected, bool syncing, std::chrono::system_clock::time_point) {
            ++statusReads;
            PopularityStatus status;
            status.signedIn = connected;
            status.level = syncing ? PopularityStatus::Level::stale : PopularityStatus::Level::off;
            return status;
        };
        // Runs on worker threads, possibly several at once. The index n is read and the request
        // stored under one lock, so countRequests[n] is the request that countBy(n) answers.
        deps.topTen = [this](const std::vector<std::string>& apps, const std::map<std::string, std::string>& cc,
                             const std::filesystem::path&) {
            std::size_t n;
            {
                std::lock_guard guard(countLock_);
                n = countRequests.size();
                countRequests.push_back({apps, cc});
            }
            // Called with countLock_ released: countBy may block for a long time or take the same
            // lock to look at its request, and a second lock on this mutex by the same thread
            // would deadlock.
            return countBy ? countBy(n) : topTenAnswer;
        };
        // Queues the work with its delay instead of starting a timer, so a test can check the
        // delay and decide when the work runs, through runDelayed().
        deps.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            delayed.push_back({delay, std::move(work)});
        };
        // Without holdPaint the hook stays empty, and a launch then runs through to its counts
        // with no paint to wait for.
        if (holdPaint) deps.afterFirstPaint = [this](std::function<void()> work) { afterPaint.push_back(std::move(work)); };
        // Hands the read over and leaves the fixture's copy empty, so a second make() in the same
        // test does not get a read that belongs to the first model.
        deps.startRead = std::exchange(startRead, std::nullopt);
        model = std::make_unique<RootModel>(std::move(deps));
        return *model;
    }

    // Launches and waits until the whole start-up sequence has run.
    void launch() {
        bool done = false;
        // The callback comes after the counts are in, so with holdPaint set it cannot arrive until
        // the test runs the work in afterPaint. Tests that hold the paint therefore call
        // model->launch themselves.
        model->launch([&] { done = true; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    }
    // Waits until the feed requests and counts that are under way have been handled.
    void settle() {
        // Works by starting one more load of the apps and waiting for its callback. That adds an
        // added-apps call to the engine's record, so a test that counts those calls must allow for
        // it.
        bool done = false;
        model->loadApps([&] { done = true; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    }
    void runDelayed() {
        // The queue is moved out before the jobs run. A job may queue more work, and growing the
        // vector under the loop would invalidate its iterators; such new work waits for the next
        // runDelayed(). The clear() brings the moved-from vector to a known empty state.
        auto work = std::move(delayed);
        delayed.clear();
        for (auto& [delay, job] : work) job();
    }
    std::size_t countCalls() {
        std::lock_guard guard(countLock_);
        return countRequests.size();
    }
    // The count requests so far; the counts run on worker threads.
    struct CountRequest;
    std::vector<CountRequest> counted();

    AppTest::PrivatePreferences prefs;
    AppTest::FakeEngine engine;
    AppTest::FakeUi ui;
    AppTest::FakeConsole console;
    bool headless = false;
    bool catchupAllowed = true;
    // Numbers of hook calls since the fixture was built. They carry over when a test makes a
    // second model, so tables of cases set them back to 0 or compare with an earlier value.
    int moves = 0, catchups = 0, signIns = 0, statusReads = 0;
    bool catchupLoaded = false;
    // One entry for each registerRows call, so its size tells how often the rows were registered.
    std::vector<std::vector<AppRow>> registered;
    // The reply to counts while countBy is empty. A test changes it before the write that should
    // bring the new numbers in.
    Counts topTenAnswer{{"1", 4}, {"2", 0}, {"3", 7}};
    std::function<Counts(std::size_t n)> countBy;  // set: answers the n-th count instead
    // What one count was asked for: the app ids in list order and the country chosen for each app
    // id. An app with no stored country has no entry in cc.
    struct CountRequest {
        std::vector<std::string> apps;
        std::map<std::string, std::string> cc;
    };
    // Guarded by countLock_. Use countCalls() or counted() to read it from a test, since a worker
    // may be appending at that moment.
    std::vector<CountRequest> countRequests;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
    bool holdPaint = false;  // set: work for after the first paint waits in afterPaint
    std::optional<RootModel::BoardRead> startRead;  // handed to the next model made
    std::vector<std::function<void()>> afterPaint;
    // Tests reset it at the end of a case when preferences or recorders local to the case are
    // about to go out of scope.
    std::unique_ptr<RootModel> model;
    // The runner every board of the window writes through.
    FeedRunner& runner() { return *runner_; }

    std::mutex countLock_;

private:
    TestKit::TempDir dir_;
    FeedErrors ring_;
    // Built from ring_ and therefore declared after it: members are destroyed in reverse order, so
    // the runner is gone before the ring it was given.
    std::unique_ptr<FeedRunner> runner_;
};

// Returns a copy taken under the lock, so the caller can go through the requests while workers add
// new ones. A chain such as counted().back().apps is fine within one expression, because the
// temporary lives until that expression ends.
std::vector<RootModelTest::CountRequest> RootModelTest::counted() {
    std::lock_guard guard(countLock_);
    return countRequests;
}

// Looks at the model between construction and launch. With nothing loaded the detail shows the
// loading branch and the sidebar is busy, although the app list is empty and a start screen might
// be expected.
TEST_F(RootModelTest, StartsWithThePartsInitialState) {
    RootModel& m = make();
    const RootModel::State& s = m.state();
    EXPECT_TRUE(s.apps.empty());
    EXPECT_EQ(s.appID, std::nullopt);
    EXPECT_EQ(s.section, Section::keywords);
    EXPECT_EQ(s.cc, "us");
    EXPECT_EQ(s.reload, 0);
    EXPECT_FALSE(s.loaded);
    EXPECT_EQ(s.detailWidth, 1040);
    EXPECT_EQ(s.popStatus.level, PopularityStatus::Level::off);
    EXPECT_FALSE(m.bridge().attached());
    EXPECT_EQ(m.detail(), DetailBranch::loading);
    EXPECT_TRUE(m.sidebarBusy());
    EXPECT_EQ(m.windowTitle(), "Ostralyn");
}

// Checks the order of preference at restore. App: shell.app, shell.lastApp, onboarding.app, then
// the first listed, skipping ids that are not in the list. Country: when a shell key gave the app,
// its entry in the per-app map, then shell.cc, then shell.lastCountry; otherwise onboarding.cc;
// "us" is the last resort. Section: a valid --section, then shell.section, then shell.lastSection,
// then keywords.
TEST_F(RootModelTest, RestoreChoosesAppCountryAndSectionFromStoredKeysAndSwitches) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::vector<std::string> arguments;
        const char* apps;
        std::optional<std::string> appID;
        std::string cc;
        Section section;
    };
    // Worked example: with shell.app "2", shell.cc "de", shell.lastCountry "fr" and the map
    // {"2":"jp"}, the result is app 2 in "jp". Without the map it would be "de", and without
    // shell.cc as well, "fr". Titles are matched exactly, so "Listing" selects Section::aso while
    // "listing" is ignored.
    const Case cases[] = {
        {"nothing stored: the first app", {}, {}, kThreeApps, "1", "us", Section::keywords},
        {"the window's app", {{"shell.app", "2"}, {"shell.lastApp", "3"}}, {}, kThreeApps, "2", "us", Section::keywords},
        {"Today is never restored", {{"shell.app", "today"}, {"shell.lastApp", "3"}}, {}, kThreeApps, "3", "us",
         Section::keywords},
        {"Today in both keys", {{"shell.app", "today"}, {"shell.lastApp", "today"}}, {}, kThreeApps, "1", "us",
         Section::keywords},
        {"a removed app: the last app", {{"shell.app", "9"}, {"shell.lastApp", "2"}}, {}, kThreeApps, "2", "us",
         Section::keywords},
        {"then the onboarding app", {{"shell.app", "9"}, {"shell.lastApp", "8"}, {"onboarding.app", "3"}}, {},
         kThreeApps, "3", "us", Section::keywords},
        {"an unknown onboarding app: the first", {{"onboarding.app", "8"}}, {}, kThreeApps, "1", "us",
         Section::keywords},
        {"the window's country", {{"shell.app", "2"}, {"shell.cc", "de"}, {"shell.lastCountry", "fr"}}, {},
         kThreeApps, "2", "de", Section::keywords},
        {"the last country", {{"shell.app", "2"}, {"shell.lastCountry", "fr"}}, {}, kThreeApps, "2", "fr",
         Section::keywords},
        {"the app's own country wins",
         {{"shell.app", "2"}, {"shell.cc", "de"}, {"shell.lastCountry", "fr"}, {"shell.lastCountryByApp", R"({"2":"jp"})"}},
         {}, kThreeApps, "2", "jp", Section::keywords},
        {"an empty country map", {{"shell.app", "2"}, {"shell.cc", "de"}, {"shell.lastCountryByApp", "{}"}}, {},
         kThreeApps, "2", "de", Section::keywords},
        {"without a pick the onboarding country, not the window's",
         {{"onboarding.cc", "gb"}, {"shell.cc", "de"}, {"onboarding.app", "3"}}, {}, kThreeApps, "3", "gb",
         Section::keywords},
        {"without a pick nor onboarding country the window's country is unused", {{"shell.cc", "de"}}, {},
         kThreeApps, "1", "us", Section::keywords},
        {"the window's section", {{"shell.section", "Listing"}, {"shell.lastSection", "Reviews"}}, {}, kThreeApps,
         "1", "us", Section::aso},
        {"the last section", {{"shell.lastSection", "Reviews"}}, {}, kThreeApps, "1", "us", Section::reviews},
        {"an unknown window section restores none", {{"shell.section", "Bogus"}, {"shell.lastSection", "Reviews"}},
         {}, kThreeApps, "1", "us", Section::keywords},
        {"--section Listing wins", {{"shell.section", "Reviews"}}, {"ostralyn", "--section", "Listing"}, kThreeApps,
         "1", "us", Section::aso},
        {"--section in lower case is ignored", {{"shell.section", "Reviews"}}, {"ostralyn", "--section", "listing"},
         kThreeApps, "1", "us", Section::reviews},
        {"--section without a value", {{"shell.section", "Reviews"}}, {"ostralyn", "--section"}, kThreeApps, "1", "us",
         Section::reviews},
        {"the first --section counts", {}, {"ostralyn", "--section", "PPO", "--section", "CPP"}, kThreeApps, "1", "us",
         Section::ppo},
        {"--section with no apps", {{"shell.app", "2"}}, {"ostralyn", "--section", "Listing"}, kNoApps, std::nullopt,
         "us", Section::keywords},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives the case preferences of its own. Launching stores the restored app, which would
        // otherwise be the starting point of the next case.
        AppTest::PrivatePreferences own;
        for (const auto& [key, value] : c.stored) ShellPrefs::write(key, value);
        engine.answer("added-apps", c.apps);
        RootModel& m = make(c.arguments);
        launch();
        EXPECT_EQ(m.state().appID, c.appID);
        EXPECT_EQ(m.state().cc, c.cc);
        EXPECT_EQ(m.state().section, c.section);
        // The restored choice is kept for the next launch.
        if (c.appID) {
            EXPECT_EQ(ShellPrefs::read("shell.app"), *c.appID);
            EXPECT_EQ(ShellPrefs::read("shell.lastApp"), *c.appID);
        }
        // Ends the model while the case's preferences still exist; they go at the end of this loop
        // pass.
        model.reset();
    }
}

// Follows one plain launch from end to end with the default replies: apps loaded, catch-up
// started, rows registered, ids passed to the console, status read and counts stored, with the app
// list requested a single time.
TEST_F(RootModelTest, LaunchLoadsAppsStartsCatchupAndCountsInOrder) {
    RootModel& m = make();
    launch();
    const RootModel::State& s = m.state();
    EXPECT_TRUE(s.loaded);
    EXPECT_EQ(catchups, 1);
    EXPECT_TRUE(catchupLoaded) << "the catch-up starts after the first load";
    ASSERT_EQ(s.apps.size(), 3u);
    EXPECT_EQ(s.apps[0], (AppRow{"1", "added", "Lumen: Sleep better", std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    EXPECT_EQ(s.apps[2].name, "3") << "an app without a name shows its id";
    // The label is the part of the name before the colon: "Lumen: Sleep better" becomes "Lumen".
    // The window title, the menus and the removal question use this short form.
    EXPECT_EQ(s.apps[0].label(), "Lumen");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], s.apps);
    EXPECT_EQ(console.candidateLists, (std::vector<std::vector<std::string>>{{"1", "2", "3"}}));
    EXPECT_EQ(s.counts, topTenAnswer);
    ASSERT_FALSE(counted().empty());
    EXPECT_EQ(counted().back().apps, (std::vector<std::string>{"1", "2", "3"}));
    // Restoring app 1 in "us" already recorded that pair, so it is in the map sent with the count.
    // Apps 2 and 3 have no country of their own yet and are left out.
    EXPECT_EQ(counted().back().cc, (std::map<std::string, std::string>{{"1", "us"}}));
    EXPECT_EQ(m.detail(), DetailBranch::app);
    EXPECT_EQ(m.windowTitle(), "Lumen");
    EXPECT_EQ(statusReads, 1);
    EXPECT_FALSE(s.adding);
    EXPECT_EQ(signIns, 0);
    EXPECT_EQ(engine.calls("added-apps").size(), 1u);
}

TEST_F(RootModelTest, TheTopTenCountsWaitForTheWindowsFirstPaint) {
    // Must be set before make(), which decides there whether the model gets the hook that holds
    // the work back.
    holdPaint = true;
    RootModel& m = make();
    bool done = false;
    m.launch([&] { done = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().loaded; }));
    EXPECT_EQ(m.detail(), DetailBranch::app) << "the restored app is shown before the paint";
    // Once the restored board's read has ended, the counts wait for the paint.
    ASSERT_TRUE(AppTest::waitUntil([&] { return afterPaint.size() == 1; }));
    (void)AppTest::waitUntil([] { return false; }, std::chrono::milliseconds(50));
    // The short wait above gives a count that ignored the paint time to show up. Without it this
    // check could pass merely because a worker had not started yet.
    EXPECT_EQ(countCalls(), 0u);
    EXPECT_FALSE(done) << "the start is over once the counts are in";

    // Moved out before running, since a job may add to afterPaint while the loop goes through it.
    auto work = std::move(afterPaint);
    for (auto& job : work) job();
    ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    EXPECT_EQ(countCalls(), 1u);
    EXPECT_EQ(m.state().counts, topTenAnswer);
}

TEST_F(RootModelTest, TheRestoredBoardsReadHasBegunWhenTheWindowFirstSeesItsApp) {
    holdPaint = true;
    engine.answer("list", R"({"ok":true,"terms":[{"term":"sleep sounds"},{"term":"white noise"}]})");
    RootModel& m = make();
    // What the window does on a change: make the shown app's board, which takes the read begun for it.
    std::optional<QFuture<KWList>> read;
    int changesWithTheApp = 0;
    // Connected before launch so that the very first change is seen. Changes without a current app
    // are passed over, and the read is taken on the first one that has an app. If the model
    // announced the app before beginning its read, the optional would stay empty and the check
    // below would fail.
    QObject::connect(&m, &RootModel::changed, [&] {
        if (!m.current()) return;
        if (++changesWithTheApp == 1) read = m.takeBoardRead(m.current()->id, m.state().cc);
    });
    m.launch();
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().loaded && changesWithTheApp > 0; }));
    EXPECT_EQ(countCalls(), 0u) << "still before the first paint";
    ASSERT_TRUE(read.has_value()) << "the board was made before its read began";
    read->waitForFinished();
    // A future that was cancelled can finish without a result, and result() needs one, so this
    // check stops the test first.
    ASSERT_EQ(read->resultCount(), 1);
    EXPECT_EQ(read->result().terms->size(), 2u);
    // A single list command shows that the board took over the running read and that no second one
    // was made for it.
    EXPECT_EQ(engine.calls("list"), (std::vector<Engine::Command>{{"list", "1", "us"}}));
}

// Each case restores app 1 in "us", then asks for a board that may differ in app or country, or
// comes after a reload. The read is handed out only on an exact match with nothing changed in
// between.
TEST_F(RootModelTest, TheRestoredBoardsReadIsTakenOnceAndOnlyByItsOwnBoard) {
    holdPaint = true;
    engine.answer("list", R"({"ok":true,"terms":[{"term":"sleep sounds"},{"term":"white noise"}]})");
    struct Case {
        const char* name;
        std::string section;  // the stored one
        bool reloaded;        // a data change before the board is made
        std::string app, cc;  // the board made
        bool taken;
    };
    const Case cases[] = {
        {"its own board", "Keywords", false, "1", "us", true},
        {"another app's board", "Keywords", false, "2", "us", false},
        {"another country's board", "Keywords", false, "1", "de", false},
        {"after a data change", "Keywords", true, "1", "us", false},
        {"another section restored", "Watch", false, "1", "us", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellPrefs::write("shell.section", c.section);
        RootModel& m = make();
        m.launch();
        ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().loaded; }));
        // A reload means the data may be newer than what the running read returns, so the read
        // must no longer be offered even to the board it was begun for.
        if (c.reloaded) m.actions().reload();
        std::optional<QFuture<KWList>> read = m.takeBoardRead(c.app, c.cc);
        ASSERT_EQ(read.has_value(), c.taken);
        if (read) {
            read->waitForFinished();
            ASSERT_EQ(read->resultCount(), 1);
            EXPECT_EQ(read->result().terms->size(), 2u);
        }
        // Asks for the exact match a second time. In the cases that did not match, this shows that
        // the read was dropped at the first request and not kept for a later board, which could
        // get outdated rows.
        EXPECT_FALSE(m.takeBoardRead("1", "us")) << "a read is taken or dropped by the first board made";
        // Lets the requests under way finish before the next case replaces the model.
        settle();
    }
}

// Covers a read begun from the stored keys before a model exists. The app list is held back, so a
// list command seen while loaded is still false proves that the two run side by side and not one
// after the other.
TEST_F(RootModelTest, TheBoardReadBegunBeforeTheWindowRunsBesideTheAppsLoad) {
    ShellPrefs::write("shell.app", "2");
    ShellPrefs::write("shell.section", "Keywords");
    engine.answer("list", R"({"ok":true,"terms":[{"term":"sleep sounds"}]})");
    engine.hold("added-apps");
    startRead = RootModel::beginStartRead(runner(), {"ostralyn"});
    ASSERT_TRUE(startRead);
    EXPECT_EQ(startRead->app, "2");
    EXPECT_EQ(startRead->cc, "us");
    RootModel& m = make();
    bool done = false;
    m.launch([&] { done = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return !engine.calls("list").empty(); }));
    EXPECT_FALSE(m.state().loaded) << "the apps are still loading";
    // Index 0 is the first held added-apps call, here the one made by launch. The restore can go
    // on from this point and finds app 2 in the list.
    engine.release("added-apps", 0);
    ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    std::optional<QFuture<KWList>> read = m.takeBoardRead("2", "us");
    ASSERT_TRUE(read);
    read->waitForFinished();
    ASSERT_EQ(read->resultCount(), 1);
    EXPECT_EQ(read->result().terms->size(), 1u);
    EXPECT_EQ(engine.calls("list"), (std::vector<Engine::Command>{{"list", "2", "us"}})) << "the board is read once";
}

// Compares the board guessed before the window with the board really restored. The guess uses
// stored keys and switches without the app list, so it can name an app that was removed: with
// shell.app "9" it reads 9 in "us", the restore then picks 2, and the read for 9 must be stopped.
TEST_F(RootModelTest, TheStartsReadServesTheRestoredBoardOrIsStopped) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"sleep sounds"}]})");
    using Board = std::optional<std::pair<std::string, std::string>>;  // app and country
    struct Case {
        const char* name;
        std::map<std::string, std::string> stored;
        std::vector<std::string> arguments;
        Board begun;     // the read begun before the window
        Board restored;  // the keywords board the restore shows
    };
    // No read is begun when no app is stored or the section is not keywords. In the case with
    // nothing stored the restore still shows app 1, and the model begins that board's read itself
    // after the list has loaded.
    const Case cases[] = {
        {"the stored board", {{"shell.app", "2"}, {"shell.cc", "de"}}, {}, {{"2", "de"}}, {{"2", "de"}}},
        {"the app's own country", {{"shell.app", "2"}, {"shell.cc", "de"}, {"shell.lastCountryByApp", R"({"2":"jp"})"}},
         {}, {{"2", "jp"}}, {{"2", "jp"}}},
        {"the last app and country", {{"shell.app", "today"}, {"shell.lastApp", "3"}, {"shell.lastCountry", "fr"}}, {},
         {{"3", "fr"}}, {{"3", "fr"}}},
        {"a removed app", {{"shell.app", "9"}, {"shell.lastApp", "2"}}, {}, {{"9", "us"}}, {{"2", "us"}}},
        {"nothing stored", {}, {}, std::nullopt, {{"1", "us"}}},
        {"another section", {{"shell.app", "2"}, {"shell.section", "Watch"}}, {}, std::nullopt, std::nullopt},
        {"--section Keywords over it", {{"shell.app", "2"}, {"shell.section", "Watch"}},
         {"ostralyn", "--section", "Keywords"}, {{"2", "us"}}, {{"2", "us"}}},
        {"--section Watch", {{"shell.app", "2"}}, {"ostralyn", "--section", "Watch"}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTest::PrivatePreferences own;
        for (const auto& [key, value] : c.stored) ShellPrefs::write(key, value);
        // The engine's record grows over all cases, so the number of list calls so far marks where
        // this case starts.
        const std::size_t before = engine.calls("list").size();
        startRead = RootModel::beginStartRead(runner(), c.arguments);
        ASSERT_EQ(startRead.has_value(), c.begun.has_value());
        // A copied stop_source shares its stop state, so this one still reports a stop after the
        // read has moved into the model. With no read begun it stays the fresh source made here,
        // which nobody stops, and that fits dropped being false.
        std::stop_source stop;
        if (startRead) {
            EXPECT_EQ(std::make_pair(startRead->app, startRead->cc), *c.begun);
            stop = startRead->stop;
        }
        RootModel& m = make(c.arguments);
        launch();
        ASSERT_EQ(m.state().section == Section::keywords, c.restored.has_value());
        if (c.restored) {
            EXPECT_EQ(std::make_pair(*m.state().appID, m.state().cc), *c.restored);
            EXPECT_TRUE(m.takeBoardRead(c.restored->first, c.restored->second)) << "the board takes a read begun for it";
        }
        // True when a read was begun and the restore ended on another board or on none. Equal
        // pairs mean that the board took the read, which must then run to its end.
        const bool dropped = c.begun && c.begun != c.restored;
        EXPECT_EQ(stop.stop_requested(), dropped) << "a read nobody takes is stopped";
        // Each board is read once; a stopped read may not have reached the engine.
        std::vector<Engine::Command> made = engine.calls("list");
        made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(before));
        // In the removed-app case the record may hold list 9 us beside list 2 us, depending on how
        // soon the stop took effect. Removing the first makes the comparison independent of that
        // timing.
        if (dropped) std::erase(made, Engine::Command{"list", c.begun->first, c.begun->second});
        std::vector<Engine::Command> expected;
        if (c.restored) expected.push_back({"list", c.restored->first, c.restored->second});
        EXPECT_EQ(made, expected);
        model.reset();
    }
}

TEST_F(RootModelTest, LaunchSwitchesOpenTheSignInWindowAndTheAddAppSheet) {
    struct Case {
        std::vector<std::string> arguments;
        int signIns;
        bool adding;
    };
    const Case cases[] = {
        {{"ostralyn"}, 0, false},
        {{"ostralyn", "--sign-in"}, 1, false},
        {{"ostralyn", "--add-app"}, 0, true},
        {{"ostralyn", "--sign-in", "--add-app"}, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.size());
        // The counter belongs to the fixture, so the sign-in of an earlier case would be counted
        // again without this.
        signIns = 0;
        RootModel& m = make(c.arguments);
        launch();
        EXPECT_EQ(signIns, c.signIns);
        EXPECT_EQ(m.state().adding, c.adding);
        model.reset();
    }
}

// Passes requests to a model that is already running, as a second start of the program does. App 2
// is chosen first so that the first hand-over can show that a section request leaves the selected
// app alone.
TEST_F(RootModelTest, ALaterStartsRequestReachesTheRunningWindow) {
    RootModel& m = make({"ostralyn"});
    launch();
    m.selectApp(std::string("2"));
    auto handed = [](std::optional<std::string> section, bool signIn = false, bool addApp = false,
                     std::optional<std::string> link = std::nullopt) {
        LaunchRequest request;
        request.section = std::move(section);
        request.signIn = signIn;
        request.addApp = addApp;
        request.addLink = std::move(link);
        return request;
    };

    m.handOver(handed("Ratings"));
    EXPECT_EQ(m.state().appID, "2");
    EXPECT_EQ(m.state().section, Section::ratings);
    // A title that is no section changes nothing, as on the command line.
    m.handOver(handed("ratings"));
    EXPECT_EQ(m.state().section, Section::ratings);
    // From Today the section opens on the first app, as the Go menu does.
    m.selectApp(std::string("today"));
    m.handOver(handed("Watch"));
    EXPECT_EQ(m.state().appID, "1");
    EXPECT_EQ(m.state().section, Section::watch);
    EXPECT_EQ(ShellPrefs::read("shell.section"), "Watch");

    EXPECT_EQ(signIns, 0);
    m.handOver(handed(std::nullopt, true));
    EXPECT_EQ(signIns, 1);
    EXPECT_FALSE(m.state().adding);
    m.handOver(handed(std::nullopt, false, true, "https://apps.apple.com/us/app/tide/id2"));
    EXPECT_TRUE(m.state().adding);
    EXPECT_EQ(m.state().addLink, "https://apps.apple.com/us/app/tide/id2");
}

// The request comes while the app list is still held, before the restore has run. The model has to
// keep the section until then: the result is the stored app 2 with Reviews, not the stored Watch.
TEST_F(RootModelTest, ASectionHandedOverBeforeTheFirstLoadWinsOverTheStoredOne) {
    ShellPrefs::write("shell.lastApp", "2");
    ShellPrefs::write("shell.lastSection", "Watch");
    engine.hold("added-apps");
    RootModel& m = make({"ostralyn"});
    bool done = false;
    m.launch([&] { done = true; });
    // Waits until the request has reached the engine, so that there is a held call for release()
    // to let go.
    ASSERT_TRUE(AppTest::waitUntil([&] { return engine.calls("added-apps").size() == 1; }));
    LaunchRequest request;
    request.section = "Reviews";
    m.handOver(request);
    engine.release("added-apps", 0);
    ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    EXPECT_EQ(m.state().appID, "2");
    EXPECT_EQ(m.state().section, Section::reviews);
}

// With an empty list the section stays as it was. This differs from goSection, which changes the
// section even when there is no app.
TEST_F(RootModelTest, ASectionHandedOverWithNoAppsChangesNothing) {
    engine.answer("added-apps", kNoApps);
    RootModel& m = make({"ostralyn"});
    launch();
    LaunchRequest request;
    request.section = "Ratings";
    m.handOver(request);
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_EQ(m.state().section, Section::keywords);
}

// The catch-up and the counts may start only when the restored board's read has ended, whether
// with rows or with an error. If a failure did not count as an end, a broken database would keep
// the start from finishing. With Watch restored there is no such read to wait for.
TEST_F(RootModelTest, TheCatchupAndTheCountsWaitForTheRestoredBoardsRead) {
    struct Case {
        const char* name;
        const char* section;  // the stored one
        const char* list;     // the board's reply; null: no board read
    };
    const Case cases[] = {
        {"the board's rows", "Keywords", R"({"ok":true,"terms":[{"term":"sleep sounds"}]})"},
        {"the board's failure", "Keywords", R"({"ok":false,"error":"OperationalError: disk I/O error"})"},
        {"no keywords board", "Watch", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTest::PrivatePreferences own;
        ShellPrefs::write("shell.section", c.section);
        if (c.list) engine.answer("list", c.list);
        engine.hold("list");
        catchups = 0;
        // Taken before launch because the recorded counts and engine calls of earlier cases are
        // still there; the checks below look at the difference.
        const std::size_t counts = countCalls(), reads = engine.calls("list").size();
        RootModel& m = make();
        bool done = false;
        m.launch([&] { done = true; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().loaded; }));
        if (c.list) {
            ASSERT_TRUE(AppTest::waitUntil([&] { return engine.calls("list").size() == reads + 1; }));
            (void)AppTest::waitUntil([] { return false; }, std::chrono::milliseconds(50));
            EXPECT_EQ(catchups, 0);
            EXPECT_EQ(countCalls(), counts);
            engine.releaseAll();
        }
        ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
        EXPECT_EQ(catchups, 1);
        EXPECT_EQ(countCalls(), counts + 1);
        // Also lifts the hold in the Watch case, which skipped the release above.
        engine.releaseAll();
        model.reset();
    }
}

// ShellLaunch::ran() holds for the whole process, so the value from before the launch is the one
// to compare with. A headless launch must leave it unchanged, or a later normal launch would not
// show its prompt.
TEST_F(RootModelTest, NoCatchupWhereItIsNotAllowedAndNoMovePromptWhenHeadless) {
    catchupAllowed = false;
    headless = true;
    const bool ranBefore = ShellLaunch::ran();  // other tests in this process may have launched
    make();
    launch();
    EXPECT_EQ(catchups, 0);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(ShellLaunch::ran(), ranBefore);
}

TEST_F(RootModelTest, TheMovePromptRunsOncePerProcess) {
    const bool ranBefore = ShellLaunch::ran();  // other tests in this process may have launched
    make();
    launch();
    make();
    launch();
    // The prompt is expected once for two launches, or not at all if another test in this process
    // has already used it up. Both outcomes are right, depending on which tests ran before.
    EXPECT_EQ(moves, ranBefore ? 0 : 1);
    EXPECT_TRUE(ShellLaunch::ran());
}

TEST_F(RootModelTest, NoAppsShowTheStartScreenAndLeaveCountsAlone) {
    engine.answer("added-apps", kNoApps);
    RootModel& m = make();
    launch();
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_TRUE(m.state().counts.empty());
    // An empty app list gives nothing to count, so the counter is not called, rather than called
    // with an empty list.
    EXPECT_EQ(countCalls(), 0u);
    EXPECT_EQ(m.detail(), DetailBranch::start);
    EXPECT_FALSE(m.sidebarBusy());
}

// An error does not throw away what is known: the three apps stay and the shown app keeps the
// detail area. The error box appears once no app is selected, and the next successful load clears
// the error.
TEST_F(RootModelTest, AFailedLoadKeepsTheAppsShowsTheErrorAndNotesIt) {
    RootModel& m = make();
    launch();
    engine.answer("added-apps", R"({"ok":false,"error":"database is locked"})");
    settle();
    EXPECT_EQ(m.state().apps.size(), 3u);
    EXPECT_EQ(m.state().error, UserMessage::plain(std::string("database is locked")));
    auto lines = ShellErrors::recent();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("apps: database is locked"), std::string::npos) << lines.back();
    EXPECT_EQ(m.detail(), DetailBranch::app) << "a known app stays over the error";

    m.selectApp(std::nullopt);
    EXPECT_EQ(m.detail(), DetailBranch::error);
    engine.answer("added-apps", kThreeApps);
    bool done = false;
    m.loadApps([&] { done = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    EXPECT_EQ(m.state().error, std::nullopt);
}

TEST_F(RootModelTest, AFailedFirstLoadStillEndsLoadingWithTheErrorBox) {
    engine.answer("added-apps", R"({"ok":false,"error":"database is locked"})");
    RootModel& m = make();
    launch();
    // A failed load counts as loaded too. Otherwise the detail would stay on its loading branch
    // and the sidebar would remain busy, with the error out of sight.
    EXPECT_TRUE(m.state().loaded);
    EXPECT_EQ(m.detail(), DetailBranch::error);
    EXPECT_FALSE(m.sidebarBusy());
}

// Two loads overlap and their replies are released in reverse. The second brings apps 1 and 2; the
// first, arriving later with app 1 alone, must not replace them. Its callback still runs, so a
// caller waiting for a dropped load is not left hanging.
TEST_F(RootModelTest, AnOlderAppListArrivingLateIsDropped) {
    RootModel& m = make();
    engine.answerInTurn("added-apps", {appsReply({"1"}), appsReply({"1", "2"})});
    engine.hold("added-apps");
    bool first = false, second = false;
    // The second request leaves only once the first has reached the engine, so the calls keep their order.
    m.loadApps([&] { first = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return engine.calls("added-apps").size() == 1; }));
    m.loadApps([&] { second = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return engine.calls("added-apps").size() == 2; }));
    engine.release("added-apps", 1);
    ASSERT_TRUE(AppTest::waitUntil([&] { return second; }));
    EXPECT_EQ(ids(m.state().apps), (std::vector<std::string>{"1", "2"}));
    engine.release("added-apps", 0);
    ASSERT_TRUE(AppTest::waitUntil([&] { return first; }));
    EXPECT_EQ(ids(m.state().apps), (std::vector<std::string>{"1", "2"}));
}

TEST_F(RootModelTest, OlderTopTenCountsArrivingLateAreDropped) {
    RootModel& m = make();
    launch();
    // A count whose country map carries the marker entry waits until the
    // test opens the door; every other count answers at once.
    struct Door {
        std::mutex lock;
        std::condition_variable opened;
        bool open = false;
        void letGo() {
            std::lock_guard guard(lock);
            open = true;
            opened.notify_all();
        }
        ~Door() { letGo(); }
    };
    // Shared because countBy keeps a copy: it is a fixture member and outlives this test body, so
    // a door on the stack would be gone while the function still refers to it.
    auto door = std::make_shared<Door>();
    // Finds the older count by its country map and not by n. Both counts run on worker threads and
    // may arrive in either order, so n does not tell which one was requested first.
    countBy = [door, this](std::size_t n) {
        bool marked;
        {
            std::lock_guard guard(countLock_);
            marked = countRequests[n].cc.count("marker") > 0;
        }
        if (!marked) return Counts{{"1", 2}};
        std::unique_lock guard(door->lock);
        door->opened.wait(guard, [&] { return door->open; });
        return Counts{{"1", 1}};
    };
    bool olderDone = false, newerDone = false;
    // The map is put back right after the first call, so the test relies on loadCounts reading the
    // preference when it is called. Only the first request then carries the marker and waits at
    // the door.
    ShellPrefs::write("shell.lastCountryByApp", R"({"marker":"xx"})");
    m.loadCounts([&] { olderDone = true; });
    ShellPrefs::write("shell.lastCountryByApp", "{}");
    m.loadCounts([&] { newerDone = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return newerDone; }));
    EXPECT_EQ(m.state().counts, (Counts{{"1", 2}}));
    door->letGo();
    ASSERT_TRUE(AppTest::waitUntil([&] { return olderDone; }));
    // The older count would have brought {"1", 1}. Its callback has run by now, yet the newer
    // value 2 is still shown.
    EXPECT_EQ(m.state().counts, (Counts{{"1", 2}}));
}

TEST_F(RootModelTest, ChoosingAnAppKeepsItAndFollowsItsStoredCountry) {
    ShellPrefs::write("shell.lastCountryByApp", R"({"2":"jp"})");
    RootModel& m = make();
    launch();
    ASSERT_EQ(m.state().appID, "1");
    // Sets up everything a change of app should undo: both country flags and the search text.
    // Without this the checks below would pass on the initial values.
    m.setAllCountries(true);
    m.setNewCountry(true);
    m.pick({RootModel::QuickPick::Kind::keyword, "sleep"});
    ASSERT_EQ(m.state().kwQuery, "sleep");
    const std::size_t before = countCalls();

    m.selectApp(std::string("2"));
    EXPECT_EQ(ShellPrefs::read("shell.app"), "2");
    EXPECT_EQ(ShellPrefs::read("shell.lastApp"), "2");
    EXPECT_EQ(m.state().cc, "jp");
    EXPECT_EQ(ShellPrefs::read("shell.cc"), "jp");
    EXPECT_FALSE(m.state().allCountries);
    EXPECT_FALSE(m.state().newCountry);
    EXPECT_EQ(m.state().kwQuery, "") << "a change of app clears the search";
    EXPECT_TRUE(AppTest::waitUntil([&] { return countCalls() > before; })) << "a country change reloads the counts";

    // An app without a stored country keeps the current one.
    m.selectApp(std::string("3"));
    EXPECT_EQ(m.state().cc, "jp");
    EXPECT_EQ(ShellPrefs::countries(ShellPrefs::read("shell.lastCountryByApp")),
              (std::map<std::string, std::string>{{"2", "jp"}}));
}

// Today goes through the same selection as an app and is stored in both keys, but it is not an
// app: a country chosen there changes the window's country and must not add an entry for "today"
// to the per-app map.
TEST_F(RootModelTest, TodayIsStoredButLeavesThePerAppCountriesAlone) {
    RootModel& m = make();
    launch();
    const std::string byApp = ShellPrefs::read("shell.lastCountryByApp");
    m.selectApp(std::string("today"));
    EXPECT_EQ(ShellPrefs::read("shell.app"), "today");
    EXPECT_EQ(ShellPrefs::read("shell.lastApp"), "today");
    EXPECT_EQ(m.detail(), DetailBranch::today);
    EXPECT_EQ(m.windowTitle(), "Today");

    const std::size_t before = countCalls();
    m.selectCountry("de");
    EXPECT_EQ(ShellPrefs::read("shell.cc"), "de");
    EXPECT_EQ(ShellPrefs::read("shell.lastCountry"), "de");
    EXPECT_EQ(ShellPrefs::read("shell.lastCountryByApp"), byApp);
    ASSERT_TRUE(AppTest::waitUntil([&] { return countCalls() > before; }));

    // Nothing selected writes nothing.
    m.selectApp(std::nullopt);
    EXPECT_EQ(ShellPrefs::read("shell.app"), "today");
}

// The new country is merged into the stored map: app 1 gets "de" and the entry {"2":"jp"}
// survives. The following count must carry the merged map, or the sidebar would count app 1 in its
// old country.
TEST_F(RootModelTest, ACountryChangeOnAnAppStoresItForThatApp) {
    ShellPrefs::write("shell.lastCountryByApp", R"({"2":"jp"})");
    RootModel& m = make();
    launch();
    m.selectCountry("de");
    EXPECT_EQ(ShellPrefs::countries(ShellPrefs::read("shell.lastCountryByApp")),
              (std::map<std::string, std::string>{{"1", "de"}, {"2", "jp"}}));
    const std::map<std::string, std::string> expected{{"1", "de"}, {"2", "jp"}};
    EXPECT_TRUE(AppTest::waitUntil([&] { return !counted().empty() && counted().back().cc == expected; }));
}

TEST_F(RootModelTest, OnlyTheKeywordsBoardKeepsTheSearchText) {
    RootModel& m = make();
    launch();
    struct Case {
        Section to;
        const char* query;
    };
    // The order of these steps matters. Staying on keywords keeps "sleep", moving to Discover
    // clears it, and coming back to keywords does not bring it back.
    const Case cases[] = {{Section::keywords, "sleep"}, {Section::discover, ""}, {Section::keywords, ""}};
    m.pick({RootModel::QuickPick::Kind::keyword, "sleep"});
    m.selectSection(Section::ratings);
    EXPECT_EQ(m.state().kwQuery, "");
    m.pick({RootModel::QuickPick::Kind::keyword, "sleep"});
    for (const Case& c : cases) {
        SCOPED_TRACE(Sections::title(c.to));
        m.selectSection(c.to);
        EXPECT_EQ(m.state().kwQuery, c.query);
        EXPECT_EQ(ShellPrefs::read("shell.section"), Sections::title(c.to));
        EXPECT_EQ(ShellPrefs::read("shell.lastSection"), Sections::title(c.to));
    }
}

TEST_F(RootModelTest, TheGoToPaletteOpensAppsCountriesAndKeywords) {
    RootModel& m = make();
    launch();
    m.pick({RootModel::QuickPick::Kind::app, "2"});
    EXPECT_EQ(m.state().appID, "2");

    m.selectApp(std::string("today"));
    m.setAllCountries(true);
    m.pick({RootModel::QuickPick::Kind::country, "gb"});
    EXPECT_EQ(m.state().cc, "gb");
    EXPECT_FALSE(m.state().allCountries);
    EXPECT_EQ(m.state().appID, "1") << "from Today a country opens the first app";

    m.selectSection(Section::keywords);
    m.setAllCountries(true);
    // The query alone cannot show that the same text was picked again, so the model also raises
    // this number with each keyword pick. Two picks of "alarm" raise it by 2.
    const int jump = m.state().kwJump;
    m.pick({RootModel::QuickPick::Kind::keyword, "alarm"});
    m.pick({RootModel::QuickPick::Kind::keyword, "alarm"});
    EXPECT_EQ(m.state().kwJump, jump + 2) << "the same text rebuilds the board again";
    EXPECT_EQ(m.state().kwQuery, "alarm");
    EXPECT_EQ(m.state().section, Section::keywords);
    EXPECT_FALSE(m.state().allCountries);
}

// With no app to fall back on, leaving Today ends with no selection and the start screen. The
// country pick and the section change go through the same fallback, and the section is still
// changed.
TEST_F(RootModelTest, FromTodayWithNoAppsNothingIsChosen) {
    engine.answer("added-apps", kNoApps);
    RootModel& m = make();
    launch();
    m.selectApp(std::string("today"));
    m.pick({RootModel::QuickPick::Kind::country, "de"});
    EXPECT_EQ(m.state().appID, std::nullopt);
    m.selectApp(std::string("today"));
    m.openSectionFromToday(Section::ratings);
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_EQ(m.state().section, Section::ratings);
    EXPECT_EQ(m.detail(), DetailBranch::start);
}

TEST_F(RootModelTest, GoSectionPicksAnAppFirstAndStepSectionWraps) {
    RootModel& m = make();
    launch();
    m.selectApp(std::string("today"));
    m.setAllCountries(true);
    m.actions().goSection(Section::ratings);
    EXPECT_EQ(m.state().appID, "1");
    EXPECT_EQ(m.state().section, Section::ratings);
    EXPECT_FALSE(m.state().allCountries);

    struct Case {
        Section from;
        int delta;
        Section to;
    };
    // The steps run through the tab order as a ring: Reviews is the last tab and Keywords the
    // first, so +1 from Reviews gives Keywords and -1 from Keywords gives Reviews.
    const Case cases[] = {
        {Section::reviews, +1, Section::keywords},
        {Section::keywords, -1, Section::reviews},
        {Section::keywords, +1, Section::discover},
        {Section::asa, +1, Section::decisions},
        {Section::watch, -1, Section::discover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Sections::title(c.from) + " " + std::to_string(c.delta));
        m.selectSection(c.from);
        m.setAllCountries(true);
        m.actions().stepSection(c.delta);
        EXPECT_EQ(m.state().section, c.to);
        EXPECT_FALSE(m.state().allCountries);
    }

    // Without a current app, stepping does nothing.
    m.selectApp(std::string("today"));
    m.actions().stepSection(+1);
    // Discover is left over from the last case above, where -1 from Watch led to it, so an
    // unchanged value means that the step was ignored.
    EXPECT_EQ(m.state().section, Section::discover);
}

// The two commands differ when there is no app: goSection still changes the section, while
// stepSection needs a current app and leaves it alone.
TEST_F(RootModelTest, GoSectionWithNoAppsOnlyChangesTheSection) {
    engine.answer("added-apps", kNoApps);
    RootModel& m = make();
    launch();
    m.goSection(Section::watch);
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_EQ(m.state().section, Section::watch);
    m.stepSection(+1);
    EXPECT_EQ(m.state().section, Section::watch);
}

// The fields of ShellActions are a snapshot of the moment actions() was called, while its
// functions act on the model as it is when they run. The test keeps one set from an app and one
// from Today and uses both after the selection has changed.
TEST_F(RootModelTest, ActionsOfferWhatTheShownAppAllows) {
    RootModel& m = make();
    launch();
    ShellActions onApp = m.actions();
    EXPECT_EQ(onApp.sections, Sections::tabOrder());
    EXPECT_EQ(onApp.section, Section::keywords);
    EXPECT_EQ(onApp.appID, "1");
    EXPECT_FALSE(onApp.today);
    EXPECT_TRUE(onApp.showsToday);
    EXPECT_TRUE(onApp.checkRanks);
    EXPECT_TRUE(onApp.exportKeywords);
    EXPECT_TRUE(onApp.removeApp);
    EXPECT_EQ(onApp.removeLabel, "Lumen");
    const std::vector<ShellActions::AppEntry> entries{{"1", "Lumen"}, {"2", "Tide"}, {"3", "3"}};
    EXPECT_EQ(onApp.apps, entries);
    EXPECT_EQ(onApp.numbered, entries);

    m.selectApp(std::string("today"));
    ShellActions onToday = m.actions();
    EXPECT_EQ(onToday.section, std::nullopt);
    EXPECT_EQ(onToday.appID, std::nullopt);
    EXPECT_TRUE(onToday.today);
    EXPECT_FALSE(onToday.checkRanks);
    EXPECT_FALSE(onToday.exportKeywords);
    EXPECT_FALSE(onToday.removeApp);
    EXPECT_EQ(onToday.removeLabel, "");

    onToday.goApp("3");
    EXPECT_EQ(m.state().appID, "3");
    onToday.goToday();
    EXPECT_EQ(m.state().appID, "today");
    onToday.quick();
    EXPECT_TRUE(m.state().quick);
    onToday.quick();
    EXPECT_FALSE(m.state().quick);
    onToday.allCountries();
    EXPECT_FALSE(m.state().allCountries) << "no current app on Today";
    onApp.allCountries();
    EXPECT_FALSE(m.state().allCountries) << "acts on the state when it runs";
    m.selectApp(std::string("2"));
    m.actions().allCountries();
    EXPECT_TRUE(m.state().allCountries);
    onToday.addApp();
    EXPECT_TRUE(m.state().adding);
    EXPECT_EQ(m.state().addLink, std::nullopt);
}

// A check asked for from another section first switches to keywords and then stays pending until a
// board reports that it can check. Attaching is not enough, since a board attaches before its rows
// are there.
TEST_F(RootModelTest, ARankCheckWaitsForALoadedBoardAndRunsOnce) {
    RootModel& m = make();
    launch();
    m.selectSection(Section::ratings);
    m.setAllCountries(true);
    m.checkRanks();
    EXPECT_EQ(m.state().section, Section::keywords);
    EXPECT_FALSE(m.state().allCountries);
    EXPECT_TRUE(m.state().pendingCheck);

    int checks = 0;
    KeywordsBridge::Handlers handlers{[&] { ++checks; }, {}, {}};
    QUuid board = QUuid::createUuid();
    // The board attaches before its list has loaded: the check still waits.
    m.bridge().attach(board, handlers, KeywordsBridge::State{});
    runDelayed();
    EXPECT_EQ(checks, 0);
    EXPECT_TRUE(m.state().pendingCheck);

    KeywordsBridge::State loaded;
    loaded.canCheck = true;
    // This push makes the board able to check. The pending flag is cleared at once and the check
    // itself goes through the delay hook, so further pushes before it runs cannot queue a second
    // one.
    m.bridge().push(board, loaded);
    EXPECT_FALSE(m.state().pendingCheck);
    EXPECT_EQ(checks, 0) << "the check runs on the next turn of the loop";
    runDelayed();
    EXPECT_EQ(checks, 1);

    // The board reports again and even attaches again, as it does while a check goes on. With the
    // pending flag already cleared, neither may start another check.
    loaded.checked = "Checked today";
    m.bridge().push(board, loaded);
    m.bridge().attach(board, handlers, loaded);
    runDelayed();
    EXPECT_EQ(checks, 1);

    // With a loaded board attached the check starts at once.
    m.checkRanks();
    EXPECT_EQ(checks, 2);
    EXPECT_FALSE(m.state().pendingCheck);
}

TEST_F(RootModelTest, TheCountsFollowARankChecksLandingsNotTheBoardsStateAndAnotherCountry) {
    // The launch count gets 7 and later ones get 9, so a 9 in the state proves that a second count
    // was made and stored.
    countBy = [](std::size_t n) { return n == 0 ? Counts{{"1", 7}, {"2", 0}} : Counts{{"1", 9}, {"2", 0}}; };
    RootModel& m = make();
    launch();
    ASSERT_EQ(m.state().counts, (Counts{{"1", 7}, {"2", 0}}));
    const std::size_t before = countCalls();

    // The keywords board's check state is no reason to count.
    QUuid board = QUuid::createUuid();
    KeywordsBridge::State state;
    state.canCheck = true;
    state.checking = true;
    m.bridge().attach(board, {}, state);
    state.checking = false;
    state.checked = "Checked today";
    m.bridge().push(board, state);
    // Gives queued signal handlers a chance to run, so that a count wrongly started by the board's
    // state would be seen by the next check.
    QCoreApplication::processEvents();
    EXPECT_EQ(countCalls(), before);

    // What the check stored is: its landing marks the shown app's ranks as changed.
    runner().changes().mark(DataChange{"1", "us"});
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().counts == Counts{{"1", 9}, {"2", 0}}; }));
    EXPECT_EQ(countCalls(), before + 1);

    // Another country counts the shown app there.
    m.selectCountry("de");
    ASSERT_TRUE(AppTest::waitUntil([&] { return countCalls() == before + 2; }));
    EXPECT_EQ(counted().back().cc.at(*m.state().appID), "de");
}

// Tells two kinds of write apart by the app they concern. For an app in the list the counts alone
// are renewed; for an unknown one the list has to be loaded first, because a count made from the
// old list would leave out app 44.
TEST_F(RootModelTest, TheCountsFollowAWriteMadeAnywhereInTheWindow) {
    engine.answer("track", R"({"ok":true,"added":4})");
    engine.answer("add-app", R"({"ok":true,"app_id":"44"})");
    RootModel& m = make();
    launch();
    ASSERT_EQ(m.state().counts, topTenAnswer);
    const std::size_t before = countCalls();
    const std::size_t lists = engine.calls("added-apps").size();

    // A listed app's keywords (Discover tracking four phrases): the counts alone reload.
    topTenAnswer = {{"1", 6}, {"2", 0}, {"3", 7}};
    ASSERT_TRUE(FeedTest::write(runner(), {"track", "1", "us", "mood", "mood music", "mood tracker", "mood diary"}));
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().counts == topTenAnswer; }));
    EXPECT_EQ(countCalls(), before + 1);
    EXPECT_EQ(engine.calls("added-apps").size(), lists);

    // An app the list does not hold yet: the list first, then counts that include it.
    engine.answer("added-apps", appsReply({"1", "2", "3", "44"}));
    ASSERT_TRUE(FeedTest::write(runner(), {"add-app", "app", "https://apps.apple.com/us/app/x/id44", "--cc", "us"}));
    ASSERT_TRUE(AppTest::waitUntil([&] { return countCalls() == before + 2; }));
    EXPECT_EQ(ids(m.state().apps), (std::vector<std::string>{"1", "2", "3", "44"}));
    EXPECT_EQ(counted().back().apps, (std::vector<std::string>{"1", "2", "3", "44"}));
}

TEST_F(RootModelTest, RemovingTheShownAppShowsTheFirstLeft) {
    RootModel& m = make();
    launch();
    engine.answer("added-apps", appsReply({"2", "3"}));
    const std::size_t before = countCalls();
    m.actions().removeApp();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].message, "Remove Lumen?");
    EXPECT_EQ(ui.questions[0].informative,
              "This deletes its keywords, rank history, rivals and notes from Ostralyn. The app itself is not "
              "touched. You can add it again later.");
    // Waits for both effects together: the selection moves to the first remaining app, and the
    // counts are taken again after the list has changed.
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().appID == "2" && countCalls() > before; }));
    EXPECT_EQ(engine.calls("remove-app"), (std::vector<Engine::Command>{{"remove-app", "1"}}));
    EXPECT_EQ(ids(m.state().apps), (std::vector<std::string>{"2", "3"}));
    EXPECT_TRUE(ui.errors.empty());
}

TEST_F(RootModelTest, RemovingAnotherAppKeepsTheSelection) {
    RootModel& m = make();
    launch();
    engine.answer("added-apps", appsReply({"1", "2"}));
    m.removeApp(m.state().apps[2]);
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().apps.size() == 2; }));
    EXPECT_EQ(ui.questions.at(0).message, "Remove 3?");
    EXPECT_EQ(m.state().appID, "1");
}

TEST_F(RootModelTest, RemovingTheLastAppLeavesNothingChosen) {
    engine.answer("added-apps", appsReply({"7"}));
    RootModel& m = make();
    launch();
    ASSERT_EQ(m.state().appID, "7");
    engine.answer("added-apps", kNoApps);
    m.actions().removeApp();
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().apps.empty(); }));
    // The list can be empty a moment before the selection has been dealt with, so the requests
    // under way are allowed to finish before the selection is checked.
    settle();
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_EQ(m.detail(), DetailBranch::start);
}

TEST_F(RootModelTest, ADeclinedRemovalDoesNothing) {
    RootModel& m = make();
    launch();
    ui.confirm = false;
    m.actions().removeApp();
    // Gives a removal sent in spite of the refusal time to reach the engine; without the wait the
    // next check could pass too early.
    settle();
    EXPECT_TRUE(engine.calls("remove-app").empty());
    EXPECT_EQ(m.state().appID, "1");
}

TEST_F(RootModelTest, AFailedRemovalIsNotedAndExplainedAndChangesNothing) {
    RootModel& m = make();
    launch();
    engine.answer("remove-app", R"({"ok":false,"error":"database is locked"})");
    m.actions().removeApp();
    ASSERT_TRUE(AppTest::waitUntil([&] { return !ui.errors.empty(); }));
    EXPECT_EQ(ui.errors[0].message, "Lumen wasn't removed");
    EXPECT_EQ(ui.errors[0].informative, UserMessage::plain(std::string("database is locked")));
    EXPECT_FALSE(ui.errors[0].informative.empty());
    auto lines = ShellErrors::recent();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("remove app: database is locked"), std::string::npos) << lines.back();
    EXPECT_EQ(m.state().appID, "1");
    EXPECT_EQ(m.state().apps.size(), 3u);
    // One call is the launch itself: a failed removal changed nothing, so the list is not loaded
    // again.
    EXPECT_EQ(engine.calls("added-apps").size(), 1u);
}

TEST_F(RootModelTest, ExportAsksForAFileRunsTheEngineAndRevealsTheResult) {
    struct Case {
        const char* name;
        std::optional<std::string> chosen;
        const char* reply;
        std::vector<std::string> revealed;
        const char* error;
        std::vector<std::string> notices;
    };
    // The revealed file is the path in the reply, or the chosen path when the reply has none. The
    // notice follows the row count: 3 gives "3 keywords", 1 gives "1 keyword", and a reply without
    // rows gives "the keywords".
    const Case cases[] = {
        {"the reply's path", "/tmp/out/x.csv", R"({"ok":true,"rows":3,"path":"/tmp/out/real.csv"})",
         {"/tmp/out/real.csv"}, nullptr, {"Exported 3 keywords to /tmp/out/real.csv."}},
        {"one row", "/tmp/out/x.csv", R"({"ok":true,"rows":1})", {"/tmp/out/x.csv"}, nullptr,
         {"Exported 1 keyword to /tmp/out/x.csv."}},
        {"no path in the reply: the chosen one", "/tmp/out/x.csv", R"({"ok":true})", {"/tmp/out/x.csv"}, nullptr,
         {"Exported the keywords to /tmp/out/x.csv."}},
        {"a failure", "/tmp/out/x.csv", R"({"ok":false,"error":"disk full"})", {}, "disk full", {}},
        {"a cancelled panel", std::nullopt, R"({"ok":true})", {}, nullptr, {}},
    };
    RootModel& m = make();
    launch();
    m.selectCountry("de");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the records of the previous case by assignment. The object stays at the same
        // address, so the pointer the model received in make() remains valid.
        ui = AppTest::FakeUi{};
        ui.exportPath = c.chosen;
        engine.answer("export", c.reply);
        const std::size_t before = engine.calls("export").size();
        m.actions().exportKeywords();
        EXPECT_EQ(ui.suggested, std::vector<std::string>{"Lumen DE keywords.csv"});
        if (!c.chosen) {
            settle();
            EXPECT_EQ(engine.calls("export").size(), before);
            EXPECT_TRUE(ui.revealed.empty());
            continue;
        }
        // Waits for either outcome, so a case that unexpectedly fails or succeeds reaches the
        // checks below instead of running into the time limit.
        ASSERT_TRUE(AppTest::waitUntil([&] { return !ui.revealed.empty() || !ui.errors.empty(); }));
        EXPECT_EQ(engine.calls("export").back(), (Engine::Command{"export", "1", "de", "--out", *c.chosen}));
        EXPECT_EQ(ui.revealed, c.revealed);
        EXPECT_EQ(ui.notices, c.notices);
        if (c.error) {
            ASSERT_EQ(ui.errors.size(), 1u);
            EXPECT_EQ(ui.errors[0].message, "Export didn't finish");
            EXPECT_EQ(ui.errors[0].informative, c.error);
            EXPECT_NE(ShellErrors::recent().back().find(std::string("export: ") + c.error), std::string::npos);
        } else {
            EXPECT_TRUE(ui.errors.empty());
        }
    }
}

TEST_F(RootModelTest, APopularityRefreshReloadsTheWindowEvenWhenItFails) {
    RootModel& m = make();
    launch();
    m.selectCountry("de");
    m.refreshPopularity();
    // The reload token rises after a failed refresh as well, so it serves here as the sign that
    // the refresh has ended in both halves of the test.
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().reload == 1; }));
    {
        // The refresh runs on another thread and writes to these records, so they are read under
        // the console's own lock.
        std::lock_guard guard(console.lock);
        EXPECT_EQ(console.refreshed, (std::vector<std::pair<std::string, std::string>>{{"1", "de"}}));
        EXPECT_EQ(console.lastDays, 0);
    }
    EXPECT_TRUE(ui.errors.empty());

    console.refreshFailure = "The ads console is signed out.";
    m.refreshPopularity();
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().reload == 2; }));
    ASSERT_EQ(ui.errors.size(), 1u);
    EXPECT_EQ(ui.errors[0].message, "Popularity didn't refresh");
    EXPECT_EQ(ui.errors[0].informative, UserMessage::plain(std::string("The ads console is signed out.")));
    EXPECT_NE(ShellErrors::recent().back().find("refresh popularity: The ads console is signed out."),
              std::string::npos);

    // On Today the refresh does nothing.
    m.selectApp(std::string("today"));
    m.refreshPopularity();
    settle();
    std::lock_guard guard(console.lock);
    EXPECT_EQ(console.refreshed.size(), 2u);
}

// The alert's informative text is the user message of the error, and nothing more.
TEST_F(RootModelTest, AFailedPopularityRefreshSaysTheUserMessage) {
    struct Case {
        const char* failure;
        const char* carried;  // the console's own detail, else none
        std::string informative;
    };
    // A message that looks like a raw HTTP error with a three-digit code is replaced by plain
    // words; "http error 50" does not fit and passes unchanged. The console's own detail, such as
    // "HTTP 502, code GATEWAY", must not appear in the alert.
    const Case cases[] = {
        {"Couldn't reach Apple Ads. Try again later.", "HTTP 502, code GATEWAY",
         "Couldn't reach Apple Ads. Try again later."},
        {"HTTP Error 503: Service Unavailable", "", "Apple's servers didn't answer. Try again in a few minutes."},
        {"http error 50", "", "http error 50"},
        {"The ads console is signed out.", "", "The ads console is signed out."},
    };
    RootModel& m = make();
    launch();
    int reloads = m.state().reload;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure + std::string(" / ") + c.carried);
        ui.errors.clear();
        console.refreshFailure = c.failure;
        console.refreshDetail = c.carried;
        m.refreshPopularity();
        // The token keeps rising over the cases, so each one waits for its last value plus 1.
        ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().reload == reloads + 1; }));
        reloads = m.state().reload;
        ASSERT_EQ(ui.errors.size(), 1u);
        EXPECT_EQ(ui.errors[0].message, "Popularity didn't refresh");
        EXPECT_EQ(ui.errors[0].informative, c.informative);
    }
}

TEST_F(RootModelTest, ClosingTheWindowDoesNotWaitForARunningRefresh) {
    // The refresh waits for the test; a model that waited for it on close
    // would hang, so a watchdog lets the refresh go after a generous bound.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false, open = false, finished = false;
    // Runs inside the refresh, reports that it has begun and then blocks until the test opens it.
    // It captures this test's locals by reference, so the test may not return before the hook is
    // through.
    console.during = [&] {
        std::unique_lock guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return open; });
        finished = true;
        changed.notify_all();
    };
    RootModel& m = make();
    launch();
    m.refreshPopularity();
    {
        std::unique_lock guard(lock);
        // The model must not be closed before the refresh is really running, or the test would
        // show nothing about closing during one.
        ASSERT_TRUE(changed.wait_for(guard, 20s, [&] { return entered; }));
    }
    // If closing did wait, the watchdog would open the hook after 30 s, the refresh would finish,
    // and stillRunning would come out false. The test then fails with a message instead of
    // hanging. In the normal course the test opens the hook itself and the watchdog ends early.
    std::thread watchdog([&] {
        std::unique_lock guard(lock);
        changed.wait_for(guard, 30s, [&] { return open; });
        open = true;
        changed.notify_all();
    });
    model.reset();
    bool stillRunning;
    {
        std::lock_guard guard(lock);
        // Read before the hook is opened: an unfinished refresh at this point proves that the
        // close returned while it was still blocked.
        stillRunning = !finished;
        open = true;
        changed.notify_all();
    }
    watchdog.join();
    EXPECT_TRUE(stillRunning) << "closing waited for the refresh";
    // The refresh's reply has no model left to reach.
    std::unique_lock guard(lock);
    // Keeps the mutex and the condition variable alive until the hook has passed its last use of
    // the flags it refers to.
    ASSERT_TRUE(changed.wait_for(guard, 20s, [&] { return finished; }));
}

// The bar must stay visible for a moment even when the reload is quick. The work that hides it is
// queued with a delay of 600 ms, and reloading stays true until runDelayed() runs it.
TEST_F(RootModelTest, AReloadRaisesTheTokenAndShowsTheBarUntilItsPause) {
    RootModel& m = make();
    launch();
    const int reads = statusReads;
    const std::size_t loads = engine.calls("added-apps").size();
    m.doReload();
    EXPECT_EQ(m.state().reload, 1);
    EXPECT_TRUE(m.state().reloading);
    ASSERT_TRUE(AppTest::waitUntil([&] { return !delayed.empty(); }));
    EXPECT_EQ(delayed.front().first, 600ms);
    EXPECT_TRUE(m.state().reloading);
    EXPECT_EQ(statusReads, reads + 1);
    EXPECT_EQ(engine.calls("added-apps").size(), loads + 1);
    runDelayed();
    EXPECT_FALSE(m.state().reloading);
    EXPECT_EQ(m.environment().reloadToken, 1);
    EXPECT_EQ(m.environment().keywordsBridge, &m.bridge());
}

// The status is read anew when the connected value differs from the last one, not on each notice
// from the console. The fixture maps fetching to the level stale, which shows that the flag
// reached the status.
TEST_F(RootModelTest, TheStatusFollowsTheConsolesSignInState) {
    console.signedIn = true;
    console.fetching = true;
    RootModel& m = make();
    launch();
    EXPECT_EQ(m.state().popStatus.signedIn, true);
    EXPECT_EQ(m.state().popStatus.level, PopularityStatus::Level::stale);
    const int reads = statusReads;
    m.consoleChanged();
    EXPECT_EQ(statusReads, reads) << "the same connected value reads nothing";
    console.signedIn = false;
    m.consoleChanged();
    EXPECT_EQ(statusReads, reads + 1);
    EXPECT_EQ(m.state().popStatus.signedIn, false);
}

TEST_F(RootModelTest, AnAddedAppOpensOnItsKeywordsInItsCountry) {
    RootModel& m = make();
    launch();
    m.selectSection(Section::reviews);
    // The new list has to be in place before appAdded, which loads the apps again and can select
    // 44 only if the list holds it.
    engine.answer("added-apps", appsReply({"1", "2", "3", "44"}));
    m.openAddApp(std::string("https://apps.apple.com/us/app/x/id44"));
    EXPECT_TRUE(m.state().adding);
    EXPECT_EQ(m.state().addLink, "https://apps.apple.com/us/app/x/id44");
    m.appAdded("44", "fr");
    ASSERT_TRUE(AppTest::waitUntil([&] { return m.state().appID == "44"; }));
    EXPECT_EQ(m.state().cc, "fr");
    EXPECT_EQ(m.state().section, Section::keywords);
    m.addSheetDismissed();
    EXPECT_FALSE(m.state().adding);
}

TEST_F(RootModelTest, AnImportOpensItsFirstAppOnlyWhenItIsListed) {
    struct Case {
        const char* name;
        std::optional<std::string> firstApp;
        std::optional<std::string> firstCountry;
        std::optional<std::string> appID;
        std::string cc;
        Section section;
    };
    // An app that is not listed, or none at all, leaves selection, country and section untouched:
    // the "gb" of the import is ignored and the window stays on app 1 in "us" at Ratings. A listed
    // app without a country keeps the current one.
    const Case cases[] = {
        {"a listed first app", "2", "gb", "2", "gb", Section::keywords},
        {"no country", "3", std::nullopt, "3", "us", Section::keywords},
        {"an app that is not listed", "99", "gb", "1", "us", Section::ratings},
        {"no first app", std::nullopt, "gb", "1", "us", Section::ratings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTest::PrivatePreferences own;
        RootModel& m = make();
        launch();
        m.selectSection(Section::ratings);
        const std::size_t before = countCalls();
        // The import wrote past the runner: every board hears that anything may have changed.
        std::vector<DataChange> marked;
        // The model serves as the context object, so the connection ends with model.reset() at the
        // end of the case. The runner lives on into the next case, while the vector captured here
        // does not.
        QObject::connect(&runner().changes(), &DataChanges::changed, model.get(),
                         [&marked](const DataChange& change) { marked.push_back(change); });
        m.importFinished(c.firstApp, c.firstCountry);
        ASSERT_TRUE(AppTest::waitUntil([&] { return countCalls() > before; })) << "the counts reload in every case";
        // The mark reloads the list as well, so the first counts back may come before the import's own reload.
        AppTest::waitUntil([&] { return m.state().appID == c.appID && m.state().section == c.section; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return !marked.empty(); }));
        // A default DataChange names no app and no country and stands for a change to anything.
        // Exactly one is expected for the whole import.
        EXPECT_EQ(marked, std::vector<DataChange>{DataChange{}});
        EXPECT_EQ(m.state().appID, c.appID);
        EXPECT_EQ(m.state().cc, c.cc);
        EXPECT_EQ(m.state().section, c.section);
        model.reset();
    }
}

// Needs no launch, because these values are handed straight to the model. Two cards for the same
// app keep the first one, a badge without a number counts as 0, and the pill is compact below a
// width of 600 but not at 600 itself.
TEST_F(RootModelTest, TodayCardsBadgesAndThePill) {
    RootModel& m = make();
    TodayFeed feed;
    feed.ok = true;
    TodayApp first, again;
    first.appId = "1";
    first.name = "first";
    again.appId = "1";
    again.name = "again";
    feed.apps = std::vector<TodayApp>{first, again};
    m.setToday(feed);
    EXPECT_EQ(m.cards().at("1").name, "first");
    m.setBadges(3, std::nullopt);
    EXPECT_EQ(m.badges(), (std::map<Section, std::int64_t>{{Section::decisions, 3}, {Section::reviews, 0}}));
    m.setDetailWidth(599.5);
    EXPECT_TRUE(m.compactPill());
    m.setDetailWidth(600);
    EXPECT_FALSE(m.compactPill());
}

}  // namespace
