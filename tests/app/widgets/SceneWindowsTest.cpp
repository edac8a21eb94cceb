#include <gtest/gtest.h>

#include <stdexcept>

#include <QLabel>
#include <QWindow>

#include "app/widgets/SceneWindows.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "app/widgets/WidgetTestSupport.h"

namespace {

TEST(SceneWindows, EachWindowIsMadeOnceAndRaisedAfterwards) {
    KitTestApp::ensure();
    int asked = 0;
    SceneWindows scenes(
        [&asked]() -> AdsConsole& {
            ++asked;
            throw std::runtime_error("Apple Ads sign-in needs the web engine, which cannot start as root here.");
        },
        {});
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

}  // namespace

namespace {

TEST(SceneWindows, TheSignInWindowBelongsToTheMainWindowSoItStaysInFront) {
    KitTestApp::ensure();
    QWidget main;
    main.show();
    SceneWindows scenes([]() -> AdsConsole& { throw std::runtime_error("no web engine in this test"); }, {});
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

}  // namespace
