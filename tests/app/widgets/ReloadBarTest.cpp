/*
 * Checks the reload bar's sweep geometry as plain numbers, then its drawn pixels and its phase on
 * a real widget. Activity and the context's snapshot and reduced-motion flags together decide
 * between nothing, a still bar and a moving capsule.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "app/widgets/ReloadBar.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

TEST(ReloadBarTest, TheCapsuleSweepsFromJustLeftOfTheBarToJustPastIt) {
    struct Case {
        double phase;
        QRectF capsule;
    };
    // The capsule travels the bar's width plus its own: x is -60 + phase * 260, so phase 0.5 gives
    // 70.
    const Case cases[] = {{0, {-60, 0, 60, 2}}, {0.5, {70, 0, 60, 2}}, {1, {200, 0, 60, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        EXPECT_EQ(ReloadBar::capsule(200, c.phase), c.capsule);
    }
}

TEST(ReloadBarTest, InactiveDrawsNothingAndStillBarsStandForTheSweep) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        bool active, snapshot, reduce;
        bool sweeping;
        int alpha;  // of the middle pixel; -1: not checked (it moves)
    };
    const Case cases[] = {
        {"inactive", false, false, false, false, 0},
        {"reduced motion", true, false, true, false, 153},
        {"snapshot", true, true, false, false, 153},
        {"sweeping", true, false, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReloadBar bar;
        UiContext context;
        context.snapshot = c.snapshot;
        context.reduceMotion = c.reduce;
        UiContext::set(&bar, context);
        bar.resize(200, 10);
        bar.show();
        bar.setActive(c.active);
        EXPECT_EQ(bar.height(), ReloadBar::kHeight);  // the height stays either way
        EXPECT_EQ(bar.sweeping(), c.sweeping);
        EXPECT_EQ(bar.accessibleName(), c.active ? "Reloading" : "");
        // Where the moving capsule is depends on the time of the render, so no pixel is compared.
        if (c.alpha < 0) continue;
        QImage image(bar.size(), QImage::Format_ARGB32);
        // A new QImage holds undefined pixels; clearing it makes the alpha read below the bar's
        // own.
        image.fill(Qt::transparent);
        // DrawChildren alone leaves out the window background, which would make the pixel opaque.
        bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        QColor pixel = image.pixelColor(100, 1);
        EXPECT_NEAR(pixel.alpha(), c.alpha, 2);
        QColor accent = Theme::of(&bar).accent;
        if (c.alpha > 0) {
            EXPECT_NEAR(pixel.red(), accent.red(), 2);
            EXPECT_NEAR(pixel.green(), accent.green(), 2);
            EXPECT_NEAR(pixel.blue(), accent.blue(), 2);
        }
    }
}

TEST(ReloadBarTest, EachActivationSweepsAgainFromTheLeft) {
    KitTestApp::ensure();
    ReloadBar bar;
    bar.resize(200, 2);
    bar.show();
    bar.setActive(true);
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return bar.phase() > 0.2; }));
    bar.setActive(false);
    EXPECT_FALSE(bar.sweeping());
    bar.setActive(true);
    EXPECT_TRUE(bar.sweeping());
    // Read with no event turn after the restart: a sweep that went on from where it stopped would
    // still be above 0.2.
    EXPECT_LT(bar.phase(), 0.2);
}

}  // namespace
