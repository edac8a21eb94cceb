#include <gtest/gtest.h>

#include <QImage>
#include <QWidget>

#include "ui/KitTestApp.h"
#include "ui/kit/TableCard.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// A board's table sits on the window's own ground, as the keyword, Discover
// and country tables do, and is told apart by its edge: no white sheet in
// light mode.
TEST(TableCard, TheGroundIsTheWindowsAndTheEdgeShows) {
    KitTestApp::ensure();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const Theme& theme = Theme::of(appearance);
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        QWidget board;
        UiContext context;
        context.appearance = appearance;
        UiContext::set(&board, context);
        board.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        board.resize(300, 200);
        auto* card = new TableCard(&board);
        card->setGeometry(20, 20, 260, 160);
        board.show();
        const QImage image = card->grab().toImage();
        const double ratio = image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(int(130 * ratio), int(80 * ratio)), theme.windowBackground)
            << image.pixelColor(int(130 * ratio), int(80 * ratio)).name().toStdString();
        // The 0.5-point edge along the left side, half-way down.
        EXPECT_NE(image.pixelColor(0, int(80 * ratio)), theme.windowBackground);
    }
}

}  // namespace
