/*
 * Checks the plain values behind the toolbar: when its tools turn compact, and which texts the app
 * title and the country pill show and speak. Each value is built from simple input and then
 * compared.
 */
#include <gtest/gtest.h>

#include "app/ShellToolbar.h"

namespace {

TEST(ShellToolbarLayout, ToolsTurnCompactBelow760) {
    struct Case {
        double width;
        bool compact;
    };
    // The limit itself is not compact. 759.5 is, so the width must be compared without rounding,
    // which would lift it to 760.
    const Case cases[] = {{1160, false}, {760, false}, {759.5, true}, {600, true}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(ShellToolbarLayout{c.width}.compact(), c.compact);
    }
    EXPECT_EQ(ShellToolbarLayout{760}, ShellToolbarLayout{760});
    EXPECT_NE(ShellToolbarLayout{760}, ShellToolbarLayout{759.5});
}

TEST(ShellTitleFacts, ShortLabelShownFullNameSpokenOffSaleOnlyWhenTrue) {
    struct Case {
        const char* name;
        std::optional<std::string> shortName;
        std::optional<bool> offSale;
        const char* label;
        bool tag;
        const char* spoken;
    };
    // The label is the short name or, without one, the name up to its colon, while the spoken text
    // keeps the full name. A missing offSale and a false one give the same result.
    const Case cases[] = {
        {"Lumen: Sleep better", std::nullopt, std::nullopt, "Lumen", false, "App, Lumen: Sleep better"},
        {"Lumen: Sleep better", std::nullopt, false, "Lumen", false, "App, Lumen: Sleep better"},
        {"Lumen: Sleep better", std::nullopt, true, "Lumen", true, "App, Lumen: Sleep better, off sale"},
        {"Tide Pools", "Tide", true, "Tide", true, "App, Tide Pools, off sale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoken);
        AppRow app{"1", "added", c.name, c.shortName, std::nullopt, c.offSale, std::nullopt};
        ShellTitleFacts facts = ShellTitleFacts::of(app);
        EXPECT_EQ(facts.label, c.label);
        EXPECT_EQ(facts.offSale, c.tag);
        EXPECT_EQ(facts.accessibility, c.spoken);
    }
}

TEST(CountryPillFacts, EnglishNameOrTheUpperCasedCode) {
    struct Case {
        const char* cc;
        const char* name;
    };
    // No country name is known for "qq", so the code stands in for it, and both spellings end up
    // as "QQ".
    const Case cases[] = {{"us", "United States"}, {"de", "Germany"}, {"qq", "QQ"}, {"QQ", "QQ"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        CountryPillFacts facts = CountryPillFacts::of(c.cc);
        EXPECT_EQ(facts.name, c.name);
        EXPECT_EQ(facts.accessibility, std::string("Country, ") + c.name);
        EXPECT_EQ(facts.tooltip, "Country: type a name or code");
        EXPECT_EQ(facts.hint, "Choose another country");
    }
}

}  // namespace
