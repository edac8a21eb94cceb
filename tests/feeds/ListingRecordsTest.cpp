/*
 * Decodes small JSON replies into the listing, review and reply records, and pins which keys may
 * be absent or null and which make decoding fail. `decode` turns a literal into the typed record
 * whose fields are then compared, while `failure` and `expectDecoding` serve the replies that must
 * be refused. The tests share nothing but one constant review row.
 */
#include <gtest/gtest.h>

#include "feeds/FeedTestSupport.h"
#include "feeds/ListingRecords.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

// A bare object rather than a whole reply: the test splices it into a `reviews` array. Its two
// null reply keys must come out as empty optionals.
const char* kReview =
    R"({"id":"r1","app_id":"12","app":"Sleep","slug":"12","stars":2,"title":"Crashes","body":"Since the update",
        "cc":"de","date":"2026-03-01","topic":"bug","reply":null,"reply_state":null})";

TEST(ListingRecords, ListingWithoutVersionsOrRows) {
    auto empty = decode<ASOFeed>(R"({"ok": true, "live": null, "editable": null, "locales": [], "limits": {"name": 30}})");
    EXPECT_FALSE(empty.live || empty.editable || empty.fetchedAt);
    // An empty array stays a present list with no elements; only a missing key, as in `bare`
    // below, leaves `locales` unset.
    EXPECT_TRUE(empty.locales && empty.locales->empty());

    auto bare = decode<ASOFeed>(R"({"ok": true})");
    EXPECT_FALSE(bare.live || bare.editable || bare.locales || bare.fetchedAt);

    auto full = decode<ASOFeed>(R"({"ok":true,"live":{"id":"v1","version":"2.1","state":"READY_FOR_SALE"},
        "editable":{"id":"v2","version":null,"state":"PREPARE_FOR_SUBMISSION"},
        "locales":[{"locale":"en-US","name":"Sleep","subtitle":"Rest","keywords":"sleep,rest",
                    "draft_name":null,"draft_subtitle":"Rest better","draft_keywords":null}],
        "limits":{"keywords":100,"name":30,"promotionalText":170,"subtitle":30}})");
    EXPECT_EQ(full.live, (VersionInfo{"v1", "2.1", "READY_FOR_SALE"}));
    EXPECT_EQ(full.editable, (VersionInfo{"v2", std::nullopt, "PREPARE_FOR_SUBMISSION"}));
    EXPECT_EQ((*full.locales)[0].draftSubtitle, "Rest better");
    // `live` may be null or absent, but once it is an object it must be complete: without `id` and
    // `state` the whole feed fails.
    EXPECT_TRUE(failure<ASOFeed>(R"({"ok":true,"live":{"version":"2.1"}})"));
}

TEST(ListingRecords, LocaleRows) {
    auto row = decode<LocaleRow>(R"({"locale": "fr-FR"})");
    EXPECT_EQ(row, (LocaleRow{.locale = "fr-FR"}));
    // A null draft and an absent one decode to equal rows, so code comparing rows can't tell them
    // apart.
    EXPECT_EQ(decode<LocaleRow>(R"({"locale":"de-DE","draft_keywords":null})"), decode<LocaleRow>(R"({"locale":"de-DE"})"));

    LocaleRow a{.locale = "en-US", .name = "Sleep", .subtitle = "Rest"}, b = a;
    b.draftSubtitle = "Rest better";
    EXPECT_NE(a, b);
    // Equality takes the draft in but `id()` doesn't, so an edited row still counts as the same
    // row.
    EXPECT_EQ(a.id(), b.id());
}

TEST(ListingRecords, ReviewsFeed) {
    auto feed = decode<ReviewsFeed>(std::string(R"({"ok":true,"errors":[],"reviews":[)") + kReview + "]}");
    ASSERT_EQ(feed.reviews->size(), 1u);
    const Review& review = (*feed.reviews)[0];
    EXPECT_EQ(review.id, "r1");
    EXPECT_EQ(review.stars, 2);
    EXPECT_EQ(review.topic, "bug");
    EXPECT_FALSE(review.reply || review.replyState);

    struct Case {
        const char* name;
        std::string review;
        const char* failsAt;  // nullptr: decodes
    };
    // Stars may be missing or null, yet 4.5 is refused rather than rounded. An unknown topic
    // passes, since topics are plain text here.
    const Case cases[] = {
        {"without stars", R"({"id":"r","app_id":"1","app":"A","slug":"1","title":"","body":"","cc":"us",
            "date":"2026-03-01","topic":"other"})", nullptr},
        {"stars null", R"({"id":"r","app_id":"1","app":"A","slug":"1","stars":null,"title":"","body":"","cc":"us",
            "date":"2026-03-01","topic":"other"})", nullptr},
        {"unknown topic", R"({"id":"r","app_id":"1","app":"A","slug":"1","title":"","body":"","cc":"us",
            "date":"2026-03-01","topic":"shipping"})", nullptr},
        {"without slug", R"({"id":"r","app_id":"1","app":"A","title":"","body":"","cc":"us",
            "date":"2026-03-01","topic":"other"})", "reviews[0].slug"},
        {"stars 4.5", R"({"id":"r","app_id":"1","app":"A","slug":"1","stars":4.5,"title":"","body":"","cc":"us",
            "date":"2026-03-01","topic":"other"})", "reviews[0].stars"},
        {"body null", R"({"id":"r","app_id":"1","app":"A","slug":"1","title":"","body":null,"cc":"us",
            "date":"2026-03-01","topic":"other"})", "reviews[0].body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each review is the sole element of its array, hence index 0 in the expected paths.
        FeedTest::expectDecoding<ReviewsFeed>(R"({"ok":true,"reviews":[)" + c.review + "]}", c.failsAt);
    }

    // Errors can accompany `ok: true`, so a reply may succeed in part.
    auto partial = decode<ReviewsFeed>(R"({"ok":true,"reviews":[],"errors":["Sleep: The network connection was lost."]})");
    EXPECT_TRUE(partial.reviews->empty());
    EXPECT_EQ(*partial.errors, std::vector<std::string>{"Sleep: The network connection was lost."});
}

TEST(ListingRecords, ReplyResult) {
    EXPECT_FALSE(decode<ReplyResult>(R"({"ok": true})").state);
    EXPECT_EQ(decode<ReplyResult>(R"({"ok":true,"state":"PENDING_PUBLISH"})").state, "PENDING_PUBLISH");
}

}  // namespace
