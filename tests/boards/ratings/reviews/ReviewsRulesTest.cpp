/*
 * Checks the ReviewsRules functions from tables of reviews and expected results, with no model,
 * runner or event loop. Many tests start from the seven reviews of feed() and a ReviewsState that
 * holds the filters, the pick and the skipped ids. Several functions return pointers into the
 * vector they were given, so that vector has to stay alive until ids() has turned the result into
 * plain ids. The current day and the locale are passed in, which keeps the results the same on
 * every run.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "boards/ratings/ReviewsRules.h"

namespace {

using Ids = std::vector<std::string>;

// The default date falls after the cutoff day used in the tiles test, so a review there counts as
// recent unless its row says otherwise.
Review review(std::string id, std::string appId, std::string app, std::optional<std::int64_t> stars,
              std::string topic, std::optional<std::string> reply = std::nullopt, std::string date = "2026-12-01") {
    Review r;
    r.id = std::move(id);
    r.appId = std::move(appId);
    r.app = std::move(app);
    r.stars = stars;
    r.topic = std::move(topic);
    r.reply = std::move(reply);
    r.date = std::move(date);
    r.cc = "us";
    return r;
}

// Keeps the order of the refs, so each comparison checks the sorting as well as the choice.
Ids ids(const ReviewRefs& refs) {
    Ids out;
    for (const Review* r : refs) out.push_back(r->id);
    return out;
}

// Two apps; one review skipped, one with an empty reply, one of an unknown topic, one unrated.
std::vector<Review> feed() {
    // A skip is not part of a review: r2 is skipped only where a test puts its id in the state.
    // r4's empty reply still counts as a reply, and r5 has neither stars nor a known topic.
    return {
        review("r1", "10", "Alpha", 1, "price"),
        review("r2", "20", "Beta", 5, "praise"),
        review("r3", "10", "Alpha", 2, "bug", std::string("Thanks")),
        review("r4", "20", "Beta", 4, "praise", std::string("")),
        review("r5", "10", "Alpha", std::nullopt, "mystery"),
        review("r6", "20", "Beta", 2, "bug"),
        review("r7", "10", "Alpha", 5, "praise"),
    };
}

TEST(ReviewsRules, FilterTopicAndAppTogether) {
    struct Case {
        const char* name;
        ReplyFilter filter;
        std::optional<std::string> app;
        std::optional<ReviewTopic> topic;
        Ids expected;
    };
    // Under Needs reply r2 drops out as skipped, r3 and r4 as replied. Low takes r1 with one star
    // and r3 and r6 with two, while the unrated r5 does not count as low. r5 also shows why the
    // topic filter needs an exact match: "mystery" is displayed as other, yet the filter for other
    // does not find it.
    const Case cases[] = {
        {"everything", ReplyFilter::all, {}, {}, {"r1", "r2", "r3", "r4", "r5", "r6", "r7"}},
        {"needs reply drops replied (also empty) and skipped", ReplyFilter::need, {}, {}, {"r1", "r5", "r6", "r7"}},
        {"low: stars below 3 only, replies and skips ignored", ReplyFilter::low, {}, {}, {"r1", "r3", "r6"}},
        {"one app", ReplyFilter::all, "10", {}, {"r1", "r3", "r5", "r7"}},
        {"praise needing a reply", ReplyFilter::need, {}, ReviewTopic::praise, {"r7"}},
        {"bug in app 20, low", ReplyFilter::low, "20", ReviewTopic::bug, {"r6"}},
        {"unknown topic passes no topic filter", ReplyFilter::all, "10", ReviewTopic::other, {}},
        {"app without reviews", ReplyFilter::all, "99", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewsState state;
        state.filter = c.filter;
        state.appFilter = c.app;
        state.topicFilter = c.topic;
        state.skipped = {"r2"};
        // Held in a variable because visible returns pointers into it.
        const std::vector<Review> all = feed();
        EXPECT_EQ(ids(ReviewsRules::visible(all, state)), c.expected);
    }
}

// A reload in which some apps could not be read (a rate limit, a refused
// key) keeps their earlier reviews; an app that answered replaces its own.
TEST(ReviewsRules, AppsTheLoadCouldNotReadKeepTheirReviews) {
    // "Beta" is also the beginning of "Beta: Budget", so an error line for the second fits both
    // names. b0 has no date and sorts after all dated reviews.
    const std::vector<Review> before = {
        review("a1", "10", "Alpha", 4, "praise", std::nullopt, "2026-12-10"),
        review("b1", "20", "Beta: Budget", 2, "price", std::nullopt, "2026-12-08"),
        review("c1", "30", "Beta", 1, "bug", std::nullopt, "2026-12-05"),
        review("b0", "20", "Beta: Budget", 5, "praise", std::nullopt, ""),
    };
    struct Case {
        const char* what;
        std::vector<Review> fresh;
        std::vector<std::string> errors;
        Ids expected;
    };
    // In the second row Alpha answered, so a2 replaces a1; the error keeps b1 and b0; and c1 goes,
    // because Beta is neither in the fresh feed nor in an error. In the fourth row Beta has both a
    // fresh review and an error, and the fresh one wins: c2, dated 2026-12-01, lands between b1 of
    // 2026-12-08 and the undated b0.
    const Case cases[] = {
        {"every app failed", {}, {"Alpha: App Store Connect 429: Rate limit", "Beta: Budget: URLError: x", "Beta: y"},
         {"a1", "b1", "c1", "b0"}},
        {"one failed, in day order with the fresh",
         {review("a2", "10", "Alpha", 3, "other", std::nullopt, "2026-12-09")},
         {"Beta: Budget: App Store Connect 403: Forbidden"},
         {"a2", "b1", "b0"}},
        {"the longest name a line begins with claims it", {}, {"Beta: Budget: x"}, {"b1", "b0"}},
        {"an app that answered is never kept", {review("c2", "30", "Beta", 5, "praise")}, {"Beta: Budget: x", "Beta: z"},
         {"b1", "c2", "b0"}},
        {"no errors: the fresh feed alone", {review("a2", "10", "Alpha", 3, "other")}, {}, {"a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ids got;
        for (const Review& r : ReviewsRules::keepFailed(before, c.fresh, c.errors)) got.push_back(r.id);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(ReviewsRules, TopicsParseExactlyAndUnknownShowsAsOther) {
    struct Case {
        std::string text;
        std::optional<ReviewTopic> topic;
        ReviewTopic shown;
    };
    // topicOf tells an unknown text from the real topic "other", and shownTopic folds the two
    // together. Case counts, so "Bug" is unknown.
    const Case cases[] = {{"price", ReviewTopic::price, ReviewTopic::price},
                          {"bug", ReviewTopic::bug, ReviewTopic::bug},
                          {"Bug", std::nullopt, ReviewTopic::other},
                          {"", std::nullopt, ReviewTopic::other},
                          {"other", ReviewTopic::other, ReviewTopic::other}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReviewsRules::topicOf(c.text), c.topic);
        EXPECT_EQ(ReviewsRules::shownTopic(c.text), c.shown);
    }
    EXPECT_EQ(ReviewsRules::label(ReviewTopic::bug), QString::fromUtf8("Doesn\xE2\x80\x99t work"));
    // The literal is split because a hex escape takes in every hex digit that follows, and the 2
    // would otherwise become part of \x93.
    EXPECT_EQ(ReviewsRules::label(ReplyFilter::low), QString::fromUtf8("1\xE2\x80\x93" "2 stars"));
}

TEST(ReviewsRules, AppsOrderedByCountThenNameThenIdAsText) {
    struct Case {
        const char* name;
        std::vector<Review> all;
        Ids order;
    };
    // Capitals sort before small letters, so "Beta" comes before "beta". As text "1200" precedes
    // "300", since 1 is less than 3. In the last row the groups are named Mmm and Lll after their
    // first reviews, which puts 8 first; the later names Aaa and Zzz would put 7 first.
    const Case cases[] = {
        {"more reviews first",
         {review("a", "1", "Zed", 5, "praise"), review("b", "2", "Ann", 5, "praise"),
          review("c", "1", "Zed", 5, "praise")},
         {"1", "2"}},
        {"equal counts by name, case-sensitive",
         {review("a", "1", "beta", 5, "x"), review("b", "2", "Beta", 5, "x"), review("c", "3", "Alpha", 5, "x")},
         {"3", "2", "1"}},
        {"equal names by id as text",
         {review("a", "300", "Same", 5, "x"), review("b", "1200", "Same", 5, "x")},
         {"1200", "300"}},
        {"name of the group's first review",
         {review("a", "7", "Mmm", 5, "x"), review("b", "8", "Lll", 5, "x"), review("c", "7", "Aaa", 5, "x"),
          review("d", "8", "Zzz", 5, "x")},
         {"8", "7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ids order;
        for (const ReviewAppGroup& group : ReviewsRules::byApp(c.all)) order.push_back(group.appId);
        EXPECT_EQ(order, c.order);
    }
}

TEST(ReviewsRules, NinthAppWrapsToTheFirstColour) {
    // Each app has one review and the names run from "App 0" to "App 8", so byApp keeps the order
    // of the loop and the position gives the colour: places 0 to 7 get their own number and place
    // 8 starts again at 0.
    std::vector<Review> all;
    for (int i = 0; i < 9; ++i)
        all.push_back(review("r" + std::to_string(i), std::to_string(100 + i), "App " + std::to_string(i), 5, "x"));
    const auto tints = ReviewsRules::tints(ReviewsRules::byApp(all));
    ASSERT_EQ(tints.size(), 9u);
    EXPECT_EQ(tints[0], (std::pair<std::string, int>{"100", 0}));
    EXPECT_EQ(tints[7].second, 7);
    EXPECT_EQ(tints[8], (std::pair<std::string, int>{"108", 0}));
}

TEST(ReviewsRules, DetailPaneFollowsPickThenFirstVisible) {
    struct Case {
        const char* name;
        std::optional<std::string> sel;
        ReplyFilter filter;
        std::set<std::string> skipped;
        std::optional<std::string> detail;
    };
    // With r1 and r2 skipped, r3 and r4 are passed over as replied, and r5 is the first left. A
    // pick beats the filters: r2 has five stars and stays under low. A pick that is no longer in
    // the feed does not fall back to the first visible review.
    const Case cases[] = {
        {"nothing picked: the first visible", {}, ReplyFilter::all, {}, "r1"},
        {"nothing picked, first skipped under Needs reply: the next", {}, ReplyFilter::need, {"r1", "r2"}, "r5"},
        {"picked stays although filtered out", "r2", ReplyFilter::low, {}, "r2"},
        {"picked and skipped stays", "r1", ReplyFilter::need, {"r1"}, "r1"},
        {"picked id gone from the feed: no pane", "gone", ReplyFilter::all, {}, std::nullopt},
    };
    const std::vector<Review> all = feed();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewsState state;
        state.sel = c.sel;
        state.filter = c.filter;
        state.skipped = c.skipped;
        const Review* shown = ReviewsRules::detail(all, state);
        EXPECT_EQ(shown ? std::optional(shown->id) : std::nullopt, c.detail);
    }
    // Nothing is picked and no review is visible, so there is nothing to fall back on.
    ReviewsState none;
    none.appFilter = "99";
    EXPECT_EQ(ReviewsRules::detail(all, none), nullptr);
}

TEST(ReviewsRules, SameTopicAcrossAppsButNoneForPraise) {
    const std::vector<Review> all = feed();
    // The review asked about is left out of its own result. r2 gets nothing although r4 and r7
    // share its topic, because praise is excluded; r1 gets nothing because it is the only one
    // about price.
    EXPECT_EQ(ids(ReviewsRules::same(all, all[2])), (Ids{"r6"}));   // bug, other app
    EXPECT_EQ(ids(ReviewsRules::same(all, all[4])), (Ids{}));       // only one "mystery"
    EXPECT_EQ(ids(ReviewsRules::same(all, all[1])), (Ids{}));       // praise
    EXPECT_EQ(ids(ReviewsRules::same(all, all[0])), (Ids{}));
}

TEST(ReviewsRules, TilesCountCutoffRepliesAndRatedAverage) {
    const QDate today(2026, 12, 17);
    // Fixes the day that the rows below are built around.
    ASSERT_EQ(ReviewsRules::cutoffDay(today), "2026-11-17");
    struct Case {
        const char* name;
        std::vector<Review> scope;
        Ids needing;
        Ids recentLow;
        int total, replied;
        double average;
    };
    // In the second row a falls on the cutoff day and counts as recent, b is a day too old, c
    // counts in spite of its reply, and d has three stars, too many for low. The average is (2 + 1
    // + 2 + 3) / 4 = 2.0. In the third row the unrated review is in the total of 3, but the
    // average is (5 + 4) / 2 = 4.5.
    const Case cases[] = {
        {"empty", {}, {}, {}, 0, 0, 0.0},
        {"cutoff day counts, the day before does not, replied low still counts",
         {review("a", "1", "A", 2, "bug", {}, "2026-11-17"), review("b", "1", "A", 1, "bug", {}, "2026-11-16"),
          review("c", "1", "A", 2, "bug", std::string("ok"), "2026-12-10"),
          review("d", "1", "A", 3, "bug", {}, "2026-12-10")},
         {"a", "b", "d"}, {"a", "c"}, 4, 1, 2.0},
        {"unrated counts in the total but not the average",
         {review("a", "1", "A", 5, "x"), review("b", "1", "A", 4, "x"), review("c", "1", "A", std::nullopt, "x")},
         {"a", "b", "c"}, {}, 3, 0, 4.5},
        {"skipped needs nothing and is not replied",
         {review("s", "1", "A", 5, "x"), review("t", "1", "A", 5, "x", std::string("hi"))},
         {}, {}, 2, 1, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The refs point into the row's own scope, which lives as long as the table.
        ReviewRefs refs;
        for (const Review& r : c.scope) refs.push_back(&r);
        // The skipped set is the same for every row, but only the last row has a review with the
        // id "s".
        const ReviewTiles tiles = ReviewsRules::tiles(refs, {"s"}, today);
        EXPECT_EQ(ids(tiles.needing), c.needing);
        EXPECT_EQ(ids(tiles.recentLow), c.recentLow);
        EXPECT_EQ(tiles.total, c.total);
        EXPECT_EQ(tiles.replied, c.replied);
        EXPECT_DOUBLE_EQ(tiles.average, c.average);
    }
}

TEST(ReviewsRules, AnAverageOfNothingIsADashNotZero) {
    const QDate today(2026, 12, 17);
    struct Case {
        const char* name;
        std::vector<Review> scope;
        const char* text;
    };
    // The average itself is 0.0 when there is nothing to average, so the text has to tell that
    // from a real number and show a dash.
    const Case cases[] = {
        {"no reviews", {}, "\u2013"},
        {"only unrated reviews", {review("a", "1", "A", std::nullopt, "x")}, "\u2013"},
        {"two decimals with a full stop", {review("a", "1", "A", 5, "x"), review("b", "1", "A", 4, "x")}, "4.50"},
        {"a rated one among unrated", {review("a", "1", "A", 1, "x"), review("b", "1", "A", std::nullopt, "x")}, "1.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReviewRefs refs;
        for (const Review& r : c.scope) refs.push_back(&r);
        EXPECT_EQ(ReviewsRules::averageText(ReviewsRules::tiles(refs, {}, today)), QString::fromUtf8(c.text));
    }
}

TEST(ReviewsRules, RepliedShareRoundsHalvesUp) {
    struct Case {
        int replied, total;
        const char* text;
    };
    // 1 of 8 is 12.5 percent and goes up to 13. A total of 0 gives the dash in place of a division
    // by zero.
    const Case cases[] = {{1, 8, "13%"}, {1, 3, "33%"}, {2, 3, "67%"}, {0, 5, "0%"}, {5, 5, "100%"}, {0, 0, "\u2013"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ReviewsRules::repliedPercent(c.replied, c.total), QString::fromUtf8(c.text));
    }
}

TEST(ReviewsRules, TopicCountsIgnoreUnknownTopics) {
    const std::vector<Review> all = feed();
    ReviewsState state;
    // The counts add up to 6 of the 7 reviews: one price, two bug and three praise. r5's "mystery"
    // is counted nowhere, not even under other.
    EXPECT_EQ(ReviewsRules::topicCounts(ReviewsRules::scope(all, state)), (std::array<int, 5>{1, 0, 2, 3, 0}));
    state.appFilter = "10";
    // scope applies the app filter first, which leaves r1, r3, r5 and r7 and thus one each of
    // price, bug and praise.
    EXPECT_EQ(ReviewsRules::topicCounts(ReviewsRules::scope(all, state)), (std::array<int, 5>{1, 0, 1, 1, 0}));
}

TEST(ReviewsRules, ShortDateIsTheCalendarDayInTheLocale) {
    struct Case {
        std::string day;
        const char* locale;
        const char* shown;
    };
    // Only a whole, existing calendar day is formatted. A day with a time after it, other text and
    // February 30 come back unchanged.
    const Case cases[] = {
        {"2026-03-05", "en_US", "Mar 5"},
        {"2026-12-31", "en_US", "Dec 31"},
        {"2026-03-05", "de_DE", "5. M\xC3\xA4rz"},
        {"2026-03-05T10:00:00Z", "en_US", "2026-03-05T10:00:00Z"},
        {"not a day", "en_US", "not a day"},
        {"2026-02-30", "en_US", "2026-02-30"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.day + " " + c.locale);
        EXPECT_EQ(ReviewsRules::shortDate(c.day, QLocale(c.locale)), QString::fromUtf8(c.shown));
    }
}

}  // namespace
