/*
 * Swaps the application palette under an AppearanceFollower and checks that the fallback UiContext
 * and the follower's callback track whether the window colour is light or dark. The palette and
 * the fallback context are shared by the whole process, so the test saves both first and puts them
 * back at its end. Palettes set while a follower lives are followed by a drain of the event loop
 * before anything is read.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>

#include "app/widgets/Appearance.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/kit/Theme.h"

namespace {

QPalette paletteWithWindow(QColor window) {
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Window, window);
    return palette;
}

TEST(Appearance, FollowsTheDesktopPaletteAtStartAndOnChange) {
    KitTestApp::ensure();
    const QPalette original = QApplication::palette();
    const UiContext before = UiContext::fallback();
    QApplication::setPalette(paletteWithWindow(QColor(0xEC, 0xEC, 0xEC)));

    std::vector<Appearance> changes;
    {
        AppearanceFollower follower([&changes](Appearance now) { changes.push_back(now); });
        EXPECT_EQ(follower.appearance(), Appearance::light);
        EXPECT_EQ(UiContext::fallback().appearance, Appearance::light);

        QApplication::setPalette(paletteWithWindow(QColor(0x1E, 0x1E, 0x20)));
        WidgetTest::drain();
        EXPECT_EQ(UiContext::fallback().appearance, Appearance::dark);
        EXPECT_TRUE(Theme::of(static_cast<const QWidget*>(nullptr)).dark);

        // Another dark palette is no change of appearance.
        QApplication::setPalette(paletteWithWindow(QColor(0x10, 0x10, 0x10)));
        WidgetTest::drain();
        QApplication::setPalette(paletteWithWindow(QColor(0xF5, 0xF5, 0xF7)));
        WidgetTest::drain();
        EXPECT_EQ(UiContext::fallback().appearance, Appearance::light);
    }
    // Three palette changes give two entries: the light start is not reported, and 0x101010 after
    // 0x1E1E20 is still dark.
    EXPECT_EQ(changes, (std::vector<Appearance>{Appearance::dark, Appearance::light}));

    // Started under a dark desktop, it starts dark.
    QApplication::setPalette(paletteWithWindow(QColor(0x1E, 0x1E, 0x20)));
    {
        AppearanceFollower follower;
        EXPECT_EQ(UiContext::fallback().appearance, Appearance::dark);
    }
    QApplication::setPalette(original);
    UiContext::setFallback(before);
}

}  // namespace
