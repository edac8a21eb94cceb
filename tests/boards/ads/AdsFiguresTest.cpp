/*
 * Turns small JSON replies and hand-built keywords and countries into texts, fractions and flags,
 * and compares them with figures worked out by hand. No widget is built: the tests stop at the
 * values a board would draw. The tests are tables whose rows pair an input with its expected
 * output, and SCOPED_TRACE names the row that failed. Replies pass through the same JSON decoding
 * as a feed, so leaving a field out of a row tests the absent case. The shared fixture sets the
 * locale before each test, as grouping commas and month names depend on it.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boards/ads/AdsFigures.h"
#include "feeds/FeedRecord.h"

namespace {

using namespace AdsFigures;

// The body continues an object that is already open, so it has to start with a comma; an empty
// body leaves the smallest reply, {"ok":true}.
AdsBoardFeed feed(const std::string& body) { return FeedRecord::decodeJson<AdsBoardFeed>(R"({"ok":true)" + body + "}"); }

// Codes run from c0 to c(n-1) in reply order, so a test can tell from the last code shown where a
// list was cut.
std::string countriesJson(int n) {
    std::string json = R"(,"countries":[)";
    for (int i = 0; i < n; ++i) {
        if (i) json += ",";
        // 20 countries, each 5 % of the spend and of the installs.
        json += R"({"cc":"c)" + std::to_string(i) + R"(","spend":5,"installs":2})";
    }
    return json + "]";
}

// Installs stay at 4 and the bid stays unset, so a caller that needs a bid sets it afterwards.
// Rank and rank day are separate on purpose: a day without a rank means the word was tracked but
// not ranked, while neither means it was not tracked.
AdsKeyword keyword(std::optional<std::int64_t> rank, double spend, std::optional<double> rev,
                   std::optional<std::string> rankDay = std::nullopt) {
    AdsKeyword k;
    k.term = "habit tracker";
    k.spend = spend;
    k.installs = 4;
    k.rev = rev;
    k.rank = rank;
    k.rankDay = std::move(rankDay);
    return k;
}

class AdsFiguresTest : public ::testing::Test {
protected:
    // Expected texts such as "1,200" and "Jun 12" are US English forms. Without a fixed default
    // locale they would change with the settings of the machine.
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
};

TEST_F(AdsFiguresTest, TotalsFallBackToTheCountriesSums) {
    struct Case {
        const char* name;
        std::string body;
        double spend;
        std::int64_t installs;
        QString installsText, perInstall;
    };
    // The sums are 1200.5 + 40 = 1240.5 spend and 900 + 300 = 1200 installs, which gives 1240.5 /
    // 1200 = 1.03 per install.
    const std::string two = R"(,"countries":[{"cc":"us","spend":1200.5,"installs":900},{"cc":"de","spend":40,"installs":300}])";
    // Spend and installs fall back independently: with only spend given, 99 is divided by the
    // summed 1200 installs, which gives $0.08. Zero installs yield a dash, as there is nothing to
    // divide by.
    const Case cases[] = {
        {"reply totals win", R"(,"spend":10,"installs":4)" + two, 10, 4, "4", "$2.50 / install"},
        {"sums of the countries", two, 1240.5, 1200, "1,200", "$1.03 / install"},
        {"only spend given", R"(,"spend":99)" + two, 99, 1200, "1,200", "$0.08 / install"},
        {"nothing at all", "", 0, 0, "0", "–"},
        {"zero installs", R"(,"spend":50,"installs":0)", 50, 0, "0", "–"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdsBoardFeed f = feed(c.body);
        EXPECT_DOUBLE_EQ(totalSpend(f), c.spend);
        EXPECT_EQ(totalInstalls(f), c.installs);
        const InstallsTile tile = installsTile(f);
        EXPECT_EQ(tile.installs, c.installsText);
        EXPECT_EQ(tile.perInstall, c.perInstall);
    }
}

// Both lines share one scale, the larger of spend and revenue, so the larger line has fraction 1.
// With 200 spent and 150 earned the revenue line is 150 / 200 = 0.75; with 100 spent and 400
// earned the spend line shrinks to 0.25 instead.
TEST_F(AdsFiguresTest, HeroLinesReturnAndHelp) {
    struct Case {
        const char* name;
        std::string body;
        QString outValue, inValue;
        double outFraction, inFraction;
        std::optional<double> roas;
        QString campaigns;
        bool floorSentence;
        QString helpEnd;
    };
    // The end of the help is built up in a fixed order: this formula, then the floor sentence if
    // the revenue is incomplete, then the reply's own note.
    const QString base = "ROAS = revenue ÷ spend.";
    const QString floorText = " RevenueCat could not prove the total complete; treat it as at least this much.";
    // Absent revenue reads "held" and has no return, which differs from a revenue of zero. An
    // explicit false in rev_complete adds the floor sentence even when revenue is held, but the ≥
    // sign needs an amount to stand before. Zero spend also leaves the return empty, since it
    // would be the divisor.
    const Case cases[] = {
        {"revenue below spend", R"(,"spend":200,"rev":150,"campaigns":3)", "$200.00", "$150.00", 1, 0.75, 0.75,
         "3 campaigns", false, base},
        {"revenue above spend scales by revenue", R"(,"spend":100,"rev":400)", "$100.00", "$400.00", 0.25, 1, 4.0,
         "0 campaigns", false, base},
        {"held revenue", R"(,"spend":100)", "$100.00", "held", 1, 0, std::nullopt, "0 campaigns", false, base},
        {"held revenue still says floor", R"(,"spend":100,"rev_complete":false)", "$100.00", "held", 1, 0,
         std::nullopt, "0 campaigns", true, base + floorText},
        {"a floor", R"(,"spend":100,"rev":80,"rev_complete":false,"rev_note":"Two days late.")", "$100.00",
         "≥ $80.00", 1, 0.8, 0.8, "0 campaigns", true, base + floorText + " Two days late."},
        {"complete says nothing", R"(,"spend":100,"rev":80,"rev_complete":true)", "$100.00", "$80.00", 1, 0.8, 0.8,
         "0 campaigns", false, base},
        {"no spend, some revenue", R"(,"spend":0,"rev":30)", "$0.00", "$30.00", 0, 1, std::nullopt, "0 campaigns",
         false, base},
        {"grouped two decimals", R"(,"spend":12345.678,"campaigns":12)", "$12,345.68", "held", 1, 0, std::nullopt,
         "12 campaigns", false, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Hero h = hero(feed(c.body));
        EXPECT_EQ(h.out.value, c.outValue);
        EXPECT_EQ(h.in.value, c.inValue);
        EXPECT_DOUBLE_EQ(h.out.fraction, c.outFraction);
        EXPECT_DOUBLE_EQ(h.in.fraction, c.inFraction);
        EXPECT_EQ(h.roas, c.roas);
        EXPECT_EQ(h.campaigns, c.campaigns);
        // The ending alone would not notice a floor sentence placed before the formula, so its
        // presence is checked separately.
        EXPECT_EQ(h.help.contains("could not prove"), c.floorSentence);
        EXPECT_TRUE(h.help.endsWith(c.helpEnd)) << h.help.toStdString();
    }
}

TEST_F(AdsFiguresTest, WindowAndShortDay) {
    struct Case {
        const char* name;
        std::string body;
        QString window;
    };
    // The text takes the first and last entries and ignores those between, so a gap in the days
    // does not show. A single entry serves as both ends. An entry that is not a plain day passes
    // through unchanged, while the other end is still shortened.
    const Case cases[] = {
        {"no window", "", ""},
        {"a week", R"(,"window":["2026-06-12","2026-06-13","2026-06-18"])", "Jun 12 – Jun 18"},
        {"one day twice", R"(,"window":["2026-12-31"])", "Dec 31 – Dec 31"},
        {"unreadable day unchanged", R"(,"window":["yesterday","2026-01-01"])", "yesterday – Jan 1"},
        {"a time is not a day", R"(,"window":["2026-06-12T23:00:00Z"])", "2026-06-12T23:00:00Z – 2026-06-12T23:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdsBoardFeed f = feed(c.body);
        EXPECT_EQ(windowText(f), c.window);
        EXPECT_TRUE(hero(f).help.startsWith("Revenue is RevenueCat proceeds from Apple Ads users, " + c.window +
                                            ", so it is only the first week of value. "));
    }
    // A calendar day: no time zone moves the first of January (tests run in Berlin).
    EXPECT_EQ(shortDay(std::string("2026-01-01")), "Jan 1");
    // An absent day gives an empty text, not a dash.
    EXPECT_EQ(shortDay(std::nullopt), "");
}

TEST_F(AdsFiguresTest, ShareRowsKeepThirteenCountriesAndARemainder) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t shown;
        double spendRemainder, installRemainder;
    };
    // The remainder is what the shown shares leave of 1, and never less than 0. Thirteen of the
    // twenty countries take 13 × 5 / 100 = 0.65 of the spend and 13 × 2 / 40 = 0.65 of the
    // installs, which leaves 0.35. Six countries against a total of 20 add up to 30 / 20 = 1.5, so
    // the remainder stops at 0.
    const Case cases[] = {
        {"twenty countries of 5 % each", R"(,"spend":100,"installs":40)" + countriesJson(20), 13, 0.35, 0.35},
        {"exactly thirteen", R"(,"spend":65,"installs":26)" + countriesJson(13), 13, 0, 0},
        {"totals smaller than the sums leave none", R"(,"spend":20,"installs":4)" + countriesJson(6), 6, 0, 0},
        {"no countries: all remainder", "", 0, 1, 1},
        {"zero totals divide by the guards", R"(,"spend":0,"installs":0,"countries":[{"cc":"c0","spend":0,"installs":0}])",
         1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdsBoardFeed f = feed(c.body);
        const ShareRow spend = spendShares(f), installs = installShares(f);
        ASSERT_EQ(spend.shares.size(), c.shown);
        ASSERT_EQ(installs.shares.size(), c.shown);
        // Summing up to thirteen fractions gathers rounding error, so exact equality would be too
        // strict.
        EXPECT_NEAR(spend.remainder, c.spendRemainder, 1e-9);
        EXPECT_NEAR(installs.remainder, c.installRemainder, 1e-9);
        if (c.shown > 0) {
            // With thirteen shown the last code is c12: the cut keeps the front of the reply's
            // list.
            EXPECT_EQ(spend.shares.back().cc, "c" + std::to_string(c.shown - 1));
        }
    }
    // Zero installs divide by 1, not by 0.
    const ShareRow zero = installShares(feed(R"(,"installs":0,"countries":[{"cc":"us","spend":1,"installs":0}])"));
    EXPECT_DOUBLE_EQ(zero.shares.at(0).share, 0);
}

TEST_F(AdsFiguresTest, ShareSegmentsCarryReturnFlagAndHelp) {
    // The three spends add up to the total of 100, so each spend is also its percentage.
    const AdsBoardFeed f = feed(
        R"(,"spend":100,"countries":[{"cc":"us","spend":94,"installs":1,"rev":120},)"
        R"({"cc":"de","spend":5,"installs":1,"rev":4},{"cc":"xz","spend":1,"installs":1}])");
    struct Case {
        std::size_t index;
        std::optional<double> roas;
        bool flag;
        QString help;
    };
    // The returns are 120 / 94, about 1.28, and 4 / 5 = 0.8; the third country has no revenue and
    // so no return. Its code has no country name to show, so the help falls back to the code in
    // capitals.
    const Case cases[] = {{0, 120.0 / 94, true, "United States · 94%"},
                          {1, 0.8, false, "Germany · 5%"},
                          {2, std::nullopt, false, "XZ · 1%"}};
    const ShareRow row = spendShares(f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const Share& share = row.shares.at(c.index);
        // This has to stop the test on a mismatch, because the dereference below relies on both
        // sides holding a value.
        ASSERT_EQ(share.roas.has_value(), c.roas.has_value());
        if (c.roas) {
            EXPECT_DOUBLE_EQ(*share.roas, *c.roas);
        }
        EXPECT_EQ(share.flagged, c.flag);
        EXPECT_EQ(share.help, c.help);
    }
}

// The selected country is the click, else the first country of the reply, else "us". The
// highlighted one follows the same steps but has no last resort: with no click and no countries it
// stays empty, as there is no row to mark.
TEST_F(AdsFiguresTest, ChosenAndHighlightedCountry) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::string> chosen;
        std::string selected;
        std::optional<std::string> highlighted;
        std::size_t keywordRows;
    };
    // The keywords include "us" although the country list does not, so a wrong fall back to "us"
    // would give one row instead of the two of "de". Neither "fr" nor "jp" has keywords, which
    // gives an empty list and not those of another country.
    const std::string two =
        R"(,"countries":[{"cc":"de","spend":9,"installs":1},{"cc":"fr","spend":3,"installs":1}],)"
        R"("keywords":{"de":[{"term":"a","spend":1,"installs":0},{"term":"b","spend":1,"installs":0}],)"
        R"("us":[{"term":"c","spend":1,"installs":0}]})";
    const Case cases[] = {
        {"first country before a click", two, std::nullopt, "de", "de", 2},
        {"a click picks another", two, "fr", "fr", "fr", 0},
        {"a choice gone from the reply stays", two, "jp", "jp", "jp", 0},
        {"no countries: us", R"(,"keywords":{"us":[{"term":"c","spend":1,"installs":0}]})", std::nullopt, "us",
         std::nullopt, 1},
        {"no keywords at all", R"(,"countries":[{"cc":"de","spend":9,"installs":1}])", std::nullopt, "de", "de", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AdsBoardFeed f = feed(c.body);
        EXPECT_EQ(selectedCountry(f, c.chosen), c.selected);
        EXPECT_EQ(highlightedCountry(f, c.chosen), c.highlighted);
        EXPECT_EQ(keywordRows(f, c.selected).size(), c.keywordRows);
    }
}

TEST_F(AdsFiguresTest, FlaggedKeywords) {
    struct Case {
        const char* name;
        AdsKeyword keyword;
        bool flagged;
    };
    // A flag needs a rank of at most 10 and a return that does not reach 1. 99 / 100 = 0.99 is
    // flagged and 100 / 100 is not. Without revenue or without spend there is no return to show,
    // and that counts as not reaching 1. A word without a rank is not flagged, however poor its
    // return.
    const Case cases[] = {
        {"rank 10, return 0.99", keyword(10, 100, 99), true},
        {"rank 10, return exactly 1", keyword(10, 100, 100), false},
        {"rank 11, return 0.5", keyword(11, 100, 50), false},
        {"rank 3, no revenue", keyword(3, 100, std::nullopt), true},
        {"rank 3, no spend", keyword(3, 0, 20), true},
        {"rank 1, return 2", keyword(1, 10, 20), false},
        {"no rank, no revenue", keyword(std::nullopt, 100, std::nullopt, "2026-06-18"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(flagged(c.keyword), c.flagged);
    }
}

TEST_F(AdsFiguresTest, HelpTextsOfRows) {
    AdsKeyword bid = keyword(4, 12.5, 30);
    bid.bid = 1.2;
    // The values are code, spend, installs, revenue and paying customers, in that order; the
    // sixth, here 2, does not appear in the expected tip.
    AdsCountry paying{"de", 1234.5, 1500, std::nullopt, 7, 2};
    AdsCountry plain{"us", 10, 3, 25.0, std::nullopt, std::nullopt};
    struct Case {
        const char* name;
        QString tip, expected;
    };
    // An absent bid or paying count drops its whole part of the sentence, whereas absent revenue
    // is spelled out as "not joined". Amounts are grouped but the install count is not, hence
    // "$1,234.50" beside "1500 installs".
    const Case cases[] = {
        {"keyword with bid and rank", kwTip(bid),
         "habit tracker · spend $12.50 · revenue $30.00 · 4 installs · bid $1.20 · organic #4"},
        {"keyword tracked, not ranked", kwTip(keyword(std::nullopt, 3, std::nullopt, "2026-06-18")),
         "habit tracker · spend $3.00 · revenue not joined · 4 installs · organic not ranked"},
        {"keyword not tracked", kwTip(keyword(std::nullopt, 3, 1)),
         "habit tracker · spend $3.00 · revenue $1.00 · 4 installs · organic not tracked"},
        {"country paying, revenue not joined", countryTip(paying),
         "Germany · spend $1,234.50 · revenue not joined · 1500 installs · 7 paying · click to see its keywords"},
        {"country without paying", countryTip(plain),
         "United States · spend $10.00 · revenue $25.00 · 3 installs · click to see its keywords"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tip, c.expected);
    }
}

TEST_F(AdsFiguresTest, PayingTextOnlyFromOnePayer) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<QString> paying, help;
    };
    // Zero payers are treated as an absent count, which also avoids dividing by zero. Three payers
    // for 90 spent give $30.00 each.
    const Case cases[] = {
        {"absent", R"(,"spend":90)", std::nullopt, std::nullopt},
        {"zero", R"(,"spend":90,"paying":0)", std::nullopt, std::nullopt},
        {"three payers", R"(,"spend":90,"paying":3)", QString("3 paying"),
         QString("RevenueCat paying customers from Apple Ads campaigns, same 7 days · $30.00 per payer")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InstallsTile tile = installsTile(feed(c.body));
        EXPECT_EQ(tile.paying, c.paying);
        EXPECT_EQ(tile.payingHelp, c.help);
    }
}

TEST_F(AdsFiguresTest, OutInLines) {
    struct Case {
        const char* name;
        double spend;
        std::optional<double> rev;
        double spendFraction, revFraction;
        QString spendText, revText;
        std::optional<double> roas;
    };
    // Amounts are rounded to whole dollars, so 1234.5 reads $1,235 and 617.25 reads $617. The
    // larger amount sets the scale, and two zeros give two zero fractions instead of a division.
    // Negative revenue keeps its sign: -5 against 10 is -0.5, both as fraction and as return.
    const Case cases[] = {
        {"revenue above spend", 50, 200, 0.25, 1, "$50", "$200", 4.0},
        {"revenue below spend", 1234.5, 617.25, 1, 0.5, "$1,235", "$617", 0.5},
        {"both zero", 0, 0, 0, 0, "$0", "$0", std::nullopt},
        {"no revenue", 80, std::nullopt, 1, 0, "$80", "–", std::nullopt},
        {"negative revenue", 10, -5, 1, -0.5, "$10", "$-5", -0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OutIn lines = outIn(c.spend, c.rev);
        EXPECT_DOUBLE_EQ(lines.spendFraction, c.spendFraction);
        EXPECT_DOUBLE_EQ(lines.revFraction, c.revFraction);
        EXPECT_EQ(lines.spendText, c.spendText);
        EXPECT_EQ(lines.revText, c.revText);
        EXPECT_EQ(lines.roas, c.roas);
        // A fraction at or below 0 draws nothing.
        EXPECT_EQ(fillWidth(lines.revFraction, 100, 3, false) == 0, !(c.revFraction > 0));
    }
}

TEST_F(AdsFiguresTest, BarFillWidths) {
    struct Case {
        double fraction, area, minimum;
        bool full;
        double width;
    };
    // The width is the fraction of the area, with the fraction capped at 1 and the result raised
    // to the minimum: 0.01 × 100 = 1 becomes 4. The minimum wins even over an area of 2, so a bar
    // can be wider than its area. At 0 or below nothing is drawn and the minimum does not apply.
    const Case cases[] = {{0, 100, 4, true, 0},    {-1, 100, 4, true, 0}, {0.01, 100, 4, true, 4},
                          {0.5, 100, 4, true, 50}, {1, 100, 4, true, 100}, {1.5, 100, 4, true, 100},
                          {1, 2, 4, true, 4},      {0.02, 100, 3, false, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fraction);
        EXPECT_DOUBLE_EQ(fillWidth(c.fraction, c.area, c.minimum, c.full), c.width);
    }
}

TEST_F(AdsFiguresTest, NameBars) {
    struct Case {
        double spend, largest, fraction;
    };
    // Each bar is measured against the largest spend and stops at full length, so 80 against 50
    // gives 1 and not 1.6.
    const Case cases[] = {{50, 50, 1}, {25, 50, 0.5}, {0, 0, 0}, {80, 50, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spend);
        AdsCountry country{"us", c.spend, 0, std::nullopt, std::nullopt, std::nullopt};
        EXPECT_DOUBLE_EQ(nameBarFraction(country, c.largest), c.fraction);
    }
    // A feed without countries reports 1, which keeps it usable as a divisor.
    EXPECT_DOUBLE_EQ(largestSpend(feed("")), 1);
}

TEST_F(AdsFiguresTest, OrganicTrack) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> rank;
        bool tracked;
        std::optional<double> dotX;
        bool top10;
        QString text, help;
    };
    // Ranks 1 to 20 spread over 56 units from an offset of 3: rank 10 lands at 9 / 19 × 56 + 3,
    // about 29.5, and rank 20 at 59. A rank past 20 keeps its text but has no dot. A rank also
    // outweighs the tracked flag, as the row for 25 shows; the flag decides the text only when
    // there is no rank.
    const Case cases[] = {
        {"rank 1 at the left end", 1, true, 3.0, true, "#1", "Organic rank"},
        {"rank 10 at the dash", 10, true, 9.0 / 19 * 56 + 3, true, "#10", "Organic rank"},
        {"rank 20 at the right end", 20, true, 59.0, false, "#20", "Organic rank"},
        {"rank 25 without a dot", 25, false, std::nullopt, false, "#25", "Organic rank"},
        {"tracked, not ranked", std::nullopt, true, std::nullopt, false, "—", "Not in the top results"},
        {"not tracked", std::nullopt, false, std::nullopt, false, "?", "Not tracked in this country"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Organic track = organic(c.rank, c.tracked);
        ASSERT_EQ(track.dotX.has_value(), c.dotX.has_value());
        if (c.dotX) {
            EXPECT_NEAR(*track.dotX, *c.dotX, 1e-9);
        }
        EXPECT_EQ(track.top10, c.top10);
        EXPECT_EQ(track.text, c.text);
        EXPECT_EQ(track.help, c.help);
    }
}

}  // namespace
