/*
 * Paints the kit's small controls into images and reads the pixels back, and asks the moving ones
 * whether they are in motion. The spinner and the progress line run through one shared table of
 * cases, each placed on a host widget before the control is created under it and shown. Expected
 * motion is part of each case, so a new circumstance needs only a new row. Buttons are also
 * clicked and held down to check their reach and their colours.
 */
#include "ui/kit/ChromeButton.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/KitTestApp.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/UiContext.h"
#include "ui/kit/Theme.h"

class KitControlsTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
};

namespace {

QColor centreColour(QWidget& widget) {
    // grab() renders the widget even when it has not been shown, so callers only need to give it a
    // size first.
    QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

// Where a view may move: a window, a snapshot, a desktop that asks for less motion.
struct MotionCase {
    const char* name;
    // The first two are inputs for the context and the last is the expected result: either input
    // alone is enough to stop motion.
    bool snapshot, reduceMotion, moving;
};
constexpr MotionCase kMotionCases[] = {{"window", false, false, true},
                                       {"snapshot", true, false, false},
                                       {"reduced motion", false, true, false}};

// Only the host gets the context; the control under it has to find it there.
void placeIn(QWidget& host, const MotionCase& c) {
    UiContext context = UiContext::fallback();
    context.snapshot = c.snapshot;
    context.reduceMotion = c.reduceMotion;
    UiContext::set(&host, context);
}

}  // namespace

TEST_F(KitControlsTest, ChromeButtonHeightIsFixedAndTheWholeRectangleTakesClicks) {
    ChromeButton button(28);
    auto* text = button.addText("Check ranks");
    // No layout sizes the button here, so it takes its own hint before its height and width are
    // checked.
    button.resize(button.sizeHint());
    EXPECT_EQ(button.height(), 28);
    EXPECT_GE(button.width(), text->sizeHint().width() + 20) << "10 points of padding on each side";
    EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));  // outside the text
    // Aimed at the label, which is transparent to the mouse, so it counts only if it reaches the
    // button. One click here and one in the padding make two.
    QTest::mouseClick(text, Qt::LeftButton);                      // on the text
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(KitControlsTest, ChromeButtonHeldDownTheCardTurnsIntoTheAccentTint) {
    const Theme& theme = Theme::of(Appearance::light);
    EXPECT_EQ(ChromeButton::background(theme, false), theme.card);
    EXPECT_EQ(ChromeButton::background(theme, true), theme.tint(theme.accent));

    ChromeButton button(28);
    button.resize(80, 28);
    QColor up = centreColour(button);
    // Held down without a click, so the pressed colour is still there when the picture is taken.
    button.setDown(true);
    QColor down = centreColour(button);
    EXPECT_NE(up, down);
}

TEST_F(KitControlsTest, SymbolsKnownGlyphsDrawInkAndUnknownNamesStillDrawAShape) {
    // The last name is unknown to hasSymbol, yet it must pass the same ink check as the others, so
    // a missing glyph leaves a visible shape instead of a blank.
    for (const char* name : {"magnifyingglass", "chevron.down", "checkmark", "plus", "sun.max.fill",
                             "sidebar.trailing", "text.bubble", "flask", "no.such.symbol"}) {
        SCOPED_TRACE(name);
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSymbol(painter, image.rect(), name, Qt::black);
        // The painter has to finish before the image is read.
        painter.end();
        int inked = 0;
        // The comparison adds 1 for each pixel that is not fully transparent. The image starts out
        // transparent, so of its 576 pixels only painted ones count, and more than 20 are needed.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20);
    }
    EXPECT_TRUE(hasSymbol("magnifyingglass"));
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
}

TEST_F(KitControlsTest, SpinnerTurnsOnlyWhereMotionIsAllowedAndStopsWhenHidden) {
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        placeIn(host, c);
        auto* spinner = new Spinner(12, &host);
        host.show();
        // Asked after the host is shown, since a spinner that is hidden must not turn, whatever
        // its context allows.
        EXPECT_EQ(spinner->turning(), c.moving);
        spinner->hide();
        EXPECT_FALSE(spinner->turning());
    }
    // The arc is drawn: ink in the picture, and turning moves it.
    auto picture = [](double turn) {
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSpinner(painter, image.rect(), turn, Qt::black);
        return image;
    };
    EXPECT_NE(picture(0), picture(0.25));
    // Column 12 of row 1 is the top middle of the 24 by 24 picture.
    EXPECT_GT(qAlpha(picture(0).pixel(12, 1)), 100) << "the arc starts at twelve o'clock";
}

TEST_F(KitControlsTest, ProgressLineFillsItsShareAndSweepsOnlyWhereMotionIsAllowed) {
    const Theme& theme = Theme::of(Appearance::light);
    // Matches the accent exactly, so a blended pixel counts as unfilled; callers pick columns well
    // away from the edge of the fill.
    auto accentAt = [&](ProgressLine& bar, int x) {
        const QImage image = bar.grab().toImage();
        return image.pixelColor(x, image.height() / 2).rgb() == theme.accent.rgb();
    };
    {
        ProgressLine bar;
        UiContext::set(&bar, UiContext::fallback());
        bar.setRange(0, 100);
        bar.setValue(25);
        // A value of 25 in 0 to 100 fills 50 of the 200 columns, so column 30 lies inside the fill
        // and column 100 outside it.
        bar.resize(200, 6);
        EXPECT_TRUE(accentAt(bar, 30));
        EXPECT_FALSE(accentAt(bar, 100)) << "a quarter done fills a quarter of the track";
        bar.setFill(QColor(Qt::red));
        EXPECT_FALSE(accentAt(bar, 30)) << "a view's own colour replaces the accent";
    }
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        placeIn(host, c);
        auto* bar = new ProgressLine(&host);
        // An empty range means the amount of work is unknown, and this is the state in which the
        // bar sweeps.
        bar->setRange(0, 0);
        bar->setFixedSize(100, 6);
        host.show();
        EXPECT_EQ(bar->sweeping(), c.moving);
        // Only a still bar has a known picture: on a width of 100 the segment covers column 50 and
        // leaves column 2 bare. A sweeping one could be anywhere.
        if (!c.moving) {
            EXPECT_TRUE(accentAt(*bar, 50)) << "a still segment stands in the middle";
            EXPECT_FALSE(accentAt(*bar, 2));
        }
        bar->hide();
        EXPECT_FALSE(bar->sweeping());
        // Shown again first, so that the sweep's end below is due to the range and not to the bar
        // being hidden.
        bar->show();
        bar->setRange(0, 10);
        // Forces a paint, so the state is read after the bar has drawn itself with its new range.
        bar->grab();
        EXPECT_FALSE(bar->sweeping()) << "a bar given a range stops sweeping";
    }
}
