/*
 * Checks two helpers for merging app lists, one giving each id its position and the other its
 * name, when an id occurs more than once.
 */
#include <gtest/gtest.h>

#include "app/ShellMerge.h"

namespace {

TEST(ShellMergeTest, OrderKeepsTheFirstPositionOfARepeatedId) {
    // Positions are indexes into the input, so the repeated "a" still uses up index 2 and "c" gets
    // 3. The numbers can have gaps.
    std::map<std::string, int> expected{{"a", 0}, {"b", 1}, {"c", 3}};
    EXPECT_EQ(ShellMerge::order({"a", "b", "a", "c"}), expected);
    EXPECT_TRUE(ShellMerge::order({}).empty());
}

TEST(ShellMergeTest, NamesLetALaterNonEmptyNameWinAndIgnoreALaterEmptyOne) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> pairs;
        std::map<std::string, std::string> expected;
    };
    // Pairs apply from first to last. An id whose only name is empty still gets an entry, so its
    // key is not lost.
    const Case cases[] = {
        {"non-empty then empty", {{"1", "Alpha"}, {"1", ""}}, {{"1", "Alpha"}}},
        {"two names", {{"1", "Alpha"}, {"1", "Beta"}}, {{"1", "Beta"}}},
        {"empty then non-empty", {{"1", ""}, {"1", "Beta"}}, {{"1", "Beta"}}},
        {"only empty", {{"1", ""}}, {{"1", ""}}},
        {"distinct ids", {{"1", "A"}, {"2", "B"}}, {{"1", "A"}, {"2", "B"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ShellMerge::names(c.pairs), c.expected);
    }
}

}  // namespace
