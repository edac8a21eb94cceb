/*
 * Checks the theme's fonts, colours, number formats and brand gradient against literal values. The
 * font tests rest on two helpers: one lays a text out and lists the family behind each glyph run,
 * the other paints it into an image that can be compared whole. Each test calls
 * KitTestApp::ensure() before it touches a font or a colour, as Qt's font classes need an
 * application object.
 */
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>

#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/Theme.h"

namespace {

TEST(Theme, ShippedFamilyHasEqualDigitsInEveryNamedWeight) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        QFont font;
        int weight;
    };
    const Case cases[] = {{"asMicro", Theme::asMicro(), 500},     {"asCaption", Theme::asCaption(), 400},
                          {"asBody", Theme::asBody(), 400},       {"asEmphasis", Theme::asEmphasis(), 500},
                          {"asTitle", Theme::asTitle(), 600},     {"asMetric", Theme::asMetric(), 700},
                          {"asHero", Theme::asHero(), 700}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // QFont holds only what was asked for; QFontInfo tells what the system matched, so a
        // missing family or weight shows here.
        QFontInfo info(c.font);
        EXPECT_EQ(info.family(), "Lato");
        EXPECT_EQ(info.weight(), c.weight);  // a real face of that weight, not a synthesised one
        QFontMetricsF metrics(c.font);
        double zero = metrics.horizontalAdvance(QChar('0'));
        // Equal advances keep columns of numbers aligned and stop a changing value from shifting
        // its neighbours.
        for (char digit = '1'; digit <= '9'; ++digit) EXPECT_DOUBLE_EQ(metrics.horizontalAdvance(QChar(digit)), zero);
    }
}

// The families a text is drawn in, run by run.
QStringList familiesOf(const QString& text, const QFont& font) {
    // Glyph runs exist only once a line was created between beginLayout() and endLayout().
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    // A run ends where the font changes, so a fallback adds an entry and a family may occur twice.
    // Comparing two lists therefore compares the order of fonts too.
    for (const QGlyphRun& run : layout.glyphRuns()) families << run.rawFont().familyName();
    return families;
}

QImage drawn(const QString& text, const QFont& font) {
    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised memory; without the fill, two equal drawings could compare
    // unequal.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignLeft | Qt::AlignVCenter, text);
    return image;
}

TEST(Theme, TextsWithFlagsFindTheFlagFamilyFirstAndLookTheSame) {
    KitTestApp::ensure();
    // A flag with Latin text, a flag alone, and a text without flags.
    const QString texts[] = {QString::fromUtf8("\xF0\x9F\x87\xBA\xF0\x9F\x87\xB8 United States"),
                             QString::fromUtf8("\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5"), QStringLiteral("Plain 0123")};
    for (const QFont& base : {Theme::asBody(), Theme::asMicro(), Theme::asTitle()}) {
        const QFont flags = Theme::withFlags(base);
        // The order matters: Qt tries the second family only for characters the first one lacks,
        // so letters and digits stay in Lato.
        EXPECT_EQ(flags.families(), (QStringList{"Lato", Theme::kFlagFamily}));
        EXPECT_EQ(QFontInfo(flags).family(), "Lato");
        EXPECT_EQ(flags.pixelSize(), base.pixelSize());
        EXPECT_EQ(flags.weight(), base.weight());
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            EXPECT_EQ(familiesOf(text, flags), familiesOf(text, base));
            EXPECT_EQ(drawn(text, flags), drawn(text, base));
        }
    }
    // The comparisons above would also pass if both fonts missed the flag family, so this proves
    // that it is really used.
    EXPECT_TRUE(familiesOf(texts[1], Theme::withFlags(Theme::asBody())).contains(Theme::kFlagFamily));
}

