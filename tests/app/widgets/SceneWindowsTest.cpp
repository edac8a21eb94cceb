#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QThreadPool>
#include <QWebEngineView>
#include <QWindow>

#include "ads/AdsLoginView.h"
#include "ads/ConsoleRig.h"
#include "ads/WebAdsPage.h"
#include "ads/WebTestApp.h"
#include "app/AppTestSupport.h"
#include "app/widgets/SceneWindows.h"
#include "app/widgets/SettingsView.h"
#include "ui/kit/FormSection.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "app/widgets/WidgetTestSupport.h"
#include "fakes/FakeClock.h"
#include "ui/DialogOfWindow.h"

namespace {

TEST(SceneWindows, EachWindowIsMadeOnceAndRaisedAfterwards) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    int asked = 0;
    SceneWindows scenes(
        [&asked]() -> AdsConsole& {
            ++asked;
            throw std::runtime_error("Apple Ads sign-in needs the web engine, which cannot start as root here.");
        });
    // Settings asks for the console each time it opens, so its session rows
    // get an answer; a console that cannot run leaves the window usable.
    QWidget* settings = scenes.openSettings();
    EXPECT_EQ(settings->objectName(), "settings");
    EXPECT_EQ(settings->windowTitle(), "Settings");
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(scenes.openSettings(), settings);
    EXPECT_EQ(asked, 2);

    QWidget* signIn = scenes.openSignIn();
    EXPECT_EQ(signIn->objectName(), "ads-login");
    EXPECT_EQ(signIn->windowTitle(), "Apple Ads sign-in");
    EXPECT_EQ(scenes.openSignIn(), signIn);
    EXPECT_EQ(asked, 3);
    // A console that cannot run in this process: the window says why.
    bool said = false;
    for (QLabel* label : signIn->findChildren<QLabel*>())
        said = said || label->text() == "Apple Ads sign-in needs the web engine, which cannot start as root here.";
    EXPECT_TRUE(said);

    // A closed window goes; the next request makes it afresh.
    signIn->close();
    WidgetTest::drain();
    EXPECT_FALSE(scenes.signIn());
    scenes.openSignIn();
    EXPECT_EQ(asked, 4);
    scenes.signIn()->close();
    settings->close();
    WidgetTest::drain();
}

// The settings read the window's one signed-in state, which the toolbar and
// the diagnostics read too, also when no console could be made.
TEST(SceneWindows, SettingsSayWhatTheWindowKnowsOfTheSession) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    struct Case {
        const char* name;
        std::optional<bool> connected;
        const char* status;
        const char* button;
    };
    const Case cases[] = {
        {"no session stored", false, "Signed out", "Sign in to Apple Ads…"},
        {"looking for a stored session", std::nullopt, "Checking…", "Sign in to Apple Ads…"},
        {"proven", true, "Signed in · read-only", "Sign out and delete session…"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneWindows scenes([]() -> AdsConsole& { throw std::runtime_error("no web engine in this test"); },
                            [&c] { return c.connected; });
        QWidget* settings = scenes.openSettings();
        SettingsView* view = scenes.settingsView();
        ASSERT_TRUE(view);
        view->tabButton(SettingsTab::ads)->click();
        QStringList labels, buttons;
        for (QLabel* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view)) labels << label->text();
        for (QAbstractButton* button : view->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(view)) buttons << button->text();
        EXPECT_TRUE(labels.contains(c.status)) << labels.join(" | ").toStdString();
        EXPECT_TRUE(buttons.contains(c.button)) << buttons.join(" | ").toStdString();
        settings->close();
        WidgetTest::drain();
    }
}

TEST(SceneWindows, SettingsOpensOverTheMainWindowAndClosesWithEscOrCtrlW) {
    KitTestApp::ensure();
    // Clicking through the tabs keeps the last one in the preferences.
    AppTest::PrivatePreferences preferences;
    QWidget main;
    main.setGeometry(300, 200, 1000, 700);
    main.show();
    SceneWindows scenes([]() -> AdsConsole& { throw std::runtime_error("no console here"); });
    scenes.setOwner(&main);
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        const Qt::Key key = modifiers == Qt::NoModifier ? Qt::Key_Escape : Qt::Key_W;
        SCOPED_TRACE(key == Qt::Key_Escape ? "Esc" : "Ctrl+W");
        QWidget* settings = scenes.openSettings();
        ASSERT_TRUE(settings->isVisible());
        // A window of its own that belongs to the main window, over its middle.
        EXPECT_TRUE(settings->isWindow());
        EXPECT_EQ(settings->parentWidget(), &main);
        DialogOfWindow::expect(settings, &main, false);
        EXPECT_TRUE(main.frameGeometry().contains(settings->geometry().topLeft()));
        EXPECT_NEAR(settings->geometry().center().x(), main.frameGeometry().center().x(), 2);
        // As tall as its tab: no empty pane below the sections.
        SettingsView* view = scenes.settingsView();
        ASSERT_TRUE(view);
        // Each tab: the window as tall as its sections, with no empty pane below them.
        for (SettingsTab tab : {SettingsTab::general, SettingsTab::updates, SettingsTab::ads}) {
            QAbstractButton* button = view->tabButton(tab);
            QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
            WidgetTest::drain();
            int bottom = 0;
            for (QWidget* widget : view->findChildren<QWidget*>())
                if (auto* section = dynamic_cast<FormSection*>(widget); section && section->isVisibleTo(view))
                    bottom = std::max(bottom, section->mapTo(settings, QPoint(0, section->height())).y());
            EXPECT_EQ(settings->height(), view->fittedHeight());
            EXPECT_GE(settings->height() - bottom, 16) << static_cast<int>(tab);
            EXPECT_LE(settings->height() - bottom, 24) << static_cast<int>(tab);
        }
        settings->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : settings, key, modifiers);
        WidgetTest::drain();
        EXPECT_FALSE(scenes.settings());
    }
}

}  // namespace

