/*
 * Exercises the Apple Ads sign-in window against a scripted console, so that no test here waits
 * for real time. Most of the tests set a state on the fake, drive the view through its buttons or
 * refresh(), then let a queued pause or check end by hand and count what the view asked for. Two
 * table tests cover the plain functions that pick the status line and accept a browser address.
 * The last tests compare and save rendered images, which depend on the font, locale and
 * application-wide UI context set before a view is built.
 */
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QUrl>

#include "ads/AdsLoginView.h"
#include "ads/ConsoleRig.h"
#include "ads/WebTestApp.h"
#include "ui/KitTestApp.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

using Session = AdsConsole::Session;
using State = AdsConsole::State;
using namespace std::chrono_literals;

// The shared test application, with the locale and the kit's font pinned for the PNGs.
void application() {
    WebTestApp::ensure();
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setFont(Theme::asBody());
}

// The console as the view sees it: a state the test sets, checks that end
// when the test says, pauses that pass when the test says.
struct FakeConsole {
    // Read afresh through the state hook on each call. Changing it tells the view nothing: a test
    // has to call refresh(), or let a pause or check end, before the view can react.
    State state;
    // Counts checks when they start, not when they end, so it can be asserted while a check is
    // still running.
    int checks = 0;
    std::deque<std::function<void()>> running;  // `done` of checks not yet ended
    // Each entry pairs the requested delay with the work to run after it, oldest first. The delay
    // is only recorded, never waited for.
    std::deque<std::pair<std::chrono::milliseconds, std::function<void()>>> pauses;
    std::vector<QUrl> opened;

    // The hooks capture this object's address, so it must outlive the views built from them and
    // must not move. Assigning a new value to it is fine, because the address stays the same.
    AdsLoginView::Hooks hooks(QWidget* web = nullptr, std::function<void()> returnWeb = {}) {
        AdsLoginView::Hooks hooks;
        hooks.state = [this] { return state; };
        hooks.check = [this](std::function<void()> done) {
            ++checks;
            // A check may be started with no callback. An empty one is not queued, because calling
            // it later from endCheck() would throw.
            if (done) running.push_back(std::move(done));
        };
        hooks.schedule = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            pauses.emplace_back(delay, std::move(work));
        };
        hooks.createAccount = "https://signup.localhost/app-store";
        hooks.web = web;
        hooks.returnWeb = std::move(returnWeb);
        hooks.open = [this](const QUrl& url) { opened.push_back(url); };
        return hooks;
    }
    // Lets the oldest pending pause end; false when none is pending.
    bool passPause() {
        if (pauses.empty()) return false;
        // The work is moved out and its entry removed before it runs, because it may schedule the
        // next pause. Afterwards the queue holds just what is still pending, so a size of 1 means
        // the poll has rearmed itself.
        auto work = std::move(pauses.front().second);
        pauses.pop_front();
        work();
        return true;
    }
    // Ends the oldest running check by calling its callback; false when none is running. Tests set
    // the state before this call so that the callback sees the result of the check.
    bool endCheck() {
        if (running.empty()) return false;
        auto done = std::move(running.front());
        running.pop_front();
        done();
        return true;
    }
};

// Builds a state from positional arguments; the three trailing flags are offline, noOwnedApp and
// needsApp, in that order. An empty `connected` means not known yet, which differs from false.
State stateOf(std::optional<bool> connected, std::optional<Session> session = std::nullopt, bool offline = false,
              bool noOwnedApp = false, bool needsApp = false) {
    State state;
    state.connected = connected;
    state.session = session;
    state.offline = offline;
    state.noOwnedApp = noOwnedApp;
    state.needsApp = needsApp;
    return state;
}

class AdsLoginViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        application();
        // The fallback context is global to the process. It is reset before and after each test
        // because some tests switch it to snapshot or dark mode, which would change how later
        // views behave.
        UiContext::setFallback(UiContext{});
    }
    void TearDown() override { UiContext::setFallback(UiContext{}); }

    std::unique_ptr<AdsLoginView> shownView() {
        auto view = std::make_unique<AdsLoginView>(console.hooks());
        view->show();
        return view;
    }

    // As a fixture member it outlives the views a test body holds as locals, which the captured
    // address in the hooks relies on.
    FakeConsole console;
};

