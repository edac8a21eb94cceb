/*
 * Covers how the window's frame and pane sizes are written as text, read back, and fitted to the
 * screens at hand. The first tests call the parsing and fitting functions directly; the later ones
 * go through the stored preferences with real windows. Save, a possible change to the stored text,
 * and restore run in that order, with private preferences so that no pass sees another's values.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSplitter>
#include <QWidget>

#include "app/AppTestSupport.h"
#include "app/ShellPrefs.h"
#include "app/widgets/WidgetTestSupport.h"
#include "app/widgets/WindowLayout.h"
#include "settings/UserSettings.h"

namespace {

TEST(WindowLayout, FrameTextsParseOnlyWithFourNumbersAndASize) {
    struct Case {
        const char* text;
        std::optional<QRect> frame;
    };
    // The first four numbers count: later ones are ignored and a word between them is skipped, so
    // "10 x 20 1200 800" still reads. Three numbers, or a width of 0, give no frame.
    const Case cases[] = {
        {"10 20 1200 800", QRect(10, 20, 1200, 800)},
        {"10 20 1200 800 0 0 1920 1080", QRect(10, 20, 1200, 800)},
        {"  10  x 20 1200 800", QRect(10, 20, 1200, 800)},
        {"10 20 1200", std::nullopt},
        {"10 20 0 800", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(WindowLayout::frameFrom(c.text), c.frame);
    }
    EXPECT_EQ(WindowLayout::frameFrom(WindowLayout::frameText(QRect(5, 6, 700, 500))), QRect(5, 6, 700, 500));
}

TEST(WindowLayout, PaneSizesNeedOneReadableTextPerPane) {
    using Sizes = std::optional<QList<int>>;
    // The third number of each text, the width, is the pane's size: 240 and 1000. Spaces and tabs
    // around the numbers do not matter.
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240, 800", "241, 0,\t1000 , 800"}, 2), Sizes(QList<int>{240, 1000}));
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240, 800"}, 2), std::nullopt);
    // One short or unreadable text voids the whole list, even though the other pane's text is
    // good.
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, 240", "0, 0, 5, 5"}, 2), std::nullopt);
    EXPECT_EQ(WindowLayout::paneSizes({"0, 0, wide, 800", "0, 0, 5, 5"}, 2), std::nullopt);
}

// A frame the user left on a screen comes back as it was; one that no longer
// fits (another screen, a frame that crept down) is kept on a visible one.
TEST(WindowLayout, RestoredFramesStayOnAVisibleScreen) {
    const QRect left(0, 0, 1400, 900), right(1400, 0, 1920, 1080);
    struct Case {
        const char* what;
        QRect frame;
        QList<QRect> screens;
        QRect expected;
    };
    // A frame is moved before it is cut. With a bottom edge at 217 + 800 = 1017 on a 900-high
    // screen, y becomes 900 - 800 = 100; a height of 1200 is cut to 900 at y 0. The frame from x
    // 1300 to 2300 has 900 of its 1000 columns on the second screen, so it moves to that screen's
    // left edge at 1400.
    const Case cases[] = {
        {"inside the screen", QRect(100, 97, 1000, 700), {left}, QRect(100, 97, 1000, 700)},
        {"its bottom below the screen", QRect(100, 217, 1000, 800), {left}, QRect(100, 100, 1000, 800)},
        {"taller than the screen", QRect(100, 50, 1000, 1200), {left}, QRect(100, 0, 1000, 900)},
        {"on a screen that is gone", QRect(2500, 300, 1000, 700), {left}, QRect(400, 200, 1000, 700)},
        {"left of every screen", QRect(-3000, -50, 800, 600), {left, right}, QRect(0, 0, 800, 600)},
        {"mostly on the second screen", QRect(1300, 100, 1000, 700), {left, right}, QRect(1400, 100, 1000, 700)},
        {"no screens known", QRect(5, 6, 700, 500), {}, QRect(5, 6, 700, 500)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(WindowLayout::onScreen(c.frame, c.screens), c.expected);
    }

    // With the window manager's borders saved, the whole decorated frame fits.
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    // The last four numbers are the left, top, right and bottom borders. They add 21 + 5 = 26 to
    // the height, so an 800-high window goes to y 900 - 826 = 74, and a 900-high one is cut to 900
    // - 26 = 874.
    for (const auto& [text, expected] : {std::pair{"100 217 1000 800", QRect(100, 100, 1000, 800)},
                                         std::pair{"100 217 1000 800 1 21 1 5", QRect(100, 74, 1000, 800)},
                                         std::pair{"100 50 1000 900 1 21 1 5", QRect(100, 0, 1000, 874)}}) {
        SCOPED_TRACE(text);
        UserSettings::setText(WindowLayout::kFrameKey, text);
        QWidget window;
        // No splitter is passed, so only the frame is restored.
        WindowLayout::restore(window, nullptr, {left});
        // For a window, pos() counts the borders and size() does not, so this is not the same as
        // geometry().
        EXPECT_EQ(QRect(window.pos(), window.size()), expected);
    }
    EXPECT_EQ(WindowLayout::frameText(QRect(5, 6, 700, 500), QMargins(1, 21, 1, 5)), "5 6 700 500 1 21 1 5");
    EXPECT_EQ(WindowLayout::decorationsFrom("5 6 700 500 1 21 1 5"), QMargins(1, 21, 1, 5));
    // A frame text of another shape (a screen's frame after it) has no borders.
    EXPECT_EQ(WindowLayout::decorationsFrom("10 20 1200 800 0 0 1920 1080"), QMargins());
}

// A window with a two-pane splitter, laid out offscreen.
struct Shown {
    QWidget window;
    // Built with the window as its parent, so the window has to be declared before it. The
    // splitter in turn owns the labels added to it.
    QSplitter* split = new QSplitter(Qt::Horizontal, &window);

    Shown() {
        split->addWidget(new QLabel("side"));
        split->addWidget(new QLabel("detail"));
        // A one-pixel handle leaves 999 of the 1000 for the panes, which is why the sizes below
        // add up to it: 300 + 699 and 500 + 499.
        split->setHandleWidth(1);
        window.resize(1000, 600);
        // No layout ties the splitter to the window, so it is sized by hand.
        split->resize(1000, 600);
        window.show();
    }
};

TEST(WindowLayout, SavedPanesComeBackUnlessTheyNoLongerFit) {
    KitTestApp::ensure();
    for (bool narrowed : {false, true}) {
        SCOPED_TRACE(narrowed);
        AppTest::PrivatePreferences preferences;
        {
            // The inner block destroys the first window before the second one is built, so the
            // sizes can come back only through the preferences.
            Shown first;
            first.split->setSizes({300, 699});
            WindowLayout::save(first.window, first.split);
        }
        EXPECT_EQ(UserSettings::open()->value(WindowLayout::kPanesKey).toStringList().size(), 2);
        // A window saved narrower than its panes (another screen, say) makes them stale.
        if (narrowed) UserSettings::setText(WindowLayout::kFrameKey, "0 0 700 600");
        // Runs between saving and restoring. In the narrowed pass the saved panes need about 1000
        // and the stored frame is 700 wide, so they must not come back.
        ShellPrefs::clampSplitAutosave(1440);
        Shown second;
        // Starts from sizes that differ from the saved ones: 300 afterwards means restored, 500
        // means left alone.
        second.split->setSizes({500, 499});
        WindowLayout::restore(second.window, second.split, {QRect(0, 0, 1440, 900)});
        EXPECT_EQ(second.split->sizes().front(), narrowed ? 500 : 300);
        // The frame is restored even when the panes are not.
        EXPECT_EQ(second.window.width(), narrowed ? 700 : 1000);
    }
}

}  // namespace
