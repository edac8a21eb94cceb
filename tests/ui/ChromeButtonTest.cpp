/*
 * Checks a button of fixed height by its size, its clicks and its drawn pixels, and the symbol
 * painter by the ink it leaves. The held-down colour is tested twice, as the value `background`
 * returns and as a change in the drawn button. Only the click test shows its button; the others
 * draw into images.
 */
#include "ui/kit/ChromeButton.h"

#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/KitTestApp.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

class ChromeButtonTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
};

namespace {

// grab() renders the widget without showing it. The middle pixel is the background only while
// nothing covers it, so pass a button without text.
QColor centreColour(QWidget& widget) {
    QImage image = widget.grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

}  // namespace

TEST_F(ChromeButtonTest, HeightIsFixedAndTheWholeRectangleTakesClicks) {
    ChromeButton button(28);
    auto* text = button.addText("Check ranks");
    button.resize(button.sizeHint());
    EXPECT_EQ(button.height(), 28);
    EXPECT_GE(button.width(), text->sizeHint().width() + 20) << "10 points of padding on each side";
    EXPECT_TRUE(text->testAttribute(Qt::WA_TransparentForMouseEvents));

    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    button.show();
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(3, 3));  // outside the text
    // The text lets the mouse through, so this click has to reach the button too and make the
    // second of the two.
    QTest::mouseClick(text, Qt::LeftButton);                      // on the text
    EXPECT_EQ(clicked.count(), 2);
}

TEST_F(ChromeButtonTest, HeldDownTheCardTurnsIntoTheAccentTint) {
    const Theme& theme = Theme::of(Appearance::light);
    EXPECT_EQ(ChromeButton::background(theme, false), theme.card);
    EXPECT_EQ(ChromeButton::background(theme, true), theme.tint(theme.accent));

    ChromeButton button(28);
    button.resize(80, 28);
    QColor up = centreColour(button);
    button.setDown(true);
    QColor down = centreColour(button);
    EXPECT_NE(up, down);
}

TEST_F(ChromeButtonTest, SymbolsKnownGlyphsDrawInkAndUnknownNamesStillDrawAShape) {
    for (const char* name : {"magnifyingglass", "chevron.down", "checkmark", "plus", "sun.max.fill",
                             "sidebar.trailing", "text.bubble", "flask", "no.such.symbol"}) {
        SCOPED_TRACE(name);
        QImage image(24, 24, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paintSymbol(painter, image.rect(), name, Qt::black);
        painter.end();
        int inked = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x) inked += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(inked, 20);
    }
    // Unknown names pass the ink check as well, so it takes this query to tell them from known
    // ones.
    EXPECT_TRUE(hasSymbol("magnifyingglass"));
    EXPECT_FALSE(hasSymbol("no.such.symbol"));
}
