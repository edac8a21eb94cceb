/*
 * Checks the rules that fit the tab row to its surroundings: which variant a width allows, which
 * labels and controls that variant has, and how padding, date, controls and menu items follow from
 * width, section and badges. The rules are called with plain values and the results compared, so
 * no case depends on another.
 */
#include <gtest/gtest.h>

#include "app/TabRowLayout.h"

namespace {

using TabRow::Variant;

TEST(TabRowLayoutTest, TheFirstFixedVariantThatFitsIsShownElseTheScrollingOne) {
    // Natural widths of the four fixed variants, widest first.
    const std::vector<double> widths{1200, 900, 760, 500};
    struct Case {
        double available;
        Variant variant;
    };
    // A variant fits when the space equals its natural width: 1200 still shows all titles, 1199
    // moves on to the next. The scrolling variant has no width in the list and is what remains
    // when even 500 does not fit.
    const Case cases[] = {
        {1500, Variant::allTitles},       {1200, Variant::allTitles},      {1199, Variant::selectedTitle},
        {900, Variant::selectedTitle},    {899, Variant::selectedCompact}, {760, Variant::selectedCompact},
        {759, Variant::iconsCompact},     {500, Variant::iconsCompact},    {499, Variant::scrolling},
        {0, Variant::scrolling},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(TabRow::choose(widths, c.available), c.variant);
    }
}

TEST(TabRowLayoutTest, VariantsPairLabelModesWithCompactControls) {
    struct Case {
        Variant variant;
        TabLabels labels;
        bool compact;
    };
    const Case cases[] = {
        {Variant::allTitles, TabLabels::all, false},        {Variant::selectedTitle, TabLabels::selected, false},
        {Variant::selectedCompact, TabLabels::selected, true}, {Variant::iconsCompact, TabLabels::none, true},
        {Variant::scrolling, TabLabels::none, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.variant));
        EXPECT_EQ(TabRow::shape(c.variant).labels, c.labels);
        EXPECT_EQ(TabRow::shape(c.variant).compactControls, c.compact);
    }
    // There are five variants but the scrolling one is not fixed, which leaves four, one for each
    // width passed to choose in the test above.
    EXPECT_EQ(TabRow::fixedVariants().size(), 4u);
}

TEST(TabRowLayoutTest, PaddingAndDateChangeAt760AndControlsNeedKeywordsAndABridge) {
    struct Case {
        double width;
        bool compact;
        double padding;
        bool date;
    };
    // Padding depends on the width alone, the date on both values: at 1400 a compact row keeps its
    // padding of 22 but loses the date. 759.9 still counts as narrow, so nothing is rounded up.
    const Case cases[] = {
        {759, false, 16, false}, {759.9, false, 16, false}, {760, false, 22, true},
        {1400, false, 22, true}, {1400, true, 22, false},   {420, true, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(TabRow::padding(c.width), c.padding);
        EXPECT_EQ(TabRow::showsDate(c.compact, c.width), c.date);
    }
    for (Section section : Sections::all()) {
        SCOPED_TRACE(Sections::title(section));
        // Without a bridge, the second argument, even the keywords section gets no controls.
        EXPECT_EQ(TabRow::showsControls(section, true), section == Section::keywords);
        EXPECT_FALSE(TabRow::showsControls(section, false));
    }
}

TEST(TabRowLayoutTest, MenuItemsCarryPositiveBadgesAndCheckTheSelectedSection) {
    const std::vector<Section> allowed{Section::keywords, Section::reviews, Section::decisions, Section::asa};
    // Only counts above zero reach the text, so 0 and -2 leave the bare titles, as does the
    // missing entry for keywords. The items follow the allowed list, not this map, so the 9 for
    // ppo gives no item.
    const std::map<Section, std::int64_t> badges{
        {Section::reviews, 3}, {Section::decisions, 0}, {Section::asa, -2}, {Section::ppo, 9}};
    const std::vector<TabRow::MenuItem> expected{
        {Section::keywords, "Keywords", false},
        {Section::reviews, "Reviews (3)", true},
        {Section::decisions, "Decisions", false},
        {Section::asa, "Apple Ads", false},
    };
    EXPECT_EQ(TabRow::menuItems(allowed, badges, Section::reviews), expected);
    EXPECT_EQ(TabRow::menuAccessible(Section::aso), "All sections, Listing selected");
    // A current section outside the list checks nothing.
    for (const auto& item : TabRow::menuItems(allowed, badges, Section::ppo)) EXPECT_FALSE(item.checked) << item.text;
}

}  // namespace
