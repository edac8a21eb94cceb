/*
 * Checks the plan list's static helpers: how terms are ordered and cut to a few rows, how a rank
 * is put into words, and how the subtitle depends on the goal. The shown() helper joins ranked()
 * and rest() into plain strings, so that one comparison covers order, labels and the number of
 * rows.
 */
#include <gtest/gtest.h>

#include "onboarding/PlanList.h"
#include "onboarding/Terms.h"

namespace {

// The rows the list shows: the best-ranked term (or nothing), then the rest.
std::vector<std::string> shown(const std::vector<TrackedTerm>& terms) {
    std::vector<std::string> out;
    auto ranked = PlanList::ranked(terms);
    // Only the leader is taken from ranked(); the other ranked terms come back through rest().
    // With five unranked terms the leader's place stays empty, and rest() gives three rows, not
    // four.
    if (!ranked.empty()) out.push_back(PlanList::rankLabel(ranked.front().rank).toStdString() + " " + ranked.front().term);
    for (const auto& t : PlanList::rest(terms)) out.push_back(PlanList::rankLabel(t.rank).toStdString() + " " + t.term);
    return out;
}

TEST(PlanList, TheBestRankedComeFirstThenTheUnrankedAtMostFourRows) {
    // With five ranked terms the weakest, "a" at 8, drops out. The equal ranks are entered as z
    // before a, so sorting by name would show up as a failure.
    struct Case {
        const char* name;
        std::vector<TrackedTerm> terms;
        std::vector<std::string> rows;
    } cases[] = {
        {"ranked and unranked", {rankedTerm("e", 5), rankedTerm("b", 2), rankedTerm("i", 9), rankedTerm("A"), rankedTerm("B")},
         {"#2 b", "#5 e", "#9 i", "– A"}},
        {"none ranked", {rankedTerm("a"), rankedTerm("b"), rankedTerm("c"), rankedTerm("d"), rankedTerm("e")}, {"– a", "– b", "– c"}},
        {"equal ranks keep their order", {rankedTerm("z", 4), rankedTerm("a", 4), rankedTerm("m", 1)}, {"#1 m", "#4 z", "#4 a"}},
        {"many ranked", {rankedTerm("a", 8), rankedTerm("b", 7), rankedTerm("c", 6), rankedTerm("d", 5), rankedTerm("e", 4)},
         {"#4 e", "#5 d", "#6 c", "#7 b"}},
        {"one ranked", {rankedTerm("x"), rankedTerm("y", 12)}, {"#12 y", "– x"}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(shown(c.terms), c.rows);
    }
}

TEST(PlanList, RankWords) {
    // Ranks 3 and 4 sit on either side of the border between leading and climbing.
    struct Case {
        std::optional<std::int64_t> rank;
        const char* text;
    } cases[] = {{std::nullopt, "not ranked yet"}, {1, "you lead"}, {3, "you lead"}, {4, "room to climb"}, {120, "room to climb"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank.value_or(-1));
        EXPECT_EQ(PlanList::rankText(c.rank), QString(c.text));
    }
}

TEST(PlanList, TheSublineFollowsTheGoal) {
    // Goals match by exact text, so "Rank", an empty goal and no goal at all get the downloads
    // line.
    struct Case {
        std::optional<std::string> goal;
        const char* subtitle;
    } cases[] = {
        {"downloads", "Words that can bring Gearline more downloads"},
        {"rank", "Words where Gearline can climb"},
        {"rival", "Where rivals beat Gearline"},
        {"ideas", "Keywords Gearline is missing"},
        {std::nullopt, "Words that can bring Gearline more downloads"},
        {"Rank", "Words that can bring Gearline more downloads"},
        {"", "Words that can bring Gearline more downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal.value_or("(none)"));
        EXPECT_EQ(PlanList::subtitle(c.goal, "Gearline"), QString(c.subtitle));
    }
}

}  // namespace
