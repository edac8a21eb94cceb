/*
 * Checks how a ConsoleHub tells signed in, signed out and still checking apart, and how boards,
 * panels and the status button follow the answer. The hub reaches the console through functions in
 * its Deps; the tests back them with a ConsoleRig and a flag, so the console counts as absent
 * until the hub calls make. connected() has three values: nullopt while checking, then false or
 * true. Most of the flow is the same: start the hub, queue a page reply, run the console's check,
 * then spin the event loop until a signal or a widget shows the change.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QWidget>

#include "ads/ConsoleRig.h"
#include "app/AppTestSupport.h"
#include "app/widgets/IdeasConsoleLink.h"
#include "boards/keywords/KWBoard.h"
#include "boards/keywords/widgets/KeywordTiles.h"
#include "boards/keywords/widgets/KeywordsBanners.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedRecord.h"
#include "ui/kit/UiContext.h"
#include "app/widgets/ConsoleHub.h"
#include "app/widgets/KeptBoards.h"
#include "app/widgets/PopularityStatusButton.h"
#include "app/widgets/RootView.h"
#include "app/widgets/WindowFixture.h"
#include "boards/keywords/widgets/IdeasPanel.h"
#include "support/EventLoop.h"
#include "ui/KitTestApp.h"

namespace {

// One row in the form of the console's popularity reply. It answers the sign-in checks and also
// the fetch of the single keyword "probe".
std::string rowsReply() { return R"({"data":[{"name":"probe","popularity":20}]})"; }

// A hub over the rig's console, made only when the hub asks for it.
class ConsoleHubTest : public ::testing::Test {
protected:
    ConsoleHubTest() {
        KitTestApp::ensure();
        rig.remembered = "123";
        rig.onConsole();
    }

    ConsoleHub::Deps deps(bool stored) {
        ConsoleHub::Deps deps;
        // Null until make has run, so the hub can't see a console it has not asked for. The rig
        // keeps ownership; the hub gets a bare pointer here and a reference from make.
        deps.current = [this]() -> AdsConsole* { return made ? rig.console.get() : nullptr; };
        deps.make = [this]() -> AdsConsole& {
            ++makes;
            made = true;
            return *rig.console;
        };
        // Counted, so that a test can tell whether the hub has already asked for a stored session
        // and how often.
        deps.sessionStored = [this, stored] {
            ++lookups;
            return stored;
        };
        // Runs the work at once on the calling thread, so these tests start no worker for it.
        deps.background = [](std::function<void()> work) { work(); };
        return deps;
    }

    ConsoleRig rig;
    bool made = false;
    int makes = 0;
    int lookups = 0;
};

TEST_F(ConsoleHubTest, WithoutAStoredSessionItSaysSignedOutAndMakesNoConsole) {
    ConsoleHub hub(deps(false));
    QWidget window;
    // This only arms the start: the lookup waits for the window's first paint, so the two checks
    // below hold until show().
    hub.startAfterFirstPaint(&window);
    EXPECT_EQ(hub.connected(), std::nullopt);  // checking, until the lookup answers
    EXPECT_EQ(lookups, 0);                      // nothing before the window has painted
    QSignalSpy changed(&hub, &ConsoleHub::changed);
    window.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(hub.connected(), false);
    EXPECT_EQ(makes, 0);
    EXPECT_FALSE(hub.syncing());
}

// The sign-in window or the settings make the console later: until it has a
// verdict, no stored session still means signed out, not "checking".
TEST_F(ConsoleHubTest, AConsoleMadeWithoutAStoredSessionSaysSignedOutUntilItsVerdict) {
    ConsoleHub hub(deps(false));
    QSignalSpy changed(&hub, &ConsoleHub::changed);
    hub.start();
    ASSERT_TRUE(TestKit::spinUntil([&] { return changed.count() > 0; }));
    ASSERT_EQ(hub.connected(), false);

    // made() gets the console through deps.make, which takes the counter to 1 although the start
    // never asked for a console.
    hub.made();
    ASSERT_EQ(makes, 1);
    // The console has no verdict of its own yet. A hub that merely passed that on would fall back
    // to nullopt here; it keeps its earlier false until the check succeeds.
    ASSERT_FALSE(rig.console->state().connected.has_value());
    EXPECT_EQ(hub.connected(), false);

    rig.page.reply(200, rowsReply());
    ASSERT_TRUE(rig.console->check(1));
    EXPECT_EQ(hub.connected(), true);
}

TEST_F(ConsoleHubTest, AStoredSessionStartsTheConsoleWhichAnswersForItself) {
    ConsoleHub hub(deps(true));
    // Set while there is no console, so the hub has to hold the list and hand it over when the
    // console is made. A later list, as "789" below, reaches the console at once.
    hub.setCandidates({"123", "456"});
    QSignalSpy changed(&hub, &ConsoleHub::changed);
    hub.start();
    hub.start();  // once
    ASSERT_TRUE(TestKit::spinUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(hub.connected(), std::nullopt);  // the console is checking
    EXPECT_EQ(rig.console->candidates(), (std::vector<std::string>{"123", "456"}));

    // Cleared so that the next wait sees the signal of the check and not the one left from the
    // start.
    changed.clear();
    rig.page.reply(200, rowsReply());
    ASSERT_TRUE(rig.console->check(1));
    ASSERT_TRUE(TestKit::spinUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(hub.connected(), true);
    hub.setCandidates({"789"});
    EXPECT_EQ(rig.console->candidates(), (std::vector<std::string>{"789"}));
}

TEST_F(ConsoleHubTest, ABoardBuiltBeforeTheConsoleLosesItsBannerOnceTheSessionIsProven) {
    AppTest::PrivatePreferences preferences;
    AppTest::FakeEngine engine;
    FeedErrors ring;
    FeedRunner runner(engine.call(), nullptr, ring);
    KWBoard board;
    board.ok = true;
    board.terms.emplace();
    KWTerm term;
    term.term = "alpha";
    term.rank = 3;
    term.rankDay = "2026-11-15";
    board.terms->push_back(term);
    // The board is encoded back into the JSON of the list feed, so the view loads it by its usual
    // path.
    engine.answer("list", FeedRecord::encode(board).dump());
    engine.answer("ratings", R"({"ok":true,"countries":[]})");

    // The window's start: the board shows before the stored session's console exists.
    ConsoleHub hub(deps(true));
    // One link serves as the console of both the controller and the ideas panel, and follow() ties
    // it to the view. The hub, the link and the runner are declared before the holder, so the
    // holder and the view it owns are destroyed first and never outlive what they point to.
    IdeasConsoleLink link(hub);
    KeywordsView::Deps viewDeps;
    viewDeps.controller.feeds = &runner;
    viewDeps.controller.console = &link;
    viewDeps.ideasConsole = &link;
    QWidget holder;
    UiContext context;
    context.snapshot = true;
    context.boardWidth = 1300;
    UiContext::set(&holder, context);
    auto* view = new KeywordsView(AppRow{"123", "app", "App"}, "us", "", std::nullopt, viewDeps, &holder);
    link.follow(*view);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    holder.resize(1300, 800);
    holder.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->controller().board().has_value(); }));
    // Lets events queued by the board's arrival run before the tile is looked up.
    QCoreApplication::processEvents();
    auto* tile = view->findChild<PopularityTile*>();
    ASSERT_NE(tile, nullptr);
    // The hub has not been started, so there is no console to ask: the banner and the tile both
    // say that nothing is connected. These checks also keep the later ones from passing without a
    // change.
    EXPECT_TRUE(view->adsBanner()->isVisible());
    EXPECT_TRUE(tile->form().notConnected);

    hub.start();
    ASSERT_TRUE(TestKit::spinUntil([&] { return made; }));
    rig.page.reply(200, rowsReply());
    ASSERT_TRUE(rig.console->check(1));
    // No board switch: the sign-in alone clears the banner and the tile.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !view->adsBanner()->isVisible(); }));
    EXPECT_FALSE(tile->form().notConnected);
}

// The window as it runs: the root view's boards read the console through
// the hub, over the rig's console.
class ConsoleHubWindowTest : public WidgetTest::WindowFixture {
protected:
    void SetUp() override {
        WidgetTest::WindowFixture::SetUp();
        rig.remembered = "123";
        rig.onConsole();
    }
    // A failed ASSERT leaves the test while the worker still waits in its pause, and destroying a
    // joinable std::thread ends the process. Releasing it before the join lets the join return.
    void TearDown() override {
        if (fetch.joinable()) {
            release();
            fetch.join();
        }
        WidgetTest::WindowFixture::TearDown();
    }

    ConsoleHub::Deps deps() {
        ConsoleHub::Deps deps;
        deps.current = [this]() -> AdsConsole* { return made ? rig.console.get() : nullptr; };
        deps.make = [this]() -> AdsConsole& {
            made = true;
            return *rig.console;
        };
        // In these tests a session is stored, so starting the hub leads to a console.
        deps.sessionStored = [] { return true; };
        deps.background = [](std::function<void()> work) { work(); };
        return deps;
    }

    // Shows the window; its keywords board once it has its list, or null.
    KeywordsView* showBoard(RootView& view) {
        view.resize(1400, 800);
        view.show();
        KeywordsView* board = nullptr;
        WidgetTest::waitUntil([&] {
            // The kept boards may not exist yet, and dynamic_cast gives null for a board of
            // another kind; in both cases the wait goes on.
            board = view.keptBoards() ? dynamic_cast<KeywordsView*>(view.keptBoards()->currentBoard()) : nullptr;
            return board && board->controller().board().has_value();
        });
        // The wait can also end by timing out, so the condition is tested once more before the
        // board is handed out.
        return board && board->controller().board().has_value() ? board : nullptr;
    }

    // A fetch of one keyword on a worker, as a refresh started elsewhere
    // (the popover, the keep-alive) runs; it holds in its pause after the
    // page answered, with its progress published, until released.
    void startFetch() {
        rig.page.reply(200, rowsReply());
        // The hook runs on the worker when the console sleeps on the rig's clock, so blocking in
        // it holds the fetch at that point. The pause is recorded and announced under the mutex
        // before the worker waits for its release.
        rig.clock.onSleep = [this] {
            std::unique_lock lock(mutex);
            paused = true;
            wake.notify_all();
            // The predicate keeps a spurious wakeup from ending the pause, and lets a release that
            // came first pass straight through.
            wake.wait(lock, [this] { return released; });
        };
        fetch = std::thread([this] { rig.console->fetchAndStore("us", {"probe"}); });
        std::unique_lock lock(mutex);
        // The wait is bounded, so a fetch that never pauses fails the caller's check of paused
        // instead of hanging the test.
        wake.wait_for(lock, std::chrono::seconds(20), [this] { return paused; });
    }
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }

    ConsoleRig rig;
    bool made = false;
    std::thread fetch;
    std::mutex mutex;
    std::condition_variable wake;
    bool paused = false, released = false;
};

TEST_F(ConsoleHubWindowTest, TheProgressOfAFetchShowsInTheKeywordsTileAndTheFindKeywordsPanel) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"},{"term":"sleep"}]})");
    engine.answer("ratings", R"({"ok":true,"countries":[]})");
    ConsoleHub hub(deps());
    RootView::Hooks hooks;
    hooks.console = &hub;
    std::unique_ptr<RootModel> model = makeModel();
    RootView view(*model, hooks);
    KeywordsView* board = showBoard(view);
    ASSERT_TRUE(board);
    // Signed in, with nothing left to fetch for this board.
    hub.start();
    rig.page.reply(200, rowsReply());
    ASSERT_TRUE(rig.console->check(1));
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return board->controller().connected() == true; }));
    board->controller().setInspector(true);
    IdeasPanel* panel = nullptr;
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return (panel = board->findChild<IdeasPanel*>()) != nullptr; }));
    auto* tile = board->findChild<PopularityTile*>();
    ASSERT_NE(tile, nullptr);
    // Waits out the board's own resolving, so that its progress can't be taken for that of the
    // fetch started below.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !board->controller().resolving(); }));
    WidgetTest::drain();
    // Neither the panel nor the tile may show the progress yet, or the waits after startFetch()
    // would pass without it. isVisibleTo(panel) looks at the hiding between the widget and the
    // panel and leaves out the panel's own ancestors.
    EXPECT_FALSE(panel->statusLine()->isVisibleTo(panel) && panel->busyIndicator()->isVisibleTo(panel));
    EXPECT_NE(tile->form().status, "Popularity US 1/1");

    startFetch();
    ASSERT_TRUE(paused) << "the fetch never reached its pause";
    // No board switch and no other event: the published progress alone redraws both.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return tile->form().status == "Popularity US 1/1"; }))
        << tile->form().status.toStdString();
    EXPECT_TRUE(tile->form().statusAccent);
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return panel->statusLine()->text() == "Popularity US 1/1"; }))
        << panel->statusLine()->text().toStdString();
    EXPECT_TRUE(panel->busyIndicator()->isVisibleTo(panel));

    release();
    // After the join the worker has ended, so the rig's stored countries can be read below without
    // both threads touching them. The waits then run the event loop until the tile and the panel
    // have dropped the progress.
    fetch.join();
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return tile->form().status != "Popularity US 1/1"; }));
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return !panel->busyIndicator()->isVisibleTo(panel); }));
    EXPECT_EQ(rig.storedCountries, (std::vector<std::string>{"us"}));
}

// Signing in starts the board's refresh of its keywords that have no
// popularity. The status reads only the log of the refresh of every app and
// country: the window's refresh of one pair leaves it as it was, so the
// other country's count stays in the status.
TEST_F(ConsoleHubWindowTest, TheBoardsRefreshLeavesTheRefreshLogToTheRefreshOfEveryPair) {
    // Of the two terms only "tide clock" lacks a popularity, so the board's refresh has one
    // keyword to fetch.
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"},)"
                          R"({"term":"sea chart","popularity":{"pop100":48,"source":"console"}}]})");
    engine.answer("ratings", R"({"ok":true,"countries":[]})");
    rig.needPopReply = Engine::Value{{"ok", true}, {"terms", {"tide clock"}}};
    TestKit::TempDir data;
    // The pointer from getenv may go stale once setenv runs, so the value is copied before the
    // change. An unset variable is kept as nullopt, apart from one that is set but empty.
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::optional<std::string> saved = previous ? std::optional<std::string>(previous) : std::nullopt;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // Restoring in a destructor puts the variable back also when an ASSERT leaves the test early.
    struct Restore {
        std::optional<std::string> value;
        ~Restore() { value ? setenv("XDG_DATA_HOME", value->c_str(), 1) : unsetenv("XDG_DATA_HOME"); }
    } restore{saved};
    const std::filesystem::path log = data / "Ostralyn/popularity-refresh.log";
    // The log counts 5 keywords for us and 3 for gb, which makes the 8 expected at the end. A
    // board refresh that wrote its own us result over it would lose the 3 of gb.
    const std::string written = "2026-11-15T06:00:00Z\n123 us: 5\n123 gb: 3\n";
    std::filesystem::create_directories(log.parent_path());
    TestKit::writeFile(log, written);
    ASSERT_EQ(TestKit::readFile(log), written);

    // The desktop's own wiring, over the rig's console.
    ConsoleHub::Deps hubDeps = ConsoleHub::systemDeps();
    ConsoleHub::Deps rigDeps = deps();
    // These four come from the rig, so the hub works on the fake console and a session that counts
    // as stored; what else systemDeps() fills in stays as it is.
    hubDeps.current = rigDeps.current;
    hubDeps.make = rigDeps.make;
    hubDeps.sessionStored = rigDeps.sessionStored;
    hubDeps.background = rigDeps.background;
    ConsoleHub hub(hubDeps);
    std::unique_ptr<RootModel> model = makeModel({}, std::nullopt, [&](RootModel::Deps& deps) {
        deps.console = &hub;
        // The status is read by PopularityStatus::read and not canned, so the keyword count comes
        // from the log under XDG_DATA_HOME.
        deps.readStatus = [](std::optional<bool> connected, bool syncing, std::chrono::system_clock::time_point now) {
            return PopularityStatus::read(connected, syncing, now);
        };
    });
    // The model is the context object of both connections, so Qt drops them when it is destroyed.
    // It is declared after the hub and therefore goes first.
    QObject::connect(&hub, &ConsoleHub::changed, model.get(), [&model] { model->consoleChanged(); });
    QSignalSpy ended(&hub, &ConsoleHub::refreshEnded);
    QObject::connect(&hub, &ConsoleHub::refreshEnded, model.get(), [&model] { model->refreshStatus(); });
    RootView::Hooks hooks;
    hooks.console = &hub;
    RootView view(*model, hooks);
    KeywordsView* board = showBoard(view);
    ASSERT_TRUE(board);
    hub.start();
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return made; }));
    // Both replies are queued before the check, because a successful check sets off the board's
    // refresh, which then takes the second one.
    rig.page.reply(200, rowsReply());  // the sign-in check
    rig.page.reply(200, R"({"data":[{"name":"tide clock","popularity":35}]})");  // the board's refresh
    ASSERT_TRUE(rig.console->check(1));

    ASSERT_TRUE(WidgetTest::waitUntil([&] { return rig.storedRows.size() == 1; }));
    // The rows being stored is not yet the end of the refresh. Waiting for refreshEnded and then
    // draining gives the model time to read its status again before the log and the count are
    // compared.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return ended.count() > 0; }));
    WidgetTest::drain();
    EXPECT_EQ(TestKit::readFile(log), written);
    EXPECT_EQ(model->state().popStatus.keywords, 8);
    EXPECT_EQ(model->state().popStatus.signedIn, true);
}

TEST(PopularityStatusButtonFollows, AnOpenPopoverFollowsTheStatus) {
    KitTestApp::ensure();
    int refreshes = 0, signIns = 0;
    PopularityActions actions;
    actions.refresh = [&] { ++refreshes; };
    actions.signIn = [&] { ++signIns; };
    // The keep-alive state is canned, so the popover does not depend on the machine running the
    // test.
    PopularityStatusButton button(actions, [] { return KeepAliveStatus{KeepAliveStatus::Kind::enabled}; });
    PopularityStatus checking;  // no answer yet
    // While the answer is open the button and the popover differ: the button already reads as
    // signed out, the popover says that it is checking.
    button.setStatus(checking);
    EXPECT_EQ(button.text(), "Popularity · signed out");

    button.show();
    button.click();
    ASSERT_TRUE(button.isOpen());
    EXPECT_EQ(button.popover()->adsLabel()->text(), "Checking…");
    EXPECT_EQ(button.popover()->mainButton()->text(), "Sign in");

    // The check answers while the popover shows.
    PopularityStatus signedIn;
    signedIn.signedIn = true;
    signedIn.level = PopularityStatus::Level::stale;
    // The new status has to reach the popover while it is open: its label and the text and action
    // of its main button change, and it stays open.
    button.setStatus(signedIn);
    ASSERT_TRUE(button.isOpen());
    EXPECT_EQ(button.popover()->adsLabel()->text(), "Signed in · read-only");
    EXPECT_EQ(button.popover()->mainButton()->text(), "Refresh now");
    // The same button that offered "Sign in" now runs refresh, and pressing it closes the popover.
    button.popover()->mainButton()->click();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(signIns, 0);
    EXPECT_FALSE(button.isOpen());
}

}  // namespace
