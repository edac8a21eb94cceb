/*
 * Checks the pure routing decisions behind the app's root view: which detail pane shows, which
 * board a section opens and with which inputs, when the pill is compact, and how titles and board
 * keys are formed. The first two tests are tables of plain values looped over one row at a time,
 * so a new case is just a new row. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "app/RootRouting.h"

namespace {

// Turns a branch into a word so a mismatch prints as "start" against "error", not as raw enum
// values. With no default label, compilers that check enum switches can warn when a new branch is
// not handled here.
const char* name(DetailBranch branch) {
    switch (branch) {
    case DetailBranch::today: return "today";
    case DetailBranch::app: return "app";
    case DetailBranch::start: return "start";
    case DetailBranch::error: return "error";
    case DetailBranch::loading: return "loading";
    }
    return "?";
}

TEST(RootRoutingTest, DetailBranchIsTheFirstThatApplies) {
    struct Case {
        const char* name;
        DetailInputs in;
        DetailBranch expected;
    };
    const std::optional<std::string> none;
    const std::optional<std::string> failed = "The engine is busy.";
    // The rows pin down precedence. "today" wins even over an error, then a known app does, also
    // over an error. After those, an error beats both start and loading. Start needs a finished
    // load, no apps and no error, so the unknown id "9" gives start when the list is empty but
    // loading when apps exist.
    const Case cases[] = {
        {"today with no apps, before loading", {"today", false, false, true, none}, DetailBranch::today},
        {"today over an error", {"today", false, true, true, failed}, DetailBranch::today},
        {"known app", {"1", true, true, false, none}, DetailBranch::app},
        {"known app over an error", {"1", true, true, false, failed}, DetailBranch::app},
        {"loaded, no apps, no error", {none, false, true, true, none}, DetailBranch::start},
        {"loaded, no apps, failed", {none, false, true, true, failed}, DetailBranch::error},
        {"failed before the first load ended", {none, false, false, true, failed}, DetailBranch::error},
        {"unknown id with apps", {"9", false, true, false, none}, DetailBranch::loading},
        {"unknown id, loaded, no apps", {"9", false, true, true, none}, DetailBranch::start},
        {"unknown id with apps and an error", {"9", false, true, false, failed}, DetailBranch::error},
        {"not loaded yet", {none, false, false, true, none}, DetailBranch::loading},
        {"apps but nothing chosen", {none, false, true, false, none}, DetailBranch::loading},
    };
    for (const Case& c : cases) {
        // Adds the row's label to a failure message, since every row fails on the same source
        // line.
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(name(detailBranch(c.in)), name(c.expected));
    }
}

TEST(RootRoutingTest, EachSectionRoutesToItsBoardWithItsInputs) {
    struct Case {
        Section section;
        const char* board;
        bool app, country, query;
    };
    const Case cases[] = {
        {Section::decisions, "DecisionsView", false, false, false},
        {Section::keywords, "KeywordsView", true, true, true},
        {Section::discover, "DiscoverView", true, true, false},
        {Section::ratings, "RatingsView", true, true, false},
        {Section::watch, "WatchView", true, true, false},
        {Section::reviews, "ReviewsView", false, false, false},
        {Section::aso, "ListingView", true, false, false},
        {Section::asa, "AdsView", true, false, false},
        {Section::shots, "ShotsView", true, true, false},
        {Section::cpp, "CPPView", true, false, false},
        {Section::ppo, "PPOView", true, false, false},
    };
    // Stops the test if the table and the section list differ in length, so adding a section means
    // adding a row here.
    ASSERT_EQ(std::size(cases), Sections::all().size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.board);
        BoardRoute route = boardRoute(c.section);
        EXPECT_EQ(route.board, c.board);
        EXPECT_EQ(route.app, c.app);
        EXPECT_EQ(route.country, c.country);
        EXPECT_EQ(route.query, c.query);
    }
}

TEST(RootRoutingTest, ThePillIsCompactOnlyBelowSixHundredPoints) {
    // The limit is exclusive: 599.5 is compact, exactly 600 is not.
    EXPECT_TRUE(RootRouting::compactPill(599.5));
    EXPECT_FALSE(RootRouting::compactPill(600));
    EXPECT_FALSE(RootRouting::compactPill(1040));
    EXPECT_TRUE(RootRouting::compactPill(0));
}

TEST(RootRoutingTest, WindowTitleAndBoardIdentity) {
    EXPECT_EQ(RootRouting::windowTitle(std::string("today"), std::nullopt), "Today");
    EXPECT_EQ(RootRouting::windowTitle(std::string("1"), std::string("Lumen")), "Lumen");
    // An id with no matching app name gets the same fallback title as no selection at all; only
    // "today" has a title without a name.
    EXPECT_EQ(RootRouting::windowTitle(std::string("9"), std::nullopt), "Ostralyn");
    EXPECT_EQ(RootRouting::windowTitle(std::nullopt, std::nullopt), "Ostralyn");
    EXPECT_EQ(RootRouting::boardsKey("123", "de"), "123-de");
}

}  // namespace
