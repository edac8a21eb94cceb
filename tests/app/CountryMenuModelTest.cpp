/*
 * Checks the country menu's logic without a window: cleaning the typed query, listing and counting
 * matches, moving the cursor, and the figures drawn for a row. Most tests build rows with
 * country() or rows(), pass them with a query and a cursor to CountryMenuModel::list(), and read
 * the answers from the returned listing. Row facts come from a separate call that needs the
 * listing's kwMax, so that bars in a filtered list keep the scale of the full one.
 */
#include <gtest/gtest.h>

#include "app/CountryMenuModel.h"
#include "app/CountryRows.h"

namespace {

using AppTest::country;

std::vector<std::string> codes(const std::vector<CountryRow>& rows) {
    std::vector<std::string> out;
    for (const CountryRow& r : rows) out.push_back(r.cc);
    return out;
}

// Most keywords first, as the countries command sends them.
const std::vector<std::string> kFourteen = {"us", "gb", "de", "fr", "it", "es", "nl", "se",
                                            "bd", "ca", "au", "jp", "ae", "br"};

// Gives the first count entries of kFourteen with keywords falling from 100, so the order matches
// the counts. The count must not exceed 14, since the index is unchecked. No row has a top-ten
// figure.
std::vector<CountryRow> rows(std::size_t count) {
    std::vector<CountryRow> out;
    for (std::size_t i = 0; i < count; ++i) out.push_back(country(kFourteen[i], std::int64_t(100 - i)));
    return out;
}

TEST(CountryMenuModel, QueryIsLowerCasedAndTrimmedOfSpacesAndTabs) {
    EXPECT_EQ(CountryMenuModel::query("  US \t"), "us");
    EXPECT_EQ(CountryMenuModel::query("United K"), "united k");
    EXPECT_EQ(CountryMenuModel::query(" \t "), "");
}

TEST(CountryMenuModel, MatchingShowsTheFirstTenAndCountsTheRest) {
    struct Case {
        const char* name;
        std::size_t rows;
        const char* q;
        std::vector<std::string> shown;  // empty: not checked beyond its size
        std::size_t shownCount;
        const char* more;
        const char* empty;
    };
    // Matches keep the order of the input rows: "de" finds Germany by its code, then Sweden and
    // Bangladesh by the letters inside their names. With twelve rows and no search, ten are shown
    // and two go into the "more" line.
    const Case cases[] = {
        {"twelve, no search", 12, "", {}, 10, "2 more, keep typing", ""},
        {"exactly ten", 10, "", {}, 10, "", ""},
        // "us" is also part of "Australia".
        {"code in capitals with spaces", 14, "  US ", {"us", "au"}, 2, "", ""},
        {"code and names containing it", 14, "de", {"de", "se", "bd"}, 3, "", ""},
        {"part of several names", 14, "united", {"us", "gb", "ae"}, 3, "", ""},
        {"no match", 14, "zz", {}, 0, "", "No country matches"},
        {"nothing tracked", 0, "", {}, 0, "", "No countries tracked yet"},
        {"nothing tracked, a search", 0, "de", {}, 0, "", "No countries tracked yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CountryRow> all = rows(c.rows);
        CountryListing listing = CountryMenuModel::list(all, c.q, 0);
        // The total counts the rows passed in, not the matches: it stays 14 even when "zz" finds
        // nothing.
        EXPECT_EQ(listing.total, c.rows);
        ASSERT_EQ(listing.shown.size(), c.shownCount);
        // An empty expected list means either ten rows, compared here with the start of kFourteen,
        // or none, which the size check has already settled.
        if (!c.shown.empty()) {
            EXPECT_EQ(codes(listing.shown), c.shown);
        } else if (c.shownCount == 10) {
            EXPECT_EQ(codes(listing.shown), std::vector(kFourteen.begin(), kFourteen.begin() + 10));
        }
        EXPECT_EQ(listing.moreLine(), c.more);
        EXPECT_EQ(listing.emptyText(), c.empty);
    }
}

TEST(CountryMenuModel, CursorIsClampedAndArrowsStopAtTheEnds) {
    struct Case {
        const char* name;
        std::size_t rows;
        const char* q;
        int cursor;
        int clamped, down, up;
        std::optional<std::string> picked;  // Return
    };
    // The cursor is limited to the shown rows, not to all of them: 13 becomes 9, down stays at 9
    // and up gives 8. For "united" three rows remain, so 5 becomes 2, the Emirates. With nothing
    // shown the cursor is 0 yet there is no pick, so a cursor of 0 does not prove that a row
    // exists.
    const Case cases[] = {
        {"first row", 14, "", 0, 0, 1, 0, "us"},
        {"last shown row", 14, "", 9, 9, 9, 8, "ca"},
        {"beyond the shown rows", 14, "", 13, 9, 9, 8, "ca"},
        {"a search leaves fewer rows", 14, "united", 5, 2, 2, 1, "ae"},
        {"one row", 14, "germany", 0, 0, 0, 0, "de"},
        {"nothing shown", 14, "zz", 3, 0, 0, 0, std::nullopt},
        {"no rows at all", 0, "", 0, 0, 0, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountryListing listing = CountryMenuModel::list(rows(c.rows), c.q, c.cursor);
        EXPECT_EQ(listing.cursor, c.clamped);
        EXPECT_EQ(listing.down(), c.down);
        EXPECT_EQ(listing.up(), c.up);
        EXPECT_EQ(listing.picked(), c.picked);
    }
}

TEST(CountryMenuModel, OpeningCursorStandsOnTheCurrentCountryAtMostTheTenthRow) {
    struct Case {
        const char* cc;
        int cursor;
    };
    // Brazil is at index 13 but opens at 9, the last row shown without a search; Mexico is not
    // among the rows and opens at 0.
    const Case cases[] = {{"us", 0}, {"fr", 3}, {"bd", 8}, {"ca", 9}, {"br", 9}, {"mx", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        EXPECT_EQ(CountryMenuModel::openingCursor(rows(14), c.cc), c.cursor);
    }
    EXPECT_EQ(CountryMenuModel::openingCursor({}, "us"), 0);
}

TEST(CountryMenuModel, BarsMeasureAgainstTheMostKeywordsOfAllRows) {
    const std::vector<CountryRow> all = {country("us", 40, 10), country("de", 20, 5), country("fr", 0, 0),
                                         country("se", 8)};
    struct Case {
        const char* q;
        const char* cc;
        double bar;
    };
    // The search hides the United States; the largest count still counts.
    const Case cases[] = {{"", "us", 40}, {"", "de", 20}, {"germany", "de", 20}, {"", "fr", 0}, {"", "se", 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.q) + " " + c.cc);
        CountryListing listing = CountryMenuModel::list(all, c.q, 0);
        EXPECT_EQ(listing.kwMax, 40);
        // Points into listing.shown, so the listing must outlive it. The assertion below ends the
        // test before a missing row could be dereferenced.
        const CountryRow* found = nullptr;
        for (const CountryRow& r : listing.shown)
            if (r.cc == c.cc) found = &r;
        ASSERT_TRUE(found);
        EXPECT_DOUBLE_EQ(CountryMenuModel::row(*found, listing.kwMax).barWidth, c.bar);
    }
    // No rows, or none with a keyword: kwMax stays 1.
    EXPECT_EQ(CountryMenuModel::list({}, "", 0).kwMax, 1);
    // The floor of 1 keeps kwMax usable as a divisor when no row has a keyword.
    EXPECT_EQ(CountryMenuModel::list({country("fr", 0)}, "", 0).kwMax, 1);
}

TEST(CountryMenuModel, RowTooltipsAndRingCountAnAbsentTopTenAsZero) {
    struct Case {
        CountryRow input;
        double fraction;
        const char* tooltip;
        const char* ring;
    };
    // The ring is the top-ten count over the row's own keywords: 5 of 20 gives 0.25. France with 0
    // of 0 must give 0, as a plain division would not yield a number. The unknown code "qq" is
    // shown in capitals in place of a name.
    const Case cases[] = {
        {country("de", 20, 5), 0.25, "Germany · 20 keywords, 5 in the top 10", "5 of 20 keywords in the top 10"},
        {country("se", 8), 0, "Sweden · 8 keywords, 0 in the top 10", "0 of 8 keywords in the top 10"},
        {country("fr", 0, 0), 0, "France · 0 keywords, 0 in the top 10", "0 of 0 keywords in the top 10"},
        {country("qq", 1234, 1), 1.0 / 1234, "QQ · 1234 keywords, 1 in the top 10", "1 of 1234 keywords in the top 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tooltip);
        // The 2000 is only the scale for the bar, which is not checked here; the expected
        // fractions do not depend on it.
        CountryRowFacts facts = CountryMenuModel::row(c.input, 2000);
        EXPECT_DOUBLE_EQ(facts.ringFraction, c.fraction);
        EXPECT_EQ(facts.tooltip, c.tooltip);
        EXPECT_EQ(facts.ringTooltip, c.ring);
    }
}

}  // namespace
