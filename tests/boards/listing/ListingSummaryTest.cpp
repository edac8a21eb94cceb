/*
 * Checks how ListingSummary::of turns a feed of locale rows into version labels, five ring tiles,
 * one line per locale, the lines for the locales the US store reads, and the items repeated among
 * those. The helpers build small feeds, so a test sets just the texts its rule looks at. Many rows
 * sit on either side of a limit, and others leave texts absent.
 */
#include "boards/listing/ListingSummary.h"

#include <gtest/gtest.h>

namespace {

// One byte per character, so n is also the length that the limits are compared with.
std::string chars(int n) { return std::string(size_t(n), 'x'); }

// The order differs from LocaleRow: subtitle and keywords come before the name, which defaults to
// "App". Drafts are left out, so a row counts as unchanged until a test sets one.
LocaleRow row(std::string code, std::optional<std::string> subtitle, std::optional<std::string> keywords,
              std::optional<std::string> name = std::string("App")) {
    return LocaleRow{std::move(code), std::move(name), std::move(subtitle), std::move(keywords)};
}

ASOFeed feed(std::vector<LocaleRow> rows) {
    ASOFeed out;
    out.ok = true;
    out.locales = std::move(rows);
    return out;
}

TEST(ListingSummary, VersionLabelsFallBackToLiveAndNext) {
    ASOFeed bare = feed({});
    EXPECT_EQ(ListingSummary::of(bare).liveLabel, "live");
    EXPECT_EQ(ListingSummary::of(bare).nextLabel, "next");
    bare.live = VersionInfo{"v1"};
    // The live version above has an id but no version string, so it keeps the fallback label,
    // while this one brings its own.
    bare.editable = VersionInfo{"v2", std::string("2.1")};
    ListingSummary summary = ListingSummary::of(bare);
    EXPECT_EQ(summary.liveLabel, "live");
    EXPECT_EQ(summary.nextLabel, "2.1");
    // The tip says "live" and then adds the live label, which here is the fallback "live" too.
    EXPECT_EQ(summary.tiles[0].tip, "Locales changed in 2.1 vs live live");
}

// The limits are strict: 89 keyword characters and a 24-character subtitle are short, 90 and 25
// are not. Absent texts count as short, so "ko" is in both of those tiles. For "ja" both "app" and
// "photo" occur in the name, but the locale counts once.
TEST(ListingSummary, RingTilesCountTheirBoundaries) {
    LocaleRow changed = row("de", chars(25), chars(90));
    changed.draftName = "App Pro";
    ListingSummary summary = ListingSummary::of(feed({
        row("en-US", chars(24), chars(89)),         // short keywords, short subtitle
        changed,                                    // changed; neither short
        row("fr-FR", "Noël", chars(90)),            // seasonal, short subtitle
        row("ja", chars(30), "app, photo", "Photo App"),  // keyword in title, short keywords
        row("ko", std::nullopt, std::nullopt, std::nullopt),  // everything absent
    }));
    struct Expect {
        std::string label;
        int n;
        // The subtitle tile shows locale codes instead of a ratio. It has three short locales but
        // names the first two, and the tip further down lists all three.
        std::string second;
    } expected[] = {
        {"Changed vs live", 1, "1 / 5"}, {"Keywords < 90", 3, "3 / 5"},  {"Seasonal words", 1, "1 / 5"},
        {"Keyword in title", 1, "1 / 5"}, {"Subtitles < 25", 3, "en-US · fr-FR"},
    };
    ASSERT_EQ(summary.tiles.size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(summary.tiles[i].label, expected[i].label);
        EXPECT_EQ(summary.tiles[i].n, expected[i].n);
        EXPECT_EQ(summary.tiles[i].of, 5);
        EXPECT_EQ(summary.tiles[i].secondLine(), expected[i].second);
    }
    EXPECT_EQ(summary.tiles[4].tip, "Subtitles under 25 characters: en-US, fr-FR, ko");
    ASSERT_EQ(summary.lines.size(), 5u);
    EXPECT_TRUE(summary.lines[0].shortKeywords);
    EXPECT_FALSE(summary.lines[1].shortKeywords);
    EXPECT_TRUE(summary.lines[2].seasonal);
    // The help text sets each length against its limit: 30 for the name and the subtitle, 100 for
    // the keywords.
    EXPECT_EQ(summary.lines[0].help, "en-US · name 3/30 · subtitle 24/30 · keywords 89/100");
}

TEST(ListingSummary, NoLocalesShowsZeroOverOne) {
    // The first reply holds an empty list of locales and the second never sets them; both must
    // give the same summary.
    for (const ASOFeed& reply : {feed({}), ASOFeed{true}}) {
        ListingSummary summary = ListingSummary::of(reply);
        for (const RingTile& tile : summary.tiles) {
            SCOPED_TRACE(tile.label);
            // The total shown is 1 and not 0 when there are no locales.
            EXPECT_EQ(tile.secondLine(), "0 / 1");
        }
        EXPECT_EQ(summary.selected("en-US"), nullptr);
        EXPECT_TRUE(summary.usLines.empty());
        EXPECT_TRUE(summary.repeats.empty());
        // The highest count stays at 1 even without repeats, so it can serve as a divisor.
        EXPECT_EQ(summary.maxRepeat, 1);
    }
}

// A count is good from nine tenths of the limit up to the limit: 27 / 30 = 0.9 is good and 26 /
// 30, about 0.87, is a warning. Above the limit it is bad, and the fraction is not cut off at 1.
TEST(ListingSummary, LimitBarColours) {
    struct Case {
        int count, limit;
        LimitStatus status;
        double fraction;
    } cases[] = {
        {27, 30, LimitStatus::good, 0.9}, {26, 30, LimitStatus::warn, 26.0 / 30},
        {31, 30, LimitStatus::bad, 31.0 / 30}, {90, 100, LimitStatus::good, 0.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        LimitBar bar{c.count, c.limit};
        EXPECT_EQ(bar.status(), c.status);
        EXPECT_DOUBLE_EQ(bar.fraction(), c.fraction);
    }
}

// The fallback is the first row of the feed, not en-US: a request for fr-FR gives "de" although
// en-US is there too.
TEST(ListingSummary, SelectionFallsBackToTheFirstLocale) {
    ListingSummary summary = ListingSummary::of(feed({row("de", "a", "b"), row("en-US", "c", "d")}));
    EXPECT_EQ(summary.selected("en-US")->code(), "en-US");
    EXPECT_EQ(summary.selected("fr-FR")->code(), "de");
    ListingSummary noUs = ListingSummary::of(feed({row("de", "a", "b"), row("ja", "c", "d")}));
    EXPECT_EQ(noUs.selected("en-US")->code(), "de");
}

// The lines follow a fixed order, not the feed's: "vi" comes first in the feed and last here. "de"
// is left out because the US store does not read it, and of the two "vi" rows the first wins, so
// its subtitle is "Chao".
TEST(ListingSummary, UsReadLocalesComeInTheirOwnOrder) {
    ListingSummary summary = ListingSummary::of(feed({row("vi", "Chao", "x"), row("de", "Hallo", "y"),
                                                      row("en-US", "Hello", chars(95)), row("vi", "Second", "z"),
                                                      row("es-MX", std::nullopt, std::nullopt)}));
    std::vector<std::string> codes;
    for (const UsLine& line : summary.usLines) codes.push_back(line.code);
    EXPECT_EQ(codes, (std::vector<std::string>{"en-US", "es-MX", "vi"}));
    EXPECT_EQ(summary.usLines[2].subtitle, "Chao");
    EXPECT_EQ(summary.usLines[0].help, "en-US · Hello · keywords 95/100");
    EXPECT_EQ(summary.usLines[0].keywords.status(), LimitStatus::good);

    // Both locales share "a" and "b", but neither is read by the US store, so nothing counts as
    // repeated.
    ListingSummary outside = ListingSummary::of(feed({row("de", "a", "b"), row("ja", "a", "b")}));
    EXPECT_TRUE(outside.usLines.empty());
    EXPECT_TRUE(outside.repeats.empty());
}

// Items come from subtitle words and keywords. In en-US "photo" occurs in both but counts once,
// and fr-FR makes it 2. "ai" and "tv" are in three locales, yet two characters are too short to
// count.
TEST(ListingSummary, RepeatsCountEachLocaleOnceAndSkipShortItems) {
    ListingSummary summary = ListingSummary::of(feed({
        row("en-US", "Photo editor", "photo,ai,collage maker,tv"),
        row("es-MX", "Editor de fotos", "editor,ai,collage maker,tv"),
        row("fr-FR", "Photo", "ai,tv,collage maker"),
        row("de", "Photo editor", "photo,editor"),  // not read by the US store
        row("ko", std::nullopt, std::nullopt, "Photo Editor"),  // the name takes no part
    }));
    std::vector<Repeat> expected = {{"photo", 2}, {"collage maker", 3}, {"editor", 2}};
    // Sorting by count puts "collage maker" first. The sort is stable, so "photo" and "editor",
    // both at 2, keep the order written above.
    std::stable_sort(expected.begin(), expected.end(), [](const Repeat& a, const Repeat& b) { return a.count > b.count; });
    EXPECT_EQ(summary.repeats, expected);
    EXPECT_EQ(summary.maxRepeat, 3);
}

TEST(ListingSummary, RepeatsShowAtMostTwelve) {
    std::string many;
    // Builds word0 to word14. The trailing comma leaves an empty last piece, which must not turn
    // up as an item.
    for (int i = 0; i < 15; ++i) many += "word" + std::to_string(i) + ",";
    ListingSummary summary = ListingSummary::of(feed({row("en-US", "", many), row("ko", "", many)}));
    EXPECT_EQ(summary.repeats.size(), 12u);
    // All fifteen words tie at 2, so the first twelve in field order are kept.
    EXPECT_EQ(summary.repeats.front().item, "word0");
    EXPECT_EQ(summary.maxRepeat, 2);
}

}  // namespace
