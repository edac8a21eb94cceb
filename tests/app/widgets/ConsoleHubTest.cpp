#include <gtest/gtest.h>

#include <QLabel>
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
#include "app/widgets/PopularityStatusButton.h"
#include "support/EventLoop.h"
#include "ui/KitTestApp.h"

namespace {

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
        deps.current = [this]() -> AdsConsole* { return made ? rig.console.get() : nullptr; };
        deps.make = [this]() -> AdsConsole& {
            ++makes;
            made = true;
            return *rig.console;
        };
        deps.sessionStored = [this, stored] {
            ++lookups;
            return stored;
        };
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

TEST_F(ConsoleHubTest, AStoredSessionStartsTheConsoleWhichAnswersForItself) {
    ConsoleHub hub(deps(true));
    hub.setCandidates({"123", "456"});
    QSignalSpy changed(&hub, &ConsoleHub::changed);
    hub.start();
    hub.start();  // once
    ASSERT_TRUE(TestKit::spinUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(makes, 1);
    EXPECT_EQ(hub.connected(), std::nullopt);  // the console is checking
    EXPECT_EQ(rig.console->candidates(), (std::vector<std::string>{"123", "456"}));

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
    engine.answer("list", FeedRecord::encode(board).dump());
    engine.answer("ratings", R"({"ok":true,"countries":[]})");

    // The window's start: the board shows before the stored session's console exists.
    ConsoleHub hub(deps(true));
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
    QCoreApplication::processEvents();
    auto* tile = view->findChild<PopularityTile*>();
    ASSERT_NE(tile, nullptr);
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

TEST(PopularityStatusButtonFollows, TheWordSaysCheckingAndAnOpenPopoverFollowsTheStatus) {
    KitTestApp::ensure();
    int refreshes = 0, signIns = 0;
    PopularityActions actions;
    actions.refresh = [&] { ++refreshes; };
    actions.signIn = [&] { ++signIns; };
    PopularityStatusButton button(actions, [] { return KeepAliveStatus{KeepAliveStatus::Kind::enabled}; });
    PopularityStatus checking;  // no answer yet
    button.setStatus(checking);
    EXPECT_EQ(button.text(), "Popularity · checking");
    PopularityStatus signedOut;
    signedOut.signedIn = false;
    EXPECT_EQ(PopularityStatusButton::stateWord(signedOut), "signed out");

    button.show();
    button.click();
    ASSERT_TRUE(button.isOpen());
    EXPECT_EQ(button.popover()->adsLabel()->text(), "Checking…");
    EXPECT_EQ(button.popover()->mainButton()->text(), "Sign in");

    // The check answers while the popover shows.
    PopularityStatus signedIn;
    signedIn.signedIn = true;
    signedIn.level = PopularityStatus::Level::stale;
    button.setStatus(signedIn);
    ASSERT_TRUE(button.isOpen());
    EXPECT_EQ(button.popover()->adsLabel()->text(), "Signed in · read-only");
    button.popover()->mainButton()->click();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(signIns, 0);
    EXPECT_FALSE(button.isOpen());
}

}  // namespace
