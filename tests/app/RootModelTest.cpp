#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/AppTestSupport.h"
#include "app/RootModel.h"
#include "app/ShellPrefs.h"
#include "feeds/FeedErrors.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/UserMessage.h"

namespace {

using namespace std::chrono_literals;
using Counts = std::map<std::string, std::int64_t>;

// Three added apps; the third has no name and is listed under its id.
const char* kThreeApps =
    R"({"ok":true,"apps":[{"id":"1","name":"Lumen: Sleep better","cc":"us"},{"id":"2","name":"Tide"},{"id":"3"}]})";
const char* kNoApps = R"({"ok":true,"apps":[]})";

std::string appsReply(const std::vector<std::string>& ids) {
    std::string out = R"({"ok":true,"apps":[)";
    for (std::size_t i = 0; i < ids.size(); ++i) out += (i ? "," : "") + (R"({"id":")" + ids[i] + R"("})");
    return out + "]}";
}

std::vector<std::string> ids(const std::vector<AppRow>& rows) {
    std::vector<std::string> out;
    for (const AppRow& row : rows) out.push_back(row.id);
    return out;
}

class RootModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppTest::app();
        runner_ = std::make_unique<FeedRunner>(engine.call(), nullptr, ring_);
        engine.answer("added-apps", kThreeApps);
        engine.answer("remove-app", R"({"ok":true})");
    }
    void TearDown() override {
        engine.releaseAll();
        model.reset();
        runner_.reset();
    }

    RootModel& make(std::vector<std::string> arguments = {}) {
        RootModel::Deps deps;
        deps.feeds = runner_.get();
        deps.arguments = std::move(arguments);
        deps.database = dir_ / "keywords.sqlite";
        deps.headless = [this] { return headless; };
        deps.checkMove = [this] { ++moves; };
        deps.catchupAllowed = [this] { return catchupAllowed; };
        deps.startCatchup = [this] {
            catchupLoaded = model->state().loaded;
            ++catchups;
        };
        deps.openSignIn = [this] { ++signIns; };
        deps.registerRows = [this](const std::vector<AppRow>& rows) { registered.push_back(rows); };
        deps.console = &console;
        deps.ui = &ui;
        deps.readStatus = [this](std::optional<bool> connected, bool syncing, std::chrono::system_clock::time_point) {
            ++statusReads;
            PopularityStatus status;
            status.signedIn = connected;
            status.level = syncing ? PopularityStatus::Level::stale : PopularityStatus::Level::off;
            return status;
        };
        deps.topTen = [this](const std::vector<std::string>& apps, const std::map<std::string, std::string>& cc,
                             const std::filesystem::path&) {
            std::size_t n;
            {
                std::lock_guard guard(countLock_);
                n = countRequests.size();
                countRequests.push_back({apps, cc});
            }
            return countBy ? countBy(n) : topTenAnswer;
        };
        deps.after = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            delayed.push_back({delay, std::move(work)});
        };
        model = std::make_unique<RootModel>(std::move(deps));
        return *model;
    }

    // Launches and waits until the whole start-up sequence has run.
    void launch() {
        bool done = false;
        model->launch([&] { done = true; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    }
    // Waits until the feed requests and counts that are under way have been handled.
    void settle() {
        bool done = false;
        model->loadApps([&] { done = true; });
        ASSERT_TRUE(AppTest::waitUntil([&] { return done; }));
    }
    void runDelayed() {
        auto work = std::move(delayed);
        delayed.clear();
        for (auto& [delay, job] : work) job();
    }
    std::size_t countCalls() {
        std::lock_guard guard(countLock_);
        return countRequests.size();
    }

    AppTest::PrivatePreferences prefs;
    AppTest::FakeEngine engine;
    AppTest::FakeUi ui;
    AppTest::FakeConsole console;
    bool headless = false;
    bool catchupAllowed = true;
    int moves = 0, catchups = 0, signIns = 0, statusReads = 0;
    bool catchupLoaded = false;
    std::vector<std::vector<AppRow>> registered;
    Counts topTenAnswer{{"1", 4}, {"2", 0}, {"3", 7}};
    std::function<Counts(std::size_t n)> countBy;  // set: answers the n-th count instead
    struct CountRequest {
        std::vector<std::string> apps;
        std::map<std::string, std::string> cc;
    };
    std::vector<CountRequest> countRequests;
    std::vector<std::pair<std::chrono::milliseconds, std::function<void()>>> delayed;
    std::unique_ptr<RootModel> model;

private:
    TestKit::TempDir dir_;
    FeedErrors ring_;
    std::mutex countLock_;
    std::unique_ptr<FeedRunner> runner_;
};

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
        model.reset();
    }
}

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
    EXPECT_EQ(s.apps[0].label(), "Lumen");
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_EQ(registered[0], s.apps);
    EXPECT_EQ(console.candidateLists, (std::vector<std::vector<std::string>>{{"1", "2", "3"}}));
    EXPECT_EQ(s.counts, topTenAnswer);
    ASSERT_FALSE(countRequests.empty());
    EXPECT_EQ(countRequests.back().apps, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(countRequests.back().cc, (std::map<std::string, std::string>{{"1", "us"}}));
    EXPECT_EQ(m.detail(), DetailBranch::app);
    EXPECT_EQ(m.windowTitle(), "Lumen");
    EXPECT_EQ(statusReads, 1);
    EXPECT_FALSE(s.adding);
    EXPECT_EQ(signIns, 0);
    EXPECT_EQ(engine.calls("added-apps").size(), 1u);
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
        signIns = 0;
        RootModel& m = make(c.arguments);
        int requested = 0;
        QObject::connect(&m, &RootModel::signInRequested, [&] { ++requested; });
        launch();
        EXPECT_EQ(signIns, c.signIns);
        EXPECT_EQ(requested, c.signIns);
        EXPECT_EQ(m.state().adding, c.adding);
        model.reset();
    }
}