TEST(AdsStatusLineTest, FirstMatchingRowWins) {
    using Icon = AdsStatusLine::Icon;
    using Tone = AdsStatusLine::Tone;
    const QString offline = "You're offline. The page reloads when the connection is back.";
    const QString notOwned =
        "Signed in, but this Apple Ads account doesn't own any app you've added. Add your own app to get popularity.";
    const QString signedIn = "Signed in to Apple Ads. You can close this window.";
    const QString addApp =
        "Signed in? Ostralyn confirms it through an app your Apple Ads account owns. Add your app, then check again.";
    const QString unreachable = "Can't reach Apple Ads right now. Ostralyn keeps trying.";
    const QString signIn = "Sign in to Apple Ads below. Ostralyn only reads keyword popularity.";
    struct Case {
        const char* what;
        State state;
        AdsStatusLine expected;
    };
    // Several cases set more than one condition to pin the order of precedence. For instance,
    // needsApp gives the "Add your app" line when the session is unreachable and `connected` is
    // empty, yet with a signed-out session the same flag changes nothing and the sign-in line
    // stays.
    const Case cases[] = {
        {"offline beats everything", stateOf(true, Session::unreachable, true, true, true),
         {offline, Icon::offline, Tone::warn}},
        {"no owned app beats signed in", stateOf(true, Session::signedIn, false, true),
         {notOwned, Icon::none, Tone::warn}},
        {"signed in", stateOf(true, Session::signedIn), {signedIn, Icon::signedIn, Tone::good}},
        {"signed in beats unreachable", stateOf(true, Session::unreachable, false, false, true),
         {signedIn, Icon::signedIn, Tone::good}},
        {"unreachable with no app added", stateOf(std::nullopt, Session::unreachable, false, false, true),
         {addApp, Icon::none, Tone::warn}},
        {"unreachable", stateOf(false, Session::unreachable), {unreachable, Icon::none, Tone::warn}},
        {"needs an app but signed out", stateOf(false, Session::signedOut, false, false, true),
         {signIn, Icon::none, Tone::secondary}},
        {"nothing known yet", stateOf(std::nullopt), {signIn, Icon::none, Tone::secondary}},
        {"signed out", stateOf(false, Session::signedOut), {signIn, Icon::none, Tone::secondary}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(adsStatusLine(c.state), c.expected);
    }
}

TEST(AdsOpenableAddressTest, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* address;
        bool openable;
    };
    const Case cases[] = {
        {"https://searchads.apple.com/app-store", true},
        {"http://signup.localhost:8080/app-store", true},
        {"HTTPS://searchads.apple.com/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"mailto:someone@example.com", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(adsOpenableAddress(c.address), c.openable);
    }
}

TEST_F(AdsLoginViewTest, TheExplainerComesFirstUnlessTheSessionIsAlreadyProven) {
    struct Case {
        const char* what;
        std::optional<bool> connected;
        bool web;
    };
    const Case cases[] = {{"unknown", std::nullopt, false}, {"signed out", false, false}, {"signed in", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing an empty optional with true gives false, so only the "signed in" case gets a
        // session; "unknown" and "signed out" both leave it empty.
        console.state = stateOf(c.connected, c.connected == true ? std::optional(Session::signedIn) : std::nullopt);
        auto view = shownView();
        EXPECT_EQ(view->showsWeb(), c.web);
        // isHidden() tells whether the button itself was hidden. isVisible() would also be false
        // while its pane is not on show, and could not tell the two cases apart.
        EXPECT_EQ(view->checkButton()->isHidden(), c.web);
        if (c.web) {
            EXPECT_EQ(view->statusLabel()->text(), "Signed in to Apple Ads. You can close this window.");
        }
        view->hide();
    }
}

TEST_F(AdsLoginViewTest, TheExplainerSpeaksOfThisComputer) {
    auto view = shownView();
    QString words;
    // The newline keeps a phrase from matching across the end of one label and the start of the
    // next.
    for (auto* label : view->leadIn()->findChildren<QLabel*>()) words += label->text() + "\n";
    EXPECT_TRUE(words.contains("Your session stays on this computer.")) << words.toStdString();
    EXPECT_FALSE(words.contains("Mac")) << words.toStdString();
}

TEST_F(AdsLoginViewTest, SigningInShowsThePaneForGoodWhileTheWindowLives) {
    auto view = shownView();
    ASSERT_FALSE(view->showsWeb());
    view->leadIn()->signInButton()->click();
    EXPECT_TRUE(view->showsWeb());
    console.state = stateOf(false, Session::signedOut);
    view->refresh();
    EXPECT_TRUE(view->showsWeb());  // no way back to the explainer
    EXPECT_EQ(view->statusLabel()->text(), "Sign in to Apple Ads below. Ostralyn only reads keyword popularity.");
}

TEST_F(AdsLoginViewTest, TheCheckButtonRunsOneCheckAndIsDisabledOffline) {
    auto view = shownView();
    view->leadIn()->signInButton()->click();
    EXPECT_TRUE(view->checkButton()->isEnabled());
    // Taken after the sign-in click, so the assertion measures only what the check button adds.
    int before = console.checks;
    view->checkButton()->click();
    EXPECT_EQ(console.checks, before + 1);

    console.state.offline = true;
    view->refresh();
    EXPECT_FALSE(view->checkButton()->isEnabled());
    EXPECT_EQ(view->statusLabel()->text(), "You're offline. The page reloads when the connection is back.");

    console.state = stateOf(true, Session::signedIn);
    view->refresh();
    EXPECT_TRUE(view->checkButton()->isHidden());
}

// Steps through the poll by hand: pause, check, end of check, next pause. Two rounds give 2
// checks, three offline pauses leave the count at 2, and the first pause back online makes it 3.
TEST_F(AdsLoginViewTest, ThePaneChecksEveryFourSecondsUntilSignedIn) {
    auto view = shownView();
    EXPECT_TRUE(console.pauses.empty()) << "the explainer does not poll";
    view->leadIn()->signInButton()->click();
    ASSERT_EQ(console.pauses.size(), 1u);
    EXPECT_EQ(console.pauses.front().first, 4000ms);
    EXPECT_TRUE(view->polling());

    // Each pause is followed by one check; the next pause starts when it ends.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(console.passPause());
        EXPECT_EQ(console.checks, round);
        EXPECT_TRUE(console.pauses.empty()) << "no pause while the check runs";
        ASSERT_TRUE(console.endCheck());
        EXPECT_EQ(console.pauses.size(), 1u);
    }

    // Offline: the poll keeps pausing without checking.
    console.state.offline = true;
    // Each pass succeeds only if the one before it scheduled another pause, so three in a row show
    // that the poll stays alive offline.
    for (int round = 0; round < 3; ++round) ASSERT_TRUE(console.passPause());
    EXPECT_EQ(console.checks, 2);
    EXPECT_EQ(console.pauses.size(), 1u);

    // Back online; the check proves the session and the poll ends.
    console.state.offline = false;
    ASSERT_TRUE(console.passPause());
    EXPECT_EQ(console.checks, 3);
    // Set while the third check is still running, so its callback finds a signed-in state and
    // schedules no further pause.
    console.state = stateOf(true, Session::signedIn);
    ASSERT_TRUE(console.endCheck());
    EXPECT_TRUE(console.pauses.empty());
    EXPECT_FALSE(view->polling());
    EXPECT_EQ(view->statusLabel()->text(), "Signed in to Apple Ads. You can close this window.");
}

TEST_F(AdsLoginViewTest, ASignInAnnouncedDuringAPauseEndsThePoll) {
    auto view = shownView();
    view->leadIn()->signInButton()->click();
    console.state = stateOf(true, Session::signedIn);
    view->refresh();  // as the console's change signal does
    EXPECT_FALSE(view->polling());
    // The schedule hook offers no way to cancel, so the pause requested earlier still comes due.
    // Its work has to notice that the poll has ended, and neither check nor schedule again.
    ASSERT_TRUE(console.passPause());
    EXPECT_EQ(console.checks, 0);
    EXPECT_TRUE(console.pauses.empty());
}

// No pause has passed when the view leaves, so the single check counted comes from leaving itself.
// The third case closes and then destroys the view, and must still count 1, not 2.
TEST_F(AdsLoginViewTest, LeavingThePaneRunsOneLastCheckAndStopsThePoll) {
    struct Case {
        const char* what;
        std::function<void(std::unique_ptr<AdsLoginView>&)> leave;
    };
    const Case cases[] = {
        {"window closed", [](std::unique_ptr<AdsLoginView>& view) { view->close(); }},
        {"view destroyed", [](std::unique_ptr<AdsLoginView>& view) { view.reset(); }},
        {"closed, then destroyed",
         [](std::unique_ptr<AdsLoginView>& view) {
             view->close();
             view.reset();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the counters and queues of the previous case. That case's view was destroyed at
        // the end of its loop pass, so no live view sees the reset.
        console = FakeConsole{};
        auto view = shownView();
        view->leadIn()->signInButton()->click();
        ASSERT_EQ(console.pauses.size(), 1u);
        c.leave(view);
        EXPECT_EQ(console.checks, 1);
        // The pause that was pending when the pane left checks nothing.
        ASSERT_TRUE(console.passPause());
        EXPECT_EQ(console.checks, 1);
        EXPECT_TRUE(console.pauses.empty());
    }
}

TEST_F(AdsLoginViewTest, LeavingTheExplainerAloneChecksNothing) {
    auto view = shownView();
    view->close();
    EXPECT_EQ(console.checks, 0);
}

TEST_F(AdsLoginViewTest, OffScreenRenderingNeitherPollsNorChecks) {
    UiContext snapshot;
    snapshot.snapshot = true;
    // Must come before the view is built and shown, so that the view is in snapshot mode from the
    // start.
    UiContext::setFallback(snapshot);
    auto view = shownView();
    view->leadIn()->signInButton()->click();
    EXPECT_TRUE(view->showsWeb());
    EXPECT_TRUE(console.pauses.empty());
    EXPECT_FALSE(view->polling());
    // Closing and destroying are the two ways of leaving that would each count a check in normal
    // mode; here both must stay silent.
    view->close();
    view.reset();
    EXPECT_EQ(console.checks, 0);
}

TEST_F(AdsLoginViewTest, CreateAccountOpensOnlyAWebAddress) {
    struct Case {
        std::string address;
        bool opens;
    };
    const Case cases[] = {{"https://signup.localhost/app-store", true}, {"file:///etc/passwd", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.address);
        console.opened.clear();
        AdsLoginView::Hooks hooks = console.hooks();
        // Replaces the default address from hooks(); the view is never shown, as click() works on
        // a hidden button.
        hooks.createAccount = c.address;
        AdsLoginView view(hooks);
        view.leadIn()->createAccountButton()->click();
        // Asserted rather than expected, because the next lines index into the list.
        ASSERT_EQ(console.opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(console.opened[0], QUrl(QString::fromStdString(c.address)));
        }
    }
}

TEST_F(AdsLoginViewTest, TheSharedWebViewMovesBetweenHostsAndGoesBackToItsHolder) {
    QWidget holder;
    // The holder owns the widget through Qt's parent link. While a host is its parent, destroying
    // that host would delete the widget too, so it has to be handed back first.
    auto* web = new QWidget(&holder);
    int givenBack = 0;
    auto giveBack = [&] {
        ++givenBack;
        web->setParent(&holder);
    };
    // A host takes the widget by becoming its parent, and returns it on destruction only if it is
    // still the parent. Here the second host takes it from the first, so the count stays 0 when
    // the first goes and becomes 1 when the second goes.
    auto first = std::make_unique<WebHost>(web, giveBack);
    EXPECT_EQ(web->parentWidget(), first.get());
    auto second = std::make_unique<WebHost>(web, giveBack);
    EXPECT_EQ(web->parentWidget(), second.get());
    first.reset();  // the view is no longer the first host's to return
    EXPECT_EQ(givenBack, 0);
    second.reset();
    EXPECT_EQ(givenBack, 1);
    EXPECT_EQ(web->parentWidget(), &holder);

    // The window's pane hosts it too, and gives it back when the window goes.
    auto view = std::make_unique<AdsLoginView>(console.hooks(web, giveBack));
    // Tests for an ancestor, not a direct parent, so the pane may place the widget inside a host
    // of its own.
    EXPECT_TRUE(view->webPane()->isAncestorOf(web));
    view.reset();
    EXPECT_EQ(givenBack, 2);
    EXPECT_EQ(web->parentWidget(), &holder);
}

TEST_F(AdsLoginViewTest, FollowsTheConsolesAnnouncedChanges) {
    ConsoleRig rig;
    AdsLoginView view(rig.make());
    view.leadIn()->signInButton()->click();
    EXPECT_TRUE(view.checkButton()->isEnabled());
    // No refresh() follows: the view has to pick up the change from the console's own
    // announcement.
    rig.console->pathUpdate(false);
    EXPECT_EQ(view.statusLabel()->text(), "You're offline. The page reloads when the connection is back.");
    EXPECT_FALSE(view.checkButton()->isEnabled());
}

// The sign-in window follows the desktop from light to dark: built in light
// and switched, it draws exactly as one built in dark, on the explainer and
// on the web pane with its status line.
TEST_F(AdsLoginViewTest, TakesTheNewAppearanceWhenTheDesktopChangesIt) {
    // The palette belongs to the application shared by the tests, so it is put back at the end.
    // The loop uses only EXPECT checks; an ASSERT would return early and skip the restore.
    const QPalette saved = QApplication::palette();
    auto desktopTurns = [](Appearance appearance) {
        // The windowed application's follower sets the context before any view hears of the palette.
        UiContext context;
        context.appearance = appearance;
        context.snapshot = true;  // the explainer's animation stands still
        UiContext::setFallback(context);
        const Theme& theme = Theme::of(appearance);
        QApplication::setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        // Delivers events still queued after the palette change, so that they are handled before
        // an image is grabbed.
        QCoreApplication::sendPostedEvents();
    };
    struct Case {
        const char* what;
        State state;
    };
    const Case cases[] = {{"explainer", stateOf(false, Session::signedOut)},
                          {"signed-in pane", stateOf(true, Session::signedIn)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        console.state = c.state;
        desktopTurns(Appearance::light);
        // Stays alive through the turn to dark, while the view it is compared with is built only
        // afterwards.
        auto switched = shownView();
        QImage light = switched->grab().toImage();
        desktopTurns(Appearance::dark);
        auto fresh = shownView();
        QImage dark = fresh->grab().toImage();
        // Guards the comparison below: if the drawing ignored the appearance, the switched and
        // fresh images would match without proving anything.
        EXPECT_NE(light, dark);
        EXPECT_EQ(switched->grab().toImage(), dark);
    }
    QApplication::setPalette(saved);
}

// PNGs for a person to look at: the explainer and the status bar's rows,
// in light and dark, under the build folder's tests/gallery/.
class AdsGallery : public AdsLoginViewTest {
protected:
    static UiContext contextOf(Appearance appearance) {
        UiContext context;
        context.appearance = appearance;
        context.snapshot = true;
        return context;
    }
};

TEST_F(AdsGallery, RendersTheExplainerAndTheStatusRows) {
    // The path is relative to the working directory. A folder that already exists is not an error,
    // and saving replaces earlier pictures of the same name.
    std::filesystem::create_directories("gallery");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        SCOPED_TRACE(dark ? "dark" : "light");
        const Theme& theme = Theme::of(appearance);
        UiContext::setFallback(contextOf(appearance));

        QWidget host;
        UiContext::set(&host, contextOf(appearance));
        host.setPalette(KitTestApp::galleryPalette(theme, theme.canvas));
        host.resize(900, 700);
        auto* leadIn = new AdsLeadIn([] {}, "https://signup.localhost/app-store", &host);
        leadIn->resize(900, 700);
        QImage picture = leadIn->grab().toImage();
        ASSERT_TRUE(picture.save(QString("gallery/ads-leadin-%1.png").arg(dark ? "dark" : "light")));
        // Samples a point near the corner, away from the content, to confirm that the background
        // is the theme's canvas colour.
        EXPECT_EQ(picture.pixelColor(2, 2), theme.canvas);

        // One bar per row of the status table, stacked.
        const State rows[] = {
            stateOf(false, Session::unreachable, true),
            stateOf(true, Session::signedIn, false, true),
            stateOf(true, Session::signedIn),
            stateOf(std::nullopt, Session::unreachable, false, false, true),
            stateOf(false, Session::unreachable),
            stateOf(std::nullopt),
        };
        // Six rows of 56 pixels make a sheet 336 high, with bars starting at 0, 56 and so on up to
        // 280. The 6 is not derived from the array, so adding a row means changing it here too.
        QImage sheet(900, 6 * 56, QImage::Format_ARGB32);
        sheet.fill(theme.canvas);
        QPainter painter(&sheet);
        int y = 0;
        for (const State& state : rows) {
            console.state = state;
            auto* view = new AdsLoginView(console.hooks(), &host);
            view->resize(900, 700);
            // Moves on from the explainer to the pane that carries the status bar. The signed-in
            // rows already start there. The snapshot context keeps this click from starting a
            // poll.
            view->leadIn()->signInButton()->click();
            QImage bar = view->statusBar()->grab().toImage();
            painter.drawImage(0, y, bar);
            y += 56;
            // The host would otherwise keep each view as a child until the end of the loop pass.
            delete view;
        }
        // Finishes painting before the sheet is written to disk.
        painter.end();
        ASSERT_TRUE(sheet.save(QString("gallery/ads-status-%1.png").arg(dark ? "dark" : "light")));
    }
}

}  // namespace
