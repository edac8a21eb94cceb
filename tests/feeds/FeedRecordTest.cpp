/*
 * Checks how records are read from JSON, written back, compared and hashed, using small replies
 * written inline. A test either calls decode and looks at the fields, or calls failure, which
 * catches the decoder's own exception and returns its text, so a value accepted by mistake shows
 * up as a missing message. The record types come from several feed headers and between them bring
 * optional numbers, nested records, plain lists and lists of optional values. The tests share no
 * state and can run in any order.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"
#include "feeds/FeedEnvelope.h"
#include "feeds/RatingRecords.h"
#include "feeds/StorePageRecords.h"
#include "feeds/FeedTestSupport.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

TEST(FeedRecord, IntegersAreWholeNumbersWithinSixtyFourBits) {
    struct Case {
        const char* rank;
        std::optional<std::int64_t> expected;  // nothing: the reply fails
    };
    // The value decides, not the spelling: 7.0 counts as 7, while 7.5 fails. Both 64-bit limits
    // decode, and 9223372036854775808, one above the upper limit, must fail rather than wrap round
    // or be clamped.
    const Case cases[] = {
        {"7", 7},
        {"7.0", 7},
        {"-3", -3},
        {"0.0", 0},
        {"9223372036854775807", INT64_MAX},
        {"-9223372036854775808", INT64_MIN},
        {"7.5", std::nullopt},
        {"\"7\"", std::nullopt},
        {"true", std::nullopt},
        {"9223372036854775808", std::nullopt},
        {"9.223372036854775807e18", std::nullopt},  // 2^63 as a double
        {"1e300", std::nullopt},
        {"[7]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rank);
        // The rank goes in as raw JSON, so the case with quotes arrives as a text and [7] as a
        // list.
        std::string json = std::string(R"({"day":"2026-01-02","rank":)") + c.rank + "}";
        if (c.expected) {
            EXPECT_EQ(decode<RankPoint>(json).rank, c.expected);
        } else {
            auto message = failure<RankPoint>(json);
            ASSERT_TRUE(message);
            // The search stops before the part of the message that says what was found, since that
            // differs from case to case.
            EXPECT_NE(message->find("at rank: expected a whole number"), std::string::npos) << *message;
        }
    }
}

TEST(FeedRecord, NumbersTextsAndBooleansAreStrict) {
    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;  // nullptr: decodes
    };
    const Case cases[] = {
        {"integer as number", R"({"term":"a","difficulty":40})", nullptr},
        {"number given text", R"({"term":"a","difficulty":"40"})", "difficulty"},
        {"number given Boolean", R"({"term":"a","difficulty":true})", "difficulty"},
        {"text given number", R"({"term":7})", "term"},
        {"required text null", R"({"term":null})", "term"},
        {"required text missing", R"({"rank":1})", "term"},
        {"Boolean given 1", R"({"term":"a","popularity":{"measured":1}})", "popularity.measured"},
        {"Boolean given text", R"({"term":"a","popularity":{"measured":"true"}})", "popularity.measured"},
        {"record given list", R"({"term":"a","popularity":[]})", "popularity"},
        {"list given object", R"({"term":"a","tags":{}})", "tags"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The helper looks for the path followed by a colon, so a failure at popularity.measured
        // does not satisfy a case that expects popularity.
        FeedTest::expectDecoding<TrackedTerm>(c.json, c.failsAt);
    }
    EXPECT_EQ(decode<TrackedTerm>(R"({"term":"a","difficulty":40})").difficulty, 40.0);
}

TEST(FeedRecord, OkMustBeABooleanInEveryReplyRecord) {
    EXPECT_TRUE(failure<KWOk>(R"({"ok":1})"));
    EXPECT_TRUE(failure<KWOk>(R"({"ok":"true"})"));
    EXPECT_TRUE(failure<KWOk>(R"({"error":"x"})"));
    // A list of the right shape does not make up for the missing ok.
    EXPECT_TRUE(failure<KWList>(R"({"terms":[]})"));
    EXPECT_TRUE(decode<KWOk>(R"({"ok":true})").ok);
}

TEST(FeedRecord, OptionalListsAndRecordsTellAbsentFromEmpty) {
    auto absent = decode<KWList>(R"({"ok":true,"terms":null})");
    EXPECT_FALSE(absent.terms.has_value());
    auto empty = decode<KWList>(R"({"ok":true,"terms":[]})");
    // Stops the test here if the list is missing, because the next line dereferences the optional.
    ASSERT_TRUE(empty.terms.has_value());
    EXPECT_TRUE(empty.terms->empty());

    // A null element fails a plain list, but stands for "no value" in a list of optional values.
    EXPECT_TRUE(failure<TrackedTerm>(R"({"term":"a","tags":["x",null]})"));
    auto page = decode<CPPPage>(R"({"id":"p","versions":["READY_FOR_SALE",null]})");
    ASSERT_TRUE(page.versions);
    ASSERT_EQ(page.versions->size(), 2u);
    EXPECT_EQ((*page.versions)[0], "READY_FOR_SALE");
    EXPECT_FALSE((*page.versions)[1].has_value());

    // An empty object is a record whose optionals are all absent, unless it has a required field.
    auto term = decode<TrackedTerm>(R"({"term":"a","popularity":{}})");
    ASSERT_TRUE(term.popularity);
    EXPECT_EQ(*term.popularity, Popularity{});
    auto message = failure<WatchFeed>(R"({"ok":true,"ours":{}})");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("at ours.app_id: the key is missing"), std::string::npos) << *message;
}

TEST(FeedRecord, UndeclaredKeysAreIgnoredAtEveryDepth) {
    auto reply = decode<KWOk>(R"({"ok":true,"app_id":"123","keywords":4})");
    EXPECT_TRUE(reply.ok);
    EXPECT_FALSE(reply.error);
    // Undeclared keys sit beside the list and inside a term, one of them holding an object with a
    // list. Comparing the term with a bare one shows that none of them reached a declared field.
    auto list = decode<KWList>(
        R"({"ok":true,"app_id":"1","cc":"us","terms":[{"term":"a","lookups":3.5,"extra":{"x":[1]}}]})");
    ASSERT_EQ(list.terms->size(), 1u);
    EXPECT_EQ((*list.terms)[0], TrackedTerm{"a"});
}

TEST(FeedRecord, FailureNamesTheJsonPathOfTheBadValue) {
    auto message = failure<AddedAppsFeed>(R"({"ok":true,"apps":[{"id":"1"},{"id":2}]})");
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "Unexpected reply at apps[1].id: expected text, found 2");
    message = failure<KWList>(R"({"ok":true,"terms":[{"term":"a","history":[{"day":"d"},{"rank":1}]}]})");
    ASSERT_TRUE(message);
    EXPECT_EQ(*message, "Unexpected reply at terms[0].history[1].day: the key is missing");
    message = failure<KWList>(R"([1,2])");
    ASSERT_TRUE(message);
    // A failure at the root has no path, so the message leaves out the word at and goes straight
    // to the colon.
    EXPECT_EQ(*message, "Unexpected reply: expected an object, found a list");
    message = failure<KWList>("<html>");
    ASSERT_TRUE(message);
    EXPECT_NE(message->find("not JSON"), std::string::npos) << *message;
}

TEST(FeedRecord, EncodingWritesRequiredAlwaysAndOptionalOnlyWithAValue) {
    // The values fill the fields by position. The three without a value leave no key behind, not
    // even a null, whereas measured is written although it is false, because false is a value.
    Popularity pop{std::nullopt, 42, std::nullopt, std::nullopt, "console", false};
    EXPECT_EQ(FeedRecord::encode(pop), (Engine::Value{{"pop100", 42}, {"source", "console"}, {"measured", false}}));
    TrackedTerm term{"photo editor"};
    term.history = std::vector<RankPoint>{{"2026-01-01", 4}, {"2026-01-02", std::nullopt}};
    Engine::Value encoded = FeedRecord::encode(term);
    EXPECT_FALSE(encoded.contains("note"));
    EXPECT_EQ(encoded["history"][1], (Engine::Value{{"day", "2026-01-02"}}));
    // What encoding writes decodes back to an equal record.
    EXPECT_EQ(FeedRecord::decode<TrackedTerm>(encoded), term);
}

TEST(FeedRecord, EqualityAndHashingCoverEveryFieldWithCanonicalTexts) {
    // The first text holds one code point for the accented letter, the second a plain e and a
    // combining accent. Their bytes differ, yet they are canonically equal.
    TrackedTerm composed{"caf\u00e9"}, decomposed{"cafe\u0301"};
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(FeedRecord::hash(composed), FeedRecord::hash(decomposed));

    TrackedTerm a{"sleep"}, b{"sleep"};
    a.history = std::vector<RankPoint>{{"2026-01-01", 3}};
    b.history = std::vector<RankPoint>{{"2026-01-01", std::nullopt}};
    EXPECT_NE(a, b);
    // The id stays the same when the history differs, so equal ids do not mean equal records.
    EXPECT_EQ(a.id(), b.id());
    b.history = std::vector<RankPoint>{};
    EXPECT_NE(a, b);  // an empty list is not "no value" and not the same list

    TrackedTerm none{"x"}, zero{"x"};
    zero.rank = 0;
    EXPECT_NE(none, zero);  // "no value" equals only "no value"

    // The two zeros compare equal but differ in their sign bit, so a hash taken over the raw bytes
    // would break the rule that equal records hash alike.
    RatingPoint negativeZero{"d", -0.0, 1}, positiveZero{"d", 0.0, 1};
    EXPECT_EQ(negativeZero, positiveZero);
    EXPECT_EQ(FeedRecord::hash(negativeZero), FeedRecord::hash(positiveZero));

    std::unordered_set<TrackedTerm, FeedRecord::Hash> set{composed, decomposed, a};
    // The two spellings of the first term collapse into one entry, and the sleep term is the
    // second.
    EXPECT_EQ(set.size(), 2u);
}

TEST(FeedRecord, NestedRecordsDecodeOnTheirOwn) {
    auto terms = FeedRecord::decodeJson<std::vector<TrackedTerm>>(R"([{"term":"a","rank":3},{"term":"b"}])");
    ASSERT_EQ(terms.size(), 2u);
    EXPECT_EQ(terms[0].rank, 3);
    EXPECT_FALSE(terms[1].rank);
}

}  // namespace