TEST_F(RootModelTest, NoCatchupWhereItIsNotAllowedAndNoMovePromptWhenHeadless) {
    catchupAllowed = false;
    headless = true;
    make();
    launch();
    EXPECT_EQ(catchups, 0);
    EXPECT_EQ(moves, 0);
    EXPECT_FALSE(ShellLaunch::ran());
}

TEST_F(RootModelTest, TheMovePromptRunsOncePerProcess) {
    make();
    launch();
    make();
    launch();
    EXPECT_EQ(moves, 1);
    EXPECT_TRUE(ShellLaunch::ran());
}

TEST_F(RootModelTest, NoAppsShowTheStartScreenAndLeaveCountsAlone) {
    engine.answer("added-apps", kNoApps);
    RootModel& m = make();
    launch();
    EXPECT_EQ(m.state().appID, std::nullopt);
    EXPECT_TRUE(m.state().counts.empty());
    EXPECT_EQ(countCalls(), 0u);
    EXPECT_EQ(m.detail(), DetailBranch::start);
    EXPECT_FALSE(m.sidebarBusy());
}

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
    EXPECT_TRUE(m.state().loaded);
    EXPECT_EQ(m.detail(), DetailBranch::error);
    EXPECT_FALSE(m.sidebarBusy());
}

TEST_F(RootModelTest, AnOlderAppListArrivingLateIsDropped) {
    RootModel& m = make();
    engine.answerInTurn("added-apps", {appsReply({"1"}), appsReply({"1", "2"})});
    engine.hold("added-apps");
    bool first = false, second = false;
    m.loadApps([&] { first = true; });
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
    const std::size_t first = countCalls();
    std::mutex lock;
    std::condition_variable opened;
    bool open = false;
    countBy = [&](std::size_t n) {
        if (n != first) return Counts{{"1", 2}};
        std::unique_lock guard(lock);
        opened.wait(guard, [&] { return open; });
        return Counts{{"1", 1}};
    };
    bool olderDone = false, newerDone = false;
    m.loadCounts([&] { olderDone = true; });
    m.loadCounts([&] { newerDone = true; });
    ASSERT_TRUE(AppTest::waitUntil([&] { return newerDone; }));
    EXPECT_EQ(m.state().counts, (Counts{{"1", 2}}));
    {
        std::lock_guard guard(lock);
        open = true;
    }
    opened.notify_all();
    ASSERT_TRUE(AppTest::waitUntil([&] { return olderDone; }));
    EXPECT_EQ(m.state().counts, (Counts{{"1", 2}}));
}

}  // namespace