namespace {

TEST(SceneWindows, TheSignInWindowBelongsToTheMainWindowSoItStaysInFront) {
    KitTestApp::ensure();
    QWidget main;
    main.show();
    SceneWindows scenes([]() -> AdsConsole& { throw std::runtime_error("no web engine in this test"); });
    scenes.setOwner(&main);
    QWidget* signIn = scenes.openSignIn();
    // Its own top-level window, transient for the main window.
    EXPECT_TRUE(signIn->isWindow());
    EXPECT_EQ(signIn->parentWidget(), &main);
    ASSERT_NE(signIn->windowHandle(), nullptr);
    EXPECT_EQ(signIn->windowHandle()->transientParent(), main.windowHandle());
    EXPECT_TRUE(signIn->isVisible());
    signIn->close();
    WidgetTest::drain();
}

// Asked for again while minimised, a window comes out of the taskbar:
// raised alone it would stay iconic and the user would see nothing happen.
TEST(SceneWindows, AWindowAskedForWhileMinimisedComesBack) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    SceneWindows scenes([]() -> AdsConsole& { throw std::runtime_error("no web engine in this test"); });
    const struct Case {
        const char* name;
        std::function<QWidget*()> open;
    } cases[] = {{"sign-in", [&] { return scenes.openSignIn(); }}, {"settings", [&] { return scenes.openSettings(); }}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* window = c.open();
        window->showMinimized();
        WidgetTest::drain();
        ASSERT_TRUE(window->isMinimized());
        EXPECT_EQ(c.open(), window);
        EXPECT_FALSE(window->isMinimized());
        EXPECT_TRUE(window->isVisible());
        window->close();
        WidgetTest::drain();
    }
}

// A sign-out leaves the shared page on the ended session's console; the
// sign-in window's next opening, a new window or the one still open, loads
// the console's home again, which leads to the sign-in page.
TEST(SceneWindows, TheSignInWindowAfterASignOutLoadsTheConsolesHomeAgain) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    SceneWindows scenes([&console]() -> AdsConsole& { return console; });
    auto loads = [&rig] { return rig.page.loads().size(); };
    const std::size_t start = loads();
    QWidget* signIn = scenes.openSignIn();
    EXPECT_EQ(loads(), start);

    console.markSignedOut();
    scenes.openSignIn();  // still open
    ASSERT_EQ(loads(), start + 1);
    EXPECT_EQ(rig.page.loads().back().url, rig.home());
    signIn->close();
    WidgetTest::drain();

    console.markSignedOut();
    scenes.openSignIn();  // made anew
    EXPECT_EQ(loads(), start + 2);
    scenes.openSignIn();
    EXPECT_EQ(loads(), start + 2);
    scenes.signIn()->close();
    WidgetTest::drain();
}

// While the page has the focus its render widget gets the keys; the
// window's own keys still close the window.
TEST(SceneWindows, TheSignInWindowClosesWithEscOrCtrlWWhileItsPageHasTheFocus) {
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    KitTestApp::ensure();
    Fakes::FakeClock clock;
    std::unique_ptr<WebAdsPage> page = WebTestApp::page();
    AdsConsole::Deps deps;
    deps.page = page.get();
    deps.clock = &clock;
    AdsConsole console(deps);
    QWidget main;
    main.show();
    SceneWindows scenes([&console]() -> AdsConsole& { return console; });
    scenes.setOwner(&main);
    const struct Case {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } cases[] = {{"Esc", Qt::Key_Escape, Qt::NoModifier}, {"Ctrl+W", Qt::Key_W, Qt::ControlModifier}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* signIn = scenes.openSignIn();
        auto* login = signIn->findChild<AdsLoginView*>();
        ASSERT_TRUE(login);
        QTest::mouseClick(login->leadIn()->signInButton(), Qt::LeftButton);
        ASSERT_TRUE(login->showsWeb());
        auto* web = qobject_cast<QWebEngineView*>(page->view());
        ASSERT_TRUE(web);
        bool loaded = false;
        QObject::connect(web, &QWebEngineView::loadFinished, signIn, [&loaded] { loaded = true; });
        web->setHtml("<input autofocus>");
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && web->focusProxy(); }, 20000));
        signIn->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(signIn));
        web->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == web->focusProxy(); }, 5000));
        QTest::keyClick(QApplication::focusWidget(), c.key, c.modifiers);
        WidgetTest::drain();
        EXPECT_FALSE(scenes.signIn());
        if (scenes.signIn()) scenes.signIn()->close();
        WidgetTest::drain();
    }
    // The window's checks run on the pool and read the console.
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace
