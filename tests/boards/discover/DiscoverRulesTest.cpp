#include "boards/discover/DiscoverRules.h"

#include <gtest/gtest.h>

namespace {

DiscoverRow row(const std::string& term, std::optional<std::int64_t> pop, bool tracked,
                std::optional<double> difficulty) {
    return DiscoverRow{term, pop, difficulty, tracked, std::nullopt};
}

std::vector<std::string> terms(const std::vector<DiscoverRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.term);
    return out;
}

TEST(DiscoverRulesTest, OrderPutsTheExactPhraseFirstThenPopularityTrackedAndDifficulty) {
    struct Case {
        const char* name;
        std::vector<DiscoverRow> rows;
        std::string exact;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"the exact phrase first whatever its popularity, typed with capitals",
         {row("bird call free", 80, false, 10), row("bird call", 2, false, 90)}, "Bird Call",
         {"bird call", "bird call free"}},
        {"a stored term with capitals never matches",
         {row("Bird Call", 2, false, 90), row("bird call free", 80, false, 10)}, "bird call",
         {"bird call free", "Bird Call"}},
        {"popularity 0 before none", {row("none", std::nullopt, true, 1), row("zero", 0, false, 99)}, "",
         {"zero", "none"}},
        {"equal popularity: tracked first",
         {row("untracked", 30, false, 1), row("tracked", 30, true, 99)}, "", {"tracked", "untracked"}},
        {"then lower difficulty, none last",
         {row("none", 30, true, std::nullopt), row("hard", 30, true, 100), row("easy", 30, true, 3)}, "",
         {"easy", "hard", "none"}},
        {"equal in every key keeps the reply's order",
         {row("b", 5, true, 10), row("a", 5, true, 10), row("c", 5, true, 10)}, "", {"b", "a", "c"}},
        {"no rows", {}, "bird", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(terms(Discover::order(c.rows, c.exact)), c.expected);
    }
}

TEST(DiscoverRulesTest, ShownValuesRoundHalfAwayFromZero) {
    struct Case {
        double value;
        std::int64_t shown;
    };
    const Case cases[] = {{0, 0}, {39.6, 40}, {40, 40}, {59.99, 60}, {100, 100}, {12.5, 13}, {-2.5, -3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Discover::rounded(c.value), c.shown);
    }
}

TEST(DiscoverRulesTest, PrefixKeyTrimsTabsAndSpaceSeparatorsOnlyAndCountsCharacters) {
    struct Case {
        std::string text;
        std::string key;
        bool twoLetters;
    };
    const Case cases[] = {
        {" a ", "a", false},
        {"\tBIRD\u00a0", "bird", true},
        {"\u2003Éa\u3000", "éa", true},
        {"e\u0301", "e\u0301", false},  // one character, two code points
        {"\nab", "\nab", true},         // a line break is not removed
        {"", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Discover::prefixKey(c.text), c.key);
        EXPECT_EQ(Discover::hasTwoLetters(c.text), c.twoLetters);
    }
}

TEST(DiscoverRulesTest, OfflineMarkersAndTheTimeOutText) {
    struct Case {
        std::string message;
        bool offline;
    };
    const Case cases[] = {
        {"NSURLErrorDomain -1009: The Internet connection appears to be offline.", true},
        {"The request TIMED OUT after 45 seconds.", true},
        {"A server with the specified hostname could not be found.", true},
        {"error -1020", true},
        {"Discover read no suggestions: the App Store answered 503 for this storefront.", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(Discover::isOffline(c.message), c.offline);
    }
    EXPECT_EQ(Discover::timedOutText(45.9), "The request timed out after 45 seconds.");
}

TEST(DiscoverRulesTest, TickedListFollowsTheRowsAndIgnoresOtherPrefixes) {
    std::vector<DiscoverRow> rows{row("a", 1, false, 1), row("b", 1, false, 1), row("c", 1, false, 1)};
    EXPECT_EQ(Discover::ticked(rows, {"c", "a", "elsewhere"}), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(Discover::ticked(rows, {"elsewhere"}).empty());
}

}  // namespace

namespace {

TEST(DiscoverRulesTest, BoardGeometryFollowsTheWidth) {
    struct Case {
        const char* name;
        bool wide;
        double boardWidth;
        std::size_t phrases;
        double side, height, field;
    };
    const Case cases[] = {
        {"1400 wide, 10 phrases", true, 1400, 10, 560, 300, 360},
        {"1400 wide, 20 phrases", true, 1400, 20, 560, 504, 360},
        {"900, stacked", false, 900, 20, 360, 240, 256.8},
        {"600, stacked", false, 600, 3, 320, 240, 180},
        {"1244: the field's widest", true, 1244, 0, 497.6, 300, 360},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(Discover::chartSide(c.boardWidth), c.side);
        EXPECT_DOUBLE_EQ(Discover::chartHeight(c.wide, c.boardWidth, c.phrases), c.height);
        EXPECT_NEAR(Discover::fieldWidth(c.boardWidth), c.field, 1e-9);
    }
}

}  // namespace
