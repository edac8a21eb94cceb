/*
 * Holds the sections to literal tables, so that a changed title, icon or position fails here and
 * not in a caller. The first test walks Sections::all() beside its own table by index and sends
 * each title back through from(). The second feeds from() near misses, and the third compares
 * tabOrder(), a different order of the same sections, with a written-out list.
 */
#include <gtest/gtest.h>

#include <set>

#include "shell/Section.h"

namespace {

TEST(SectionTest, EachCaseHasItsTitleAndIconAndComesBackFromItsTitle) {
    struct Case {
        Section section;
        const char* title;
        const char* icon;
    };
    const Case cases[] = {
        {Section::decisions, "Decisions", "checkmark.circle"},
        {Section::keywords, "Keywords", "text.magnifyingglass"},
        {Section::discover, "Discover", "sparkle.magnifyingglass"},
        {Section::ratings, "Ratings", "star.leadinghalf.filled"},
        {Section::watch, "Watch", "binoculars"},
        {Section::reviews, "Reviews", "text.bubble"},
        {Section::aso, "Listing", "character.textbox"},
        {Section::asa, "Apple Ads", "megaphone"},
        {Section::shots, "Screenshots", "photo.on.rectangle"},
        {Section::cpp, "CPP", "rectangle.stack"},
        {Section::ppo, "PPO", "flask"},
    };
    // Stops the test on a mismatch, since the loop below uses one index for both lists and would
    // run past the end of a shorter all().
    ASSERT_EQ(Sections::all().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(Sections::all()[i], c.section) << "declaration order";
        EXPECT_EQ(Sections::title(c.section), c.title);
        EXPECT_EQ(Sections::icon(c.section), c.icon);
        EXPECT_EQ(Sections::from(c.title), c.section);
    }
}

TEST(SectionTest, OnlyAnExactTitleMakesASection) {
    // "aso" is the enumerator's name, while its title is "Listing"; the others differ from a title
    // by case or a space, or match none.
    for (const char* text : {"listing", "LISTING", "aso", "Keywords ", " Keywords", "Apple ads", "AppleAds", "", "Today"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Sections::from(text), std::nullopt);
    }
}

TEST(SectionTest, TabOrderListsEveryBoardOnceInTheWindowsGroups) {
    const std::vector<Section> expected{Section::keywords, Section::discover, Section::watch,  Section::ratings,
                                        Section::aso,      Section::shots,    Section::cpp,    Section::ppo,
                                        Section::asa,      Section::decisions, Section::reviews};
    EXPECT_EQ(Sections::tabOrder(), expected);
    // The set drops repeats, so its size equals all().size() only if no section is listed twice.
    std::set<Section> distinct(Sections::tabOrder().begin(), Sections::tabOrder().end());
    EXPECT_EQ(distinct.size(), Sections::all().size());
}

}  // namespace
