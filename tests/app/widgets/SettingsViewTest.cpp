/*
 * Builds the settings widget against fakes, drives it with clicks and refreshes, and reads back
 * its labels, buttons and stored settings. The fixture hands the view closures over its own
 * members, so a test changes `connected` or `manager.state` and then builds a view or calls
 * refresh() to see the result. Two tests put the view inside a host window and let its `fit`
 * callback set that window's height. The last test leaves the fixture aside and runs the
 * executable, checking the exit status and the picture it writes.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "ads/KeepAliveAgent.h"
#include "app/AppTestSupport.h"
#include "app/Updater.h"
#include "app/widgets/SettingsView.h"
#include "app/widgets/WidgetTestSupport.h"
#include "settings/UserSettings.h"
#include "support/TestKit.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"

namespace {

using KeepAlive::AgentStatus;

// The systemd user manager as the agent row sees it.
class FakeManager : public KeepAlive::ServiceManager {
public:
    // Tests write this directly to put the agent in a given state; registering and unregistering
    // move it as well.
    AgentStatus state = AgentStatus::notRegistered;
    // When set, registerAgent throws a ServiceError carrying this text; when empty, registration
    // succeeds.
    std::optional<std::string> refusal;
    std::vector<std::string> registered;

    AgentStatus status() override { return state; }
    // Goes by the list and not by `state`: a test that merely sets `state` to enabled still gets
    // nullopt here, because nothing has been registered.
    std::optional<KeepAlive::Registration> probe() override {
        if (registered.empty()) return std::nullopt;
        return KeepAlive::Registration{registered.back(), 0};
    }
    void registerAgent(const std::string& executable) override {
        // The throw comes before either member changes, so a refused attempt leaves the list empty
        // and the state as it was. The refused case of the register test depends on this.
        if (refusal) throw KeepAlive::ServiceError(*refusal);
        registered.push_back(executable);
        state = AgentStatus::enabled;
    }
    void unregisterAgent() override { state = AgentStatus::notRegistered; }
    // Tied to notFound alone. The session table uses this same wording to check that the raw
    // message does not turn up as a label of its own.
    std::string problem() override { return state == AgentStatus::notFound ? "Failed to connect to bus: No medium found" : ""; }
};

// Owns what the view's closures refer back to. They capture `this`, and the updater is passed as a
// bare pointer, so a view has to be a local of the test body, where it is destroyed before the
// fixture.
class SettingsViewTest : public ::testing::Test {
protected:
    // Widgets can't be constructed without a QApplication, so the application has to be there
    // before a test body builds its view.
    void SetUp() override { KitTestApp::ensure(); }

    // Makes a fresh set on each call, so a test may alter its copy. Session and agent state are
    // read when the view asks, not when this runs, which is why a change made after construction
    // shows on the next refresh().
    SettingsView::Deps deps() {
        SettingsView::Deps deps;
        deps.connected = [this] { return connected; };
        deps.popularity = [](std::optional<bool>) { return PopularityStatus{}; };
        deps.keepAlive = [this] { return KeepAliveStatus::current(manager); };
        // Runs AgentRegistration itself against the fake manager, so a click on the register
        // button is followed through to registerAgent. The executable is only a path under the
        // temporary folder; the fixture creates no file there.
        deps.registerAgain = [this] {
            AgentRegistration::Deps agent;
            agent.manager = &manager;
            agent.executable = (dir_ / "ostralyn").string();
            agent.readSetting = UserSettings::text;
            agent.writeSetting = UserSettings::setText;
            return AgentRegistration::runAgain(agent);
        };
        deps.updater = &updater;
        // Signing in or out leaves just a name in `calls`. `connected` stays as it was, so a test
        // that wants the session to change has to set it.
        deps.signIn = [this] { calls.push_back("signIn"); };
        deps.signOut = [this] { calls.push_back("signOut"); };
        deps.version = "1.4";
        deps.build = "77";
        return deps;
    }
    // Gives the first button whose whole text matches, ellipsis included, or nullptr. Buttons on
    // tabs not on show are found too, so a hit says that the button exists, not that the user sees
    // it.
    QAbstractButton* button(QWidget& view, const QString& text) {
        for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
            if (b->text() == text) return b;
        return nullptr;
    }
    int visibleButtons(QWidget& view, const QString& text) {
        int count = 0;
        // isVisibleTo looks at the widgets between the button and the view, so a button on a
        // hidden tab counts as 0 even though findChildren returns it.
        for (QAbstractButton* b : view.findChildren<QAbstractButton*>())
            count += b->text() == text && b->isVisibleTo(&view) ? 1 : 0;
        return count;
    }
    // Finds hidden labels as well. That lets one view be checked for the texts of several tabs
    // without switching between them; where being on show matters, showsLabel is the one to use.
    bool hasLabel(QWidget& view, const QString& text) {
        for (QLabel* l : view.findChildren<QLabel*>())
            if (l->text() == text) return true;
        return false;
    }
    // A shown label with this text.
    bool showsLabel(QWidget& view, const QString& text) {
        for (QLabel* l : view.findChildren<QLabel*>())
            if (l->text() == text && l->isVisibleTo(&view)) return true;
        return false;
    }

    AppTest::PrivatePreferences preferences_;
    TestKit::TempDir dir_;
    FakeManager manager;
    PackageManagerUpdater updater;
    // The starting value, nullopt, is a session not known yet: the view says "Checking…" and
    // offers to sign in. With true it shows the signed-in texts.
    std::optional<bool> connected;
    std::vector<std::string> calls;
};

TEST_F(SettingsViewTest, TheChosenTabIsKeptForTheNextWindow) {
    {
        // The first view is confined to this block, so it is gone before the second is built, and
        // the second can learn the tab only from the stored setting.
        SettingsView view(deps());
        view.show();
        // With nothing stored, the view opens on the ads tab.
        EXPECT_EQ(view.tab(), SettingsTab::ads);
        QAbstractButton* general = view.tabButton(SettingsTab::general);
        QTest::mouseClick(general, Qt::LeftButton, {}, general->rect().center());
        EXPECT_EQ(view.tab(), SettingsTab::general);
        EXPECT_TRUE(button(view, "Reveal Data Folder")->isVisibleTo(&view));
    }
    EXPECT_EQ(UserSettings::text("settings.tab"), "general");
    // This view is never shown: the stored tab has to be applied by the constructor.
    SettingsView again(deps());
    EXPECT_EQ(again.tab(), SettingsTab::general);
    EXPECT_TRUE(again.tabButton(SettingsTab::general)->isChecked());
    EXPECT_EQ(again.tabButton(SettingsTab::updates)->text(), "Updates");
}

// Every control Tab reaches on each tab shows its focus, light and dark.
TEST_F(SettingsViewTest, EveryStopTheKeyboardReachesShowsItsFocus) {
    std::size_t reached = 0;
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look.toStdString());
        // Held until the end of the round, so the three views below are built and drawn while this
        // appearance is in force.
        const KitTestApp::DesktopIn desktop(appearance);
        for (SettingsTab tab : {SettingsTab::general, SettingsTab::updates, SettingsTab::ads}) {
            SCOPED_TRACE(static_cast<int>(tab));
            SettingsView view(deps());
            view.resize(SettingsView::kWidth, view.fittedHeight());
            view.show();
            // Keyboard focus goes to the active window only, so the walk can't start before
            // activation. The assertion ends the test if the window never becomes active.
            view.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
            QAbstractButton* chosen = view.tabButton(tab);
            QTest::mouseClick(chosen, Qt::LeftButton, {}, chosen->rect().center());
            // The fitted height belongs to the tab on show, so it is taken again after the click
            // has changed the tab.
            view.resize(SettingsView::kWidth, view.fittedHeight());
            // The tab's own button first, then what Tab reaches from it.
            auto stops = FocusWalk::tabStops(chosen, 30);
            stops.insert(stops.begin(), QPointer<QWidget>(chosen));
            reached += stops.size();
            FocusWalk::expectRings(stops, QString("settings-%1-tab%2").arg(look).arg(static_cast<int>(tab)));
        }
    }
    // The chosen tab button alone adds 1 in each of the 2 × 3 = 6 rounds, so a walk that found
    // nothing would stop at 6. Reaching 8 takes at least two stops found by the walk itself.
    EXPECT_GE(reached, 8u) << "the tabs and the general tab's three controls, in both appearances";
}

// Each row sets the session and the agent state first and builds a new view afterwards, so what is
// checked is how a view starts out and not how it changes.
TEST_F(SettingsViewTest, TheAppleAdsTabFollowsTheSessionAndTheAgent) {
    struct Case {
        std::optional<bool> connected;
        AgentStatus agent;
        const char* status;
        const char* button;  // the one sign-in or sign-out button shown
        // The sentence about the hourly keep-alive. `general` below holds the shorter wording for
        // the same state, and both must be present in the one view.
        const char* daily;
        // Among these rows, requiresApproval alone offers the button. The notFound row doesn't,
        // although its timer is off as well.
        bool offersRegistration;
        const char* general;
    };
    const Case cases[] = {
        {std::nullopt, AgentStatus::notRegistered, "Checking…", "Sign in to Apple Ads…",
         "Keep-alive off until you sign in to Apple Ads", false, "Off until you sign in to Apple Ads"},
        {true, AgentStatus::enabled, "Signed in · read-only", "Sign out and delete session…", "Hourly keep-alive is on",
         false, "On"},
        // No user service manager: a signed-in user learns why the timer is off.
        {true, AgentStatus::notFound, "Signed in · read-only", "Sign out and delete session…",
         "Keep-alive off: the desktop's service manager doesn't answer, so the hourly timer can't run", false,
         "Off: the desktop's service manager doesn't answer, so the hourly timer can't run"},
        {true, AgentStatus::requiresApproval, "Signed in · read-only", "Sign out and delete session…",
         "Keep-alive needs your OK in the service manager", true, "Needs your OK in the service manager"},
        {true, AgentStatus::other, "Signed in · read-only", "Sign out and delete session…", "Keep-alive unknown", false,
         "Unknown"},
    };
    for (const Case& c : cases) {
        // Four rows share the status "Signed in · read-only", so the keep-alive sentence is added
        // to tell them apart in a failure message.
        SCOPED_TRACE(c.status + std::string(" / ") + c.daily);
        connected = c.connected;
        manager.state = c.agent;
        SettingsView view(deps());
        view.show();
        // Both buttons exist in every row and exactly one is visible: the view hides the other
        // one, so the lookup must not give nullptr for either.
        for (const char* title : {"Sign in to Apple Ads…", "Sign out and delete session…"})
            EXPECT_EQ(button(view, title)->isVisibleTo(&view), std::string(title) == c.button) << title;
        EXPECT_TRUE(hasLabel(view, c.status));
        EXPECT_TRUE(hasLabel(view, c.daily));
        EXPECT_TRUE(hasLabel(view, c.general));
        EXPECT_TRUE(hasLabel(view, "Not synced on this computer yet"));
        // The Apple Ads tab is on show: only its registration button can be visible.
        EXPECT_EQ(visibleButtons(view, "Register Keep-alive Again"), c.offersRegistration ? 1 : 0);
        EXPECT_EQ(button(view, "Register Again"), nullptr) << "one wording for the one registration";
        // The state's words alone: no disclosure holds what systemctl said.
        const QString said = "no systemd user service manager answers: Failed to connect to bus: No medium found";
        const bool unavailable = c.agent == AgentStatus::notFound;
        EXPECT_FALSE(hasLabel(view, said));
        EXPECT_EQ(button(view, "Details"), nullptr);
        // Pictures are saved only if the variable names a folder, and only for the notFound row.
        // Events are processed before grab() so that the new tab and size have been laid out.
        if (const char* pictures = std::getenv("OSTRALYN_SETTINGS_PNG"); pictures && unavailable) {
            for (SettingsTab tab : {SettingsTab::ads, SettingsTab::general}) {
                view.setTab(tab);
                view.resize(SettingsView::kWidth, view.fittedHeight());
                QApplication::processEvents();
                view.grab().save(QString("%1/settings-%2.png").arg(pictures).arg(int(tab)));
            }
        }
        // click() works on a button whose tab is not on show, so this holds even after the picture
        // loop has moved to the general tab.
        button(view, c.button)->click();
        // `calls` keeps growing over the rows, so just the newest entry is compared.
        EXPECT_EQ(calls.back(), std::string(c.button) == "Sign in to Apple Ads…" ? "signIn" : "signOut");
    }
}

TEST_F(SettingsViewTest, SigningInElsewhereFlipsTheTabOnRefresh) {
    SettingsView view(deps());
    view.show();
    EXPECT_TRUE(button(view, "Sign in to Apple Ads…")->isVisibleTo(&view));
    connected = true;
    // Nothing tells the view that `connected` changed; refresh() has to ask the closure again.
    view.refresh();
    EXPECT_FALSE(button(view, "Sign in to Apple Ads…")->isVisibleTo(&view));
    EXPECT_TRUE(button(view, "Sign out and delete session…")->isVisibleTo(&view));
}

// The window is as tall as its tab; a reason that arrives with a later
// refresh and wraps over lines makes it taller instead of being cut.
TEST_F(SettingsViewTest, ALongerReasonOnRefreshGrowsTheWindowToShowItWhole) {
    connected = true;
    manager.state = AgentStatus::enabled;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    // Without margins the window's height equals the view's, so a height passed to `fit` is
    // exactly the room the view gets.
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new SettingsView(deps(), &window);
    column->addWidget(view);
    // The view can't size a window it merely sits in, so it reports the height it wants and the
    // host applies it. A test without such a host leaves `fit` unset.
    view->fit = [&window](int height) { window.setFixedSize(SettingsView::kWidth, height); };
    // Called by hand once for the starting height. Later calls have to come from the view.
    view->fit(view->fittedHeight());
    window.show();
    const int before = window.height();

    manager.state = AgentStatus::notFound;
    view->refresh();
    QApplication::processEvents();
    QLabel* reason = nullptr;
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text().startsWith("Keep-alive off: the desktop's service manager")) reason = label;
    ASSERT_NE(reason, nullptr);
    // The window has a fixed size, so it can't grow by layout alone: a greater height means that
    // refresh() went through `fit`.
    EXPECT_GT(window.height(), before);
    // For a label that wraps, heightForWidth is the height its lines need at the present width.
    // Anything less would cut off the last lines.
    EXPECT_GE(reason->height(), reason->heightForWidth(reason->width()));
}

// When no file manager shows the data folder, the window says so under the
// button, grows to show the whole line, and lets go of it on the next try.
TEST_F(SettingsViewTest, TheDataFolderNoteShowsUnderItsButtonUntilTheNextReveal) {
    int reveals = 0;
    SettingsView::Deps settings = deps();
    settings.revealDataFolder = [&] { ++reveals; };
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    auto* view = new SettingsView(std::move(settings), &window);
    column->addWidget(view);
    view->fit = [&window](int height) { window.setFixedSize(SettingsView::kWidth, height); };
    // The tab is chosen before the first fit, so `before` is the general tab's own height and the
    // later comparisons measure the note alone.
    view->setTab(SettingsTab::general);
    view->fit(view->fittedHeight());
    window.show();
    const int before = window.height();

    QAbstractButton* reveal = button(*view, "Reveal Data Folder");
    ASSERT_NE(reveal, nullptr);
    QTest::mouseClick(reveal, Qt::LeftButton, {}, reveal->rect().center());
    EXPECT_EQ(reveals, 1);

    const QString text = "No file manager could show /home/someone/.local/share/Ostralyn with a long folder name.";
    // The click only calls revealDataFolder. The failure text comes in separately through
    // showDataNote, so the test plays the part of the caller here.
    view->showDataNote(text);
    QApplication::processEvents();
    QLabel* note = nullptr;
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->text() == text) note = label;
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->isVisibleTo(&window));
    // Both points are mapped to the window, since each widget's own coordinates start at 0. A
    // button at y 100 that is 30 tall needs the note's top at 130 or lower.
    EXPECT_GE(note->mapTo(&window, QPoint()).y(), reveal->mapTo(&window, QPoint(0, reveal->height())).y());
    EXPECT_GT(window.height(), before);
    EXPECT_GE(note->height(), note->heightForWidth(note->width()));
    // Selectable text lets the user copy the path out of the note.
    EXPECT_TRUE(note->textInteractionFlags() & Qt::TextSelectableByMouse);

    view->showDataNote({});
    QApplication::processEvents();
    // `note` is still used after the text was cleared, so the label has to be hidden and kept, not
    // deleted.
    EXPECT_FALSE(note->isVisibleTo(&window));
    // Exact equality: the whole room taken by the note must be given back, spacing included.
    EXPECT_EQ(window.height(), before);
}

// The session stays unknown in both rows, so the change from "Off until you sign in" to "On" comes
// from the registration alone.
TEST_F(SettingsViewTest, TheAgentRowRegistersAgainAndShowsTheResult) {
    struct Case {
        const char* name;
        std::optional<std::string> refusal;
        const char* label;
        const char* result;
    };
    const Case cases[] = {
        {"registered", std::nullopt, "On", "Keep-alive on"},
        {"refused", "systemctl --user enable failed: no user manager", "Off until you sign in to Apple Ads",
         "Keep-alive off until you sign in to Apple Ads\n"
         "keep-alive agent register failed: systemctl --user enable failed: no user manager"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the state, the list and the refusal left by the row before. Assigning keeps the
        // object's address, which the closures rely on.
        manager = FakeManager{};
        manager.refusal = c.refusal;
        SettingsView view(deps());
        view.show();
        EXPECT_TRUE(hasLabel(view, "Off until you sign in to Apple Ads"));
        button(view, "Register Keep-alive Again")->click();
        // A refused attempt must leave no entry; an accepted one leaves exactly the path that
        // deps() put together.
        EXPECT_EQ(manager.registered,
                  c.refusal ? std::vector<std::string>{} : std::vector<std::string>{(dir_ / "ostralyn").string()});
        EXPECT_TRUE(hasLabel(view, c.label));
        // When refused, one label holds two lines, the state's sentence and then the error behind
        // its "register failed" prefix, so the whole text has to match.
        EXPECT_TRUE(hasLabel(view, c.result));
    }
}

TEST_F(SettingsViewTest, TheUpdatesTabShowsOnlyWhatCanHappen) {
    SettingsView view(deps());
    view.setTab(SettingsTab::updates);
    view.show();
    // Here no check can run: the reason and the installed version, nothing to press.
    EXPECT_TRUE(showsLabel(view, PackageManagerUpdater::kReason));
    EXPECT_TRUE(showsLabel(view, "Version 1.4 (77)"));
    // The controls exist but are hidden when no check can run, so the lookup succeeds and
    // visibility is what counts.
    for (const char* control : {"Check Now", "Check for updates automatically"})
        EXPECT_FALSE(button(view, control)->isVisibleTo(&view)) << control;
    EXPECT_FALSE(showsLabel(view, "Last checked"));

    // An updater that can check gets the toggle, the last check and "Check Now".
    struct CheckingUpdater : Updater {
        bool automatic = false;
        int checks = 0;
        bool canCheck() const override { return true; }
        std::optional<std::string> cannotCheck() const override { return std::nullopt; }
        std::optional<std::string> checkNow() override {
            ++checks;
            return std::nullopt;
        }
        bool automaticChecks() const override { return automatic; }
        void setAutomaticChecks(bool on) override { automatic = on; }
        // No check so far: the view turns this into the "Never" expected below.
        std::optional<std::chrono::system_clock::time_point> lastChecked() const override { return std::nullopt; }
    } checking;
    SettingsView::Deps withChecks = deps();
    // `checking` is declared before `able`, so it outlives the view that holds this pointer.
    withChecks.updater = &checking;
    SettingsView able(std::move(withChecks));
    able.setTab(SettingsTab::updates);
    able.show();
    EXPECT_FALSE(showsLabel(able, PackageManagerUpdater::kReason));
    EXPECT_TRUE(showsLabel(able, "Never"));
    QAbstractButton* automatic = button(able, "Check for updates automatically");
    ASSERT_TRUE(automatic->isVisibleTo(&able));
    QTest::mouseClick(automatic, Qt::LeftButton, {}, automatic->rect().center());
    // The click has to reach the updater as well as the button. Testing `isChecked` alone would
    // pass for a toggle that never called setAutomaticChecks.
    EXPECT_TRUE(checking.automatic);
    EXPECT_TRUE(automatic->isChecked());
    QAbstractButton* check = button(able, "Check Now");
    ASSERT_TRUE(check->isVisibleTo(&able));
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    EXPECT_EQ(checking.checks, 1);
}

TEST_F(SettingsViewTest, TheGeneralTabNamesTheAgentAsATimerAndKeepsTheUsageChoice) {
    SettingsView view(deps());
    view.setTab(SettingsTab::general);
    view.show();
    EXPECT_TRUE(showsLabel(view, "Keep-alive timer"));
    // Uses hasLabel, so the wording must be absent even from tabs that aren't on show.
    EXPECT_FALSE(hasLabel(view, "Keep-alive login item"));
    QAbstractButton* usage = button(view, "Share anonymous usage data");
    ASSERT_TRUE(usage);
    EXPECT_TRUE(usage->isChecked());  // on until the user turns it off
    QTest::mouseClick(usage, Qt::LeftButton, {}, usage->rect().center());
    EXPECT_FALSE(usage->isChecked());
    // The stored value is the reverse of the box: unchecking "Share" writes an opt-out of "true".
    EXPECT_EQ(UserSettings::text("analytics.optOut"), "true");
}

// The renderer's "Settings" state through the real executable, one PNG per tab.
TEST(SettingsState, RendersEachTabThroughTheExecutable) {
    struct Case {
        const char* slug;
        int status;
        // Looked for inside the error output, and only in rows with a nonzero status.
        const char* error;
    };
    const Case cases[] = {
        {"ads:signed-in", 0, ""},
        {"ads:signed-out", 0, ""},
        {"updates", 0, ""},
        {"general", 0, ""},
        {"privacy", 1, "the Settings snapshot needs a tab in its slug: ads, updates or general"},
    };
    // One folder serves all rows. HOME and the XDG folders point into it, so the runs keep away
    // from the settings of whoever starts the tests.
    TestKit::TempDir home;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        const std::filesystem::path out = home / ("settings-" + std::string(c.slug) + ".png");
        auto run = TestKit::ostralyn({"--snapshot", "Settings", c.slug, out.string(), "--appearance", "dark"},
                                     {{"VT_DB", (home / "keywords.sqlite").string()},
                                      {"HOME", home.path().string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"XDG_DATA_HOME", (home / "data").string()},
                                      {"XDG_STATE_HOME", (home / "state").string()}});
        EXPECT_EQ(run.status, c.status) << run.err;
        // A refused slug must name the valid tabs and leave no picture behind, so there is no
        // image to examine.
        if (c.status != 0) {
            EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
            EXPECT_FALSE(std::filesystem::exists(out));
            continue;
        }
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        // Compared in logical pixels: an image of 1040 × 800 with a ratio of 2 gives 520 × 400, as
        // does one of 520 × 400 with a ratio of 1.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(520, 400));
        // Nothing the renderer drew was kept as the user's choice of tab.
        EXPECT_FALSE(std::filesystem::exists(home / "config" / "Ostralyn" / "Ostralyn.conf"));
    }
}

}  // namespace
