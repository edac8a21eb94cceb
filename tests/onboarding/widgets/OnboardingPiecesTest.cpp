/*
 * Checks the small widgets that the onboarding screens are put together from: step bar, titles,
 * choice rows and icon tiles. Values are read through accessors where they exist. Where only the
 * painting can tell, grab() renders the widget into an image and single pixels are examined.
 * Several tests give the widget a snapshot context first, so that animated values land at once and
 * no event loop has to run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "onboarding/widgets/OnboardingPieces.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"
#include "ui/KitTestApp.h"

namespace {

class OnboardingPiecesTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
};

// Drawn over transparency, so what the widget leaves unpainted stays clear.
QImage grab(QWidget& widget) {
    // A widget that was never shown has not been polished yet, and style or font changes made then
    // would be absent from the picture.
    widget.ensurePolished();
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Passing only DrawChildren leaves out DrawWindowBackground, which render() includes by
    // default and which would fill the clear pixels.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST_F(OnboardingPiecesTest, TheStepBarLightsCapsulesUpToTheStep) {
    struct Case {
        int at;
        int lit;
    };
    // Capsules count from 1, so step 0 lights none. A step past the end, 9 of 7, lights all seven
    // and no more.
    const Case cases[] = {{0, 0}, {1, 1}, {4, 4}, {7, 7}, {9, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at);
        StepBar bar(7, c.at);
        int lit = 0;
        for (int i = 1; i <= 7; ++i) lit += bar.lit(i) == 1.0 ? 1 : 0;
        EXPECT_EQ(lit, c.lit);
        for (int i = c.lit + 1; i <= 7; ++i) EXPECT_EQ(bar.lit(i), 0.0);
    }
}

TEST_F(OnboardingPiecesTest, TheStepBarKeepsToAtMost520PixelsAndPaintsAccentOnlyWhereLit) {
    StepBar bar(7, 3);
    // The first value marks the surroundings as a picture and the last one is reduced motion.
    UiContext::set(&bar, {true, 1400, Appearance::light, false});
    bar.resize(900, 4);
    const QImage image = grab(bar);
    const QColor accent = Theme::of(Appearance::light).accent;
    // Samples halfway down the 4 pixel bar. rgb() drops the alpha, so this compares colour only.
    auto isAccent = [&](int x) { return image.pixelColor(x, 2).rgb() == accent.rgb(); };
    // 520 centred in 900: capsules run from 190 to 710, each about 69 wide.
    EXPECT_EQ(image.pixelColor(100, 2).alpha(), 0);
    // Seven capsules of 69 leave about 37 of the 520 for six gaps, so one starts roughly every 75
    // pixels. The samples at 225, 375 and 450 therefore fall near the middle of the first, third
    // and fourth.
    EXPECT_TRUE(isAccent(225));   // first
    EXPECT_TRUE(isAccent(375));   // third
    EXPECT_FALSE(isAccent(450));  // fourth
    EXPECT_EQ(image.pixelColor(800, 2).alpha(), 0);
    // Drawn for a picture, a new step shows at once.
    bar.setAt(5);
    EXPECT_EQ(bar.lit(5), 1.0);
}

TEST_F(OnboardingPiecesTest, AStepTitleShowsItsSubLineOnlyWhenGiven) {
    StepTitle plain("Pick your app");
    EXPECT_EQ(plain.subtitleLabel(), nullptr);
    StepTitle two("Pick your app", QString("First line\nsecond line"));
    ASSERT_NE(two.subtitleLabel(), nullptr);
    // Plain text keeps any markup in an app's name from being interpreted.
    EXPECT_EQ(two.subtitleLabel()->textFormat(), Qt::PlainText);
    two.setSubtitle(std::nullopt);
    // Clearing the text removes the label rather than emptying it, so a pointer fetched earlier
    // must not be kept across setSubtitle().
    EXPECT_EQ(two.subtitleLabel(), nullptr);
}

TEST_F(OnboardingPiecesTest, ACentredStepTitleGetsTheHeightOfEveryLineItWraps) {
    // A centring row gives the title its preferred width: whatever that is,
    // each label must be as tall as its text at the width it got.
    struct Case {
        const char* name;
        int width;
        QString subtitle;
    };
    const Case cases[] = {
        {"fits on one line", 900, "Words that can bring Stillwater more downloads"},
        {"wraps", 300, "Words that can bring Stillwater more downloads"},
        {"explicit break", 900, "First line\nsecond line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget page;
        auto* column = new QVBoxLayout(&page);
        auto* title = new StepTitle("Stillwater's plan is ready", QString(), &page);
        column->addStretch(1);
        column->addWidget(title, 0, Qt::AlignHCenter);
        column->addStretch(1);
        page.resize(c.width, 600);
        page.show();
        // Set after the page is shown, so the title has to claim its new height from a layout that
        // has already run.
        title->setSubtitle(c.subtitle);
        QApplication::processEvents();
        // Forces any layout work still pending, so the sizes read below are final.
        page.layout()->activate();
        for (QLabel* label : {title->titleLabel(), title->subtitleLabel()}) {
            ASSERT_TRUE(label);
            EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
        EXPECT_LE(title->width(), c.width);
    }
}

TEST_F(OnboardingPiecesTest, AChoiceRowScalesByPickAndHoverUnlessMotionIsReduced) {
    struct Case {
        const char* name;
        bool picked;
        bool hovered;
        bool reduce;
        double scale;
    };
    // Being picked outranks hovering: both together give 1.02, not the product of the two. Reduced
    // motion pins the scale to 1.0, though hovered() still reports the pointer.
    const Case cases[] = {
        {"plain", false, false, false, 1.0},   {"hovered", false, true, false, 1.01},
        {"picked", true, false, false, 1.02},  {"picked and hovered", true, true, false, 1.02},
        {"reduced, picked", true, true, true, 1.0}, {"reduced, hovered", false, true, true, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChoiceRow row("Gearline", QString("Utilities"), c.picked, new IconTile("link", false), {});
        // Drawn for a picture, hovering takes effect at once.
        UiContext::set(&row, {true, 1400, Appearance::light, c.reduce});
        if (c.hovered) {
            QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
            // sendEvent() delivers synchronously, so the row needs neither a real pointer nor to
            // be shown.
            QApplication::sendEvent(&row, &enter);
        }
        EXPECT_EQ(row.hovered(), c.hovered);
        EXPECT_DOUBLE_EQ(row.scale(), c.scale);
    }
}

TEST_F(OnboardingPiecesTest, AChoiceRowRunsItsActionOnAClickAndLeavesPickingToTheCaller) {
    int runs = 0;
    ChoiceRow row("Paste link", std::nullopt, false, new IconTile("link", true), [&] { ++runs; });
    row.show();
    // The centre of the 400 by 64 row.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(200, 32));
    // The rounded corner is outside the hit area.
    QTest::mouseClick(&row, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(row.picked());
    EXPECT_EQ(row.size(), QSize(400, 64));
    // The icon is centred vertically: (64 - 40) / 2 = 12.
    EXPECT_EQ(row.icon()->geometry(), QRect(16, 12, 40, 40));
}

TEST_F(OnboardingPiecesTest, APickedRowDrawsTheAccentBorderAndAPlainOneDoesNot) {
    const QColor accent = Theme::of(Appearance::light).accent;
    for (bool picked : {false, true}) {
        SCOPED_TRACE(picked);
        ChoiceRow row("Gearline", std::nullopt, picked, new IconTile("link", false), {});
        // Reduced motion keeps a picked row at scale 1.0, so that its border isn't moved away from
        // the pixel sampled below.
        UiContext::set(&row, {true, 1400, Appearance::light, true});
        const QImage image = grab(row);
        // The middle of the top edge, well clear of the rounded corners.
        const QColor edge = image.pixelColor(200, 0);
        EXPECT_EQ(edge.rgb() == accent.rgb(), picked);
    }
}

TEST_F(OnboardingPiecesTest, AnIconTileSwitchesBetweenItsTwoLooksOnlyThroughOn) {
    IconTile tile("link", false);
    UiContext::set(&tile, {true, 1400, Appearance::light, false});
    const QImage off = grab(tile);
    tile.setOn(true);
    const QImage on = grab(tile);
    // The corner of the tile: faint accent when off, the solid gradient when on.
    EXPECT_LT(off.pixelColor(20, 3).alphaF(), 0.3);
    // The image started out transparent, so the alpha measures only what the tile itself painted.
    EXPECT_GT(on.pixelColor(20, 3).alphaF(), 0.95);
    EXPECT_NE(off, on);
}

}  // namespace
