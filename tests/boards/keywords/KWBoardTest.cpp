/*
 * Pins how a keyword board is read from and written to JSON, and the fixed values of its generated
 * sample. A table of JSON bodies gives the path at which each bad one fails, and good bodies are
 * then checked for the values they yield. Encoding is compared as exact text and by a round trip.
 * The sample tests index rows by position and expect literal values, so a change to the sample's
 * formulas has to be matched here.
 */
#include <cmath>
#include <set>

#include <gtest/gtest.h>

#include "boards/keywords/KWBoard.h"
#include "feeds/FeedTestSupport.h"

namespace {

TEST(KWBoard, DecodingTable) {
    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;  // nullptr: decodes
    };
    // Paths count array positions from 0, so a second element without its term is reported as
    // terms[1].term. That one element fails the entire board instead of being skipped. Nulls and
    // unknown keys decode, but text in a number field does not: "3" fails as a rank.
    const Case cases[] = {
        {"no terms", R"({"ok":true})", nullptr},
        {"empty terms", R"({"ok":true,"terms":[]})", nullptr},
        {"null rank", R"({"ok":true,"terms":[{"term":"a","rank":null}]})", nullptr},
        {"null tags", R"({"ok":true,"terms":[{"term":"a","tags":null}]})", nullptr},
        {"unknown keys", R"({"ok":true,"extra":1,"terms":[{"term":"a","new_key":[1,2]}]})", nullptr},
        {"difficulty model", R"({"ok":true,"terms":[{"term":"a","difficulty_model":47.5}]})", nullptr},
        {"ok missing", R"({"terms":[]})", "ok"},
        {"a term without term fails the board", R"({"ok":true,"terms":[{"term":"a"},{"rank":3}]})", "terms[1].term"},
        {"rank as text", R"({"ok":true,"terms":[{"term":"a","rank":"3"}]})", "terms[0].rank"},
        {"difficulty model as text", R"({"ok":true,"terms":[{"term":"a","difficulty_model":"x"}]})",
         "terms[0].difficulty_model"},
        {"history day missing", R"({"ok":true,"terms":[{"term":"a","history":[{"rank":3}]}]})",
         "terms[0].history[0].day"},
        {"stale is_stale as text", R"({"ok":true,"stale":{"is_stale":"yes"}})", "stale.is_stale"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<KWBoard>(c.json, c.failsAt);
    }

    // A missing list and an empty list stay distinct: the first leaves the optional unset, the
    // second sets it to an empty vector.
    EXPECT_FALSE(FeedTest::decode<KWBoard>(R"({"ok":true})").terms);
    auto empty = FeedTest::decode<KWBoard>(R"({"ok":true,"terms":[]})");
    // Fatal, because the next line dereferences the optional.
    ASSERT_TRUE(empty.terms);
    EXPECT_TRUE(empty.terms->empty());

    auto nulls = FeedTest::decode<KWBoard>(R"({"ok":true,"terms":[{"term":"a","rank":null,"tags":null},{"term":"a"}]})");
    EXPECT_FALSE((*nulls.terms)[0].rank);
    // An explicit null must give the same record as an absent key, otherwise equal boards would
    // compare as different.
    EXPECT_EQ((*nulls.terms)[0], (*nulls.terms)[1]);
    auto model = FeedTest::decode<KWBoard>(R"({"ok":true,"terms":[{"term":"a","difficulty_model":47.5}]})");
    EXPECT_EQ((*model.terms)[0].difficultyModel, 47.5);
}

TEST(KWBoard, EncodesOnlyPresentFields) {
    EXPECT_EQ(FeedRecord::encode(KWTerm{"solo"}).dump(), R"({"term":"solo"})");
    KWTerm term{"a"};
    term.rank = 4;
    term.difficultyModel = 12.5;
    // Keys come out in alphabetical order, not in the order in which the fields were set, and
    // unset fields leave no key behind.
    EXPECT_EQ(FeedRecord::encode(term).dump(), R"({"difficulty_model":12.5,"rank":4,"term":"a"})");
    // What is written reads back the same.
    auto board = KWSample::board(5, true);
    EXPECT_TRUE(FeedRecord::equal(FeedRecord::decode<KWBoard>(FeedRecord::encode(board)), board));
}

TEST(KWBoard, SampleFixedProperties) {
    auto zero = KWSample::board(0, true);
    ASSERT_TRUE(zero.terms);
    EXPECT_TRUE(zero.terms->empty());
    EXPECT_EQ(zero.popularityMonth, "2026-11-15");
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(zero.stale, (RankFreshness{"2026-11-15", 2, true}));

    auto plain = KWSample::board(30, false);
    ASSERT_EQ(plain.terms->size(), 30u);
    for (std::size_t g = 0; g < 30; ++g) {
        SCOPED_TRACE(g);
        // With the flag off, rows 0 and 1 still carry a popularity and the other 28 have none.
        EXPECT_EQ((*plain.terms)[g].popularity.has_value(), g < 2);
    }

    auto board = KWSample::board(30, true);
    const auto& terms = *board.terms;
    // These rows are nine apart, and each holds a popularity of 5 that is marked as not measured.
    for (std::size_t g : {8u, 17u, 26u}) {
        SCOPED_TRACE(g);
        EXPECT_EQ(terms[g].popularity->pop100, 5);
        EXPECT_EQ(terms[g].popularity->measured, false);
    }
    EXPECT_EQ(terms[0].popularity, (Popularity{"2026-11-15", 56, std::nullopt, std::nullopt, "console", true}));
    // The phrases repeat after 22 rows with " 2" appended, so row 22 reuses phrase 0 and row 26
    // reuses phrase 4. Ranks do not repeat with them: row 0 has 106, row 22 has 107.
    EXPECT_EQ(terms[22].term, terms[0].term + " 2");
    EXPECT_EQ(terms[22].rank, 107);
    EXPECT_FALSE(terms[22].rank7d);
    EXPECT_EQ(terms[26].term, terms[4].term + " 2");
    EXPECT_EQ(terms[26].rank, 54);
    EXPECT_EQ(terms[26].rank7d, 80);
    EXPECT_EQ(terms[1].difficulty, 50.0);
    EXPECT_EQ(terms[1].difficultyModel, 47.0);
    EXPECT_EQ(terms[3].note, "head term, watch weekly");
    EXPECT_FALSE(terms[4].note);
    EXPECT_EQ(terms[0].leader, "Quillbrook Tutor");
    EXPECT_EQ(terms[1].leader, "Tarvelo");
    EXPECT_EQ(terms[5].tags, (std::vector<std::string>{"primary"}));
    EXPECT_EQ(terms[23].tags, (std::vector<std::string>{}));

    std::set<std::string> phrases;
    for (int g = 0; g < 22; ++g) phrases.insert(terms[static_cast<std::size_t>(g)].term);
    EXPECT_EQ(phrases.size(), 22u);

    for (std::size_t g = 0; g < terms.size(); ++g) {
        // Fatal, since front() and back() on an empty history would be undefined.
        ASSERT_EQ(terms[g].history->size(), 30u);
        EXPECT_EQ(terms[g].history->front().day, "2026-10-01");
        EXPECT_EQ(terms[g].history->back().day, "2026-10-30");
        for (const auto& point : *terms[g].history) EXPECT_GE(*point.rank, 1);
    }
    // g 0, rank 106: amplitude 15; day 1: sin(0) = 0, drift 4; day 30: trunc(sin(29/2.6) * 15) = trunc(-14.99…).
    EXPECT_EQ((*terms[0].history)[0].rank, 110);
    // The cast drops the fraction toward zero, so a product between -15 and -14 becomes -14 and
    // the expected rank is 106 - 14 = 92.
    const auto x30 = static_cast<std::int64_t>(std::sin(29 / 2.6) * 15.0);
    EXPECT_EQ((*terms[0].history)[29].rank, 106 + x30);
    // g 9, rank 6: small amplitude near the floor keeps every point at 1 or more.
    EXPECT_EQ((*terms[9].history)[29].rank,
              std::max<std::int64_t>(1, 6 + static_cast<std::int64_t>(std::sin((29 + 27) / 2.6) * 2.0)));
}

}  // namespace