// What the README says of the fonts holds for this build: the script installs
// each package it names, and store texts in Korean, Japanese and Chinese find
// a family that has them instead of drawing boxes.
TEST(Theme, TheReadmesFontsAreTheOnesInstalledAndDrawn) {
    KitTestApp::ensure();
    const std::string readme = TestKit::readSourceFile("README.md");
    const std::string deps = TestKit::readSourceFile("scripts/install-deps");
    for (const char* package : {"fonts-lato", "fonts-noto-color-emoji", "fonts-noto-cjk"}) {
        SCOPED_TRACE(package);
        // The closing backtick keeps a longer package name from counting as this one.
        EXPECT_NE(readme.find(std::string("`") + package + "`"), std::string::npos);
        EXPECT_NE(deps.find(std::string(" ") + package), std::string::npos);
    }
    EXPECT_NE(readme.find(Theme::kFamily), std::string::npos);
    EXPECT_NE(readme.find(Theme::kFlagFamily), std::string::npos);
    EXPECT_EQ(readme.find("No CJK font"), std::string::npos) << "the README says a font is missing that the script installs";
    for (const char* text : {"\uD55C\uAD6D\uC5B4", "\u5199\u771F\u30E1\u30E2", "\u4E2D\u6587"}) {
        SCOPED_TRACE(text);
        const QStringList families = familiesOf(QString::fromUtf8(text), Theme::asBody());
        // filter() matches part of a name, so any regional variant of a CJK family will do.
        EXPECT_FALSE(families.filter("CJK").isEmpty()) << families.join(", ").toStdString();
    }
}

TEST(Theme, AdaptiveColoursAnswerEachAppearance) {
    KitTestApp::ensure();
    const Theme& light = Theme::of(Appearance::light);
    const Theme& dark = Theme::of(Appearance::dark);
    EXPECT_EQ(light.accent, QColor(0x0A, 0x66, 0xD6));
    EXPECT_EQ(dark.accent, QColor(0x3D, 0x8B, 0xFF));
    EXPECT_EQ(light.badText, QColor(0xBB, 0x3E, 0x34));
    EXPECT_EQ(dark.badText, QColor(0xF2, 0x75, 0x6C));
    // With true as the last argument the second colour wins: 0x405060 gives 40, 50, 60 in hex.
    EXPECT_EQ(Theme::adaptive(0x102030, 0x405060, true), QColor(0x40, 0x50, 0x60));
}

TEST(Theme, TintReplacesAlphaWhileCardMultipliesIt) {
    KitTestApp::ensure();
    // Alpha 128 is about 0.5, so a tint that multiplied would give about 0.11 in dark instead of
    // 0.22.
    QColor translucent(10, 20, 30, 128);
    // The expected alpha goes through QColor as well, so both sides carry the same rounding.
    EXPECT_DOUBLE_EQ(Theme::of(Appearance::dark).tint(translucent).alphaF(), QColor::fromRgbF(0, 0, 0, 0.22f).alphaF());
    EXPECT_DOUBLE_EQ(Theme::of(Appearance::light).tint(translucent).alphaF(), QColor::fromRgbF(0, 0, 0, 0.14f).alphaF());
    EXPECT_NEAR(Theme::of(Appearance::light).wash(translucent).alphaF(), 0.10, 0.003);
    const Theme& dark = Theme::of(Appearance::dark);
    EXPECT_NEAR(dark.card.alphaF(), dark.secondary.alphaF() * 0.1, 0.005);
}

TEST(Theme, DisplayFormatsOptionalNumbersInTheLocale) {
    KitTestApp::ensure();
    struct Case {
        std::optional<double> value;
        int digits;
        const char* expected;
    };
    // No value gives the dash whatever the digits, while 0 is a value and prints as such. 1234.6
    // with no decimals rounds up to 1,235.
    const Case cases[] = {{std::nullopt, 0, "–"}, {std::nullopt, 3, "–"}, {3.456, 1, "3.5"},
                          {1234.6, 0, "1,235"},   {0, 0, "0"},            {-2.25, 2, "-2.25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Theme::display(c.value, c.digits).toStdString(), c.expected);
    }
    EXPECT_EQ(valueText(std::nullopt).toStdString(), "–");
    EXPECT_EQ(valueText(12345).toStdString(), "12,345");
}

TEST(Theme, BrandGradientRunsThroughTheFourStops) {
    KitTestApp::ensure();
    QLinearGradient gradient = Theme::brandGradient(QRectF(0, 0, 100, 100));
    // An assertion, since the indexes below need four stops to exist.
    ASSERT_EQ(gradient.stops().size(), 4);
    EXPECT_DOUBLE_EQ(gradient.stops()[1].first, 0.37);
    EXPECT_EQ(gradient.stops()[3].second, QColor::fromRgb(Theme::Blue::b700));
    // On a square of side 100 the coordinates read as percentages: the gradient line starts 10.23
    // above the top edge and ends 71.9 across.
    EXPECT_NEAR(gradient.start().y(), -10.23, 1e-9);
    EXPECT_NEAR(gradient.finalStop().x(), 71.9, 1e-9);
}

}  // namespace
