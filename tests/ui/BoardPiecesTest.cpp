/*
 * Checks the small pieces a board is made of: money texts, the tone and chip of a return, a bar
 * and the spoken share of a ring. Texts and tones are compared as values, while the chip and the
 * bar are painted onto a small white image and judged by single pixels. Expected theme colours are
 * read from the light theme and not written out, so a changed palette does not break these tests.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <QImage>
#include <QPainter>

#include "ui/KitTestApp.h"
#include "ui/kit/BoardPieces.h"

namespace {

TEST(BoardPieces, MoneyInTheLocaleWithADollarSign) {
    KitTestApp::ensure();
    struct Case {
        std::optional<double> amount;
        bool cents;
        const char* expected;
    };
    // Without cents, halves round away from zero: 2.5 gives $3 and -2.5 gives $-3, with the minus
    // after the dollar sign. The value 9223372036854775808.0 is 2^63, one more than a signed
    // 64-bit integer holds, and converting it unchecked would be undefined in C++; the text shows
    // the largest integer instead.
    const Case cases[] = {{std::nullopt, false, "–"}, {std::nullopt, true, "–"},   {0.004, true, "$0.00"},
                          {1234.5, true, "$1,234.50"}, {1234.5, false, "$1,235"},  {1000000, false, "$1,000,000"},
                          {2.5, false, "$3"},          {-2.5, false, "$-3"},       {-12, false, "$-12"},
                          // Beyond the 64-bit range the ends stand in; not a number is no amount.
                          {1e30, false, "$9,223,372,036,854,775,807"},
                          {-1e30, false, "$-9,223,372,036,854,775,808"},
                          {9223372036854775808.0, false, "$9,223,372,036,854,775,807"},
                          {-9223372036854775808.0, false, "$-9,223,372,036,854,775,808"},
                          {INFINITY, false, "$9,223,372,036,854,775,807"},
                          {NAN, false, "–"}, {NAN, true, "–"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(money(c.amount, c.cents).toStdString(), c.expected);
    }
}

TEST(BoardPieces, ToneBoundaries) {
    KitTestApp::ensure();
    const Theme& theme = Theme::of(Appearance::light);
    struct Case {
        std::optional<double> roas;
        QColor solid;
    };
    QColor grey = theme.secondary;
    // setAlphaF() replaces the alpha, so the colour's own alpha is multiplied in: the grey is 35
    // percent of whatever the theme's secondary colour has.
    grey.setAlphaF(grey.alphaF() * 0.35);
    // A boundary belongs to the better tone: 1.0 is good, 0.7 is warn. NAN and an absent return
    // differ: NAN reaches neither bound and is bad, while an absent return is grey.
    const Case cases[] = {{1.0, theme.good},  {7.5, theme.good}, {0.7, theme.warn}, {0.99, theme.warn},
                          {0.69, theme.bad},  {-1, theme.bad},   {NAN, theme.bad},  {std::nullopt, grey}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.roas ? std::to_string(*c.roas) : "none");
        EXPECT_EQ(Tone::of(c.roas, theme).solid, c.solid);
    }
    EXPECT_EQ(Tone::of(1.0, theme).text, theme.goodText);
    EXPECT_EQ(Tone::of(0.7, theme).fill, theme.tint(theme.warn));
}

TEST(BoardPieces, RoasChipTextAndTone) {
    KitTestApp::ensure();
    struct Case {
        RoasChip chip;
        const char* text;
    };
    // The last field alone is enough to put ≥ before the number, as the return of 2 shows. Without
    // a number it adds nothing and the text is a dash.
    const Case cases[] = {{{1.85, false, false}, "×1.85"},
                          {{0.4, true, true}, "≥×0.40"},
                          {{2, false, true}, "≥×2.00"},
                          {{std::nullopt, false, true}, "–"},
                          {{std::nullopt, false, false}, "–"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.chip.text().toStdString(), c.text);
    }
    // A floor chip is grey whatever its return: its pixels match an absent return's fill.
    const Theme& theme = Theme::of(Appearance::light);
    // Paints one chip over white and returns a single pixel, at half height and 12 from the left,
    // as a sample of its fill.
    auto centreLeft = [&theme](RoasChip chip) {
        QImage image(80, 20, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintRoasChip(painter, QRectF(0, 0, 80, 20), chip, theme);
        painter.end();
        return image.pixelColor(12, 10);
    };
    EXPECT_EQ(centreLeft({2, false, true}), centreLeft({std::nullopt, false, false}));
    // The same return without the floor flag has another colour, which shows that the sampled
    // pixel does depend on the tone and that the equality above means something.
    EXPECT_NE(centreLeft({2, false, false}), centreLeft({std::nullopt, false, false}));
}

TEST(BoardPieces, BarClampsItsFraction) {
    KitTestApp::ensure();
    const Theme& theme = Theme::of(Appearance::light);
    auto paint = [&theme](double fraction) {
        QImage image(100, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        paintBar(painter, QRectF(0, 0, 100, 10), Bar{fraction, Qt::red, 100, 10}, theme);
        painter.end();
        return image;
    };
    // The image is 100 wide, so x reads as a percentage: at 0.5 the pixel at 40 is filled and the
    // one at 60 is not. A fraction above 1 fills the bar, and one below 0 leaves it unfilled.
    EXPECT_EQ(paint(1.5).pixelColor(90, 5), QColor(Qt::red));
    EXPECT_NE(paint(-0.2).pixelColor(10, 5), QColor(Qt::red));
    EXPECT_NE(paint(0).pixelColor(3, 5), QColor(Qt::red)) << "no minimum fill for 0";
    QImage half = paint(0.5);
    EXPECT_EQ(half.pixelColor(40, 5), QColor(Qt::red));
    EXPECT_NE(half.pixelColor(60, 5), QColor(Qt::red));
}

TEST(BoardPieces, MiniRingSpeaksTheUnclampedShare) {
    KitTestApp::ensure();
    // The spoken share is not cut at 100, so 1.2 is read as 120 percent. It is rounded to a whole
    // number: 0.125 is 12.5 percent and is read as 13.
    EXPECT_EQ(MiniRing({1.2, false}).accessibleText().toStdString(), "120 percent in the top 10");
    EXPECT_EQ(MiniRing({0.125, false}).accessibleText().toStdString(), "13 percent in the top 10");
    EXPECT_EQ(MiniRing({0, true}).accessibleText().toStdString(), "0 percent in the top 10");
}

}  // namespace
