/*
 * Checks how section tabs are grouped, described and fitted into a given width, with plain values
 * in and plain results out. The first test pins the three groups with their titles and members,
 * and the second relies on the same order when a list of allowed sections is turned into groups
 * and that result is passed on to the header decision. The third computes one tab from its
 * section, the current selection, the label mode and a map of badge counts. The last picks the
 * label mode from three measured widths. Each test holds its expectations in a local table.
 */
#include <gtest/gtest.h>

#include "app/SectionTabs.h"

namespace {

using SectionTabs::Group;

// Titles and groups must map both ways, so a changed title has to work for display and for lookup
// alike. Members are compared as ordered lists, which makes a mere reordering fail too.
TEST(SectionTabsTest, GroupsHaveTheirTitlesAndMembersAndComeBackFromExactTitles) {
    struct Case {
        TabGroup group;
        const char* title;
        std::vector<Section> members;
    };
    const Case cases[] = {
        {TabGroup::search, "Keywords", {Section::keywords, Section::discover, Section::watch, Section::ratings}},
        {TabGroup::page, "Store page", {Section::aso, Section::shots, Section::cpp, Section::ppo}},
        {TabGroup::act, "Act", {Section::asa, Section::decisions, Section::reviews}},
    };
    // An assertion that stops the test, because the loop indexes all() by the table's position and
    // a shorter list would be read past its end.
    ASSERT_EQ(TabGroups::all().size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(TabGroups::all()[i], c.group);
        EXPECT_EQ(TabGroups::title(c.group), c.title);
        EXPECT_EQ(TabGroups::from(c.title), c.group);
        EXPECT_EQ(TabGroups::members(c.group), c.members);
    }
    // Near misses: other letter case, a space before or after, and "search", which is the
    // enumerator's name while the title of that group is "Keywords". The lookup neither trims nor
    // folds case.
    for (const char* text : {"keywords", "Store Page", "store page", " Act", "Act ", "ACT", "search", ""}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(TabGroups::from(text), std::nullopt);
    }
}

// The order of the allowed list has no influence: {ratings, watch} comes back as {watch, ratings},
// and {asa, keywords} puts the search group before the act group. Headers appear from two groups
// on, so two tabs of one group still go without.
TEST(SectionTabsTest, GroupsShownKeepGroupAndMemberOrderAndDropEmptyGroups) {
    struct Case {
        const char* name;
        std::vector<Section> allowed;
        std::vector<Group> shown;
        bool headers;
    };
    const Case cases[] = {
        {"two tabs of one group", {Section::ratings, Section::watch}, {{TabGroup::search, {Section::watch, Section::ratings}}}, false},
        {"one tab in each of two groups",
         {Section::asa, Section::keywords},
         {{TabGroup::search, {Section::keywords}}, {TabGroup::act, {Section::asa}}},
         true},
        {"all eleven in declaration order",
         Sections::all(),
         {{TabGroup::search, {Section::keywords, Section::discover, Section::watch, Section::ratings}},
          {TabGroup::page, {Section::aso, Section::shots, Section::cpp, Section::ppo}},
          {TabGroup::act, {Section::asa, Section::decisions, Section::reviews}}},
         true},
        {"nothing", {}, {}, false},
        {"a single tab", {Section::ppo}, {{TabGroup::page, {Section::ppo}}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto shown = SectionTabs::groupsShown(c.allowed);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(SectionTabs::showsHeaders(shown), c.headers);
    }
}

// In mode all a title shows on an unselected tab, in mode selected it needs the selection, and in
// mode none even the selected tab has no title. A count of 12 gives badge 12 and a "12 waiting"
// suffix in both texts, while 0 and -4 both give badge 0 and the bare title.
TEST(SectionTabsTest, TabFactsFollowSelectionLabelModeAndBadge) {
    struct Case {
        const char* name;
        Section section;
        std::optional<Section> current;
        TabLabels labels;
        std::int64_t count;  // -1: no entry
        bool selected;
        bool showsTitle;
        std::int64_t badge;
        SectionTabs::BadgeRole role;
        const char* help;
        const char* accessible;
    };
    using R = SectionTabs::BadgeRole;
    const Case cases[] = {
        {"decisions waiting", Section::decisions, Section::keywords, TabLabels::all, 12, false, true, 12, R::bad,
         "Decisions · 12 waiting", "Decisions, 12 waiting"},
        {"reviews on the review colour", Section::reviews, Section::reviews, TabLabels::selected, 3, true, true, 3,
         R::review, "Reviews · 3 waiting", "Reviews, 3 waiting"},
        {"zero count", Section::decisions, Section::keywords, TabLabels::all, 0, false, true, 0, R::bad, "Decisions",
         "Decisions"},
        {"negative count", Section::asa, Section::keywords, TabLabels::all, -4, false, true, 0, R::bad, "Apple Ads",
         "Apple Ads"},
        {"no entry", Section::aso, Section::aso, TabLabels::none, -1, true, false, 0, R::bad, "Listing", "Listing"},
        {"another tab in selected mode", Section::watch, Section::keywords, TabLabels::selected, -1, false, false, 0,
         R::bad, "Watch", "Watch"},
        {"current not shown", Section::keywords, std::nullopt, TabLabels::selected, -1, false, false, 0, R::bad,
         "Keywords", "Keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<Section, std::int64_t> badges{{Section::ppo, 5}};  // another tab's count never leaks
        // Leaving the section out of the map is a case of its own, apart from an entry of 0 or -4,
        // which does go into the map.
        if (c.count != -1) badges[c.section] = c.count;
        SectionTabs::Tab tab = SectionTabs::tab(c.section, c.current, c.labels, badges);
        // The title is filled in even when showsTitle is false, so the caller decides whether to
        // draw it.
        EXPECT_EQ(tab.title, Sections::title(c.section));
        EXPECT_EQ(tab.selected, c.selected);
        EXPECT_EQ(tab.showsTitle, c.showsTitle);
        EXPECT_EQ(tab.badge, c.badge);
        // The role is compared for a positive badge alone; in the rows without a badge the table's
        // role is a filler and promises nothing.
        if (tab.badge > 0) EXPECT_EQ(tab.badgeRole, c.role);
        EXPECT_EQ(tab.help, c.help);
        EXPECT_EQ(tab.accessible, c.accessible);
    }
}

// A rendering fits when its width is at most the available width: 900 still gives all, 899.5 falls
// to selected, 600 still gives selected and 599 falls to none.
TEST(SectionTabsTest, LabelModeIsTheFirstRenderingThatFits) {
    struct Case {
        double available;
        TabLabels labels;
    };
    // Natural widths of the three renderings: 900, 600, 400.
    const Case cases[] = {
        {2000, TabLabels::all}, {900, TabLabels::all},       {899.5, TabLabels::selected},
        {600, TabLabels::selected}, {599, TabLabels::none}, {400, TabLabels::none},
        {10, TabLabels::none},  // nothing fits: the narrowest is shown anyway
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.available);
        EXPECT_EQ(SectionTabs::labelsFor(900, 600, 400, c.available), c.labels);
    }
    // Narrowing never goes back to a wider mode.
    TabLabels last = TabLabels::all;
    // Runs from 1000 down to 6 in steps of 7, crossing the first limit between 902 and 895 and the
    // second between 601 and 594.
    for (double width = 1000; width > 0; width -= 7) {
        TabLabels now = SectionTabs::labelsFor(900, 600, 400, width);
        // The cast compares enumerator values, so TabLabels has to keep its declaration order of
        // all, selected, none for this check to mean "not wider".
        EXPECT_GE(int(now), int(last)) << width;
        last = now;
    }
    EXPECT_EQ(SectionTabs::groupSpacing(TabLabels::all), 14);
    EXPECT_EQ(SectionTabs::groupSpacing(TabLabels::selected), 8);
    EXPECT_EQ(SectionTabs::groupSpacing(TabLabels::none), 8);
}

}  // namespace
