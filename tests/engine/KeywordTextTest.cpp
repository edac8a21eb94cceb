/*
 * Tests how app titles become keyword candidates. A title is cut into segments at punctuation and
 * each segment into lower-case words; grams are runs of neighbouring words within a segment, and
 * phrases adds ordered pairs of words from the whole title and sorts the result. The last test
 * covers the two checks on single words, digit runs and stop words. The expected lists are
 * compared in order, so the order of the results is tested too.
 */
#include <gtest/gtest.h>

#include "engine/KeywordText.h"

using Strings = std::vector<std::string>;

namespace {

TEST(KeywordText, CutsSegmentsAndWords) {
    struct Case {
        std::string text;
        std::vector<Strings> segments;
    };
    // Single letters are dropped but their segment stays, so "x" gives one empty segment and the
    // three dots of "a.b..c" give four; a single digit is kept. The straight apostrophe belongs to
    // a word, while the curly one ends it and leaves a lone "s" that is dropped.
    const Case cases[] = {
        {"Photo Editor – Pro Filters & Effects", {{"photo", "editor"}, {"pro", "filters"}, {"effects"}}},
        {"x", {{}}},
        {"|:", {{}, {}, {}}},
        {"kid's app", {{"kid's", "app"}}},
        {"kid’s app", {{"kid", "app"}}},
        {"photo\u00A0editor zero\u200Dwidth", {{"photo", "editor", "zero", "width"}}},
        {"Cafe\u0301 Bar", {{"cafe", "bar"}}},
        {"7 wonders 🎉 2024 ½", {{"7", "wonders", "2024"}}},
        // Root-locale lower case turns İ into i and a combining dot, and a mark ends a word.
        {"ŞEHİR Straße", {{"şehi", "straße"}}},
        {"a.b..c", {{}, {}, {}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Engine::titleWords(c.text), c.segments);
    }
}

TEST(KeywordText, GramsAvoidStopWordEdgesAndDigitRuns) {
    struct Case {
        std::string text;
        Strings grams;
    };
    // Grams run to three words, shorter ones first within a segment, and repeats are dropped. A
    // stop word may stand inside but not at an edge: "timer for kids" stays, "best timer for" does
    // not. "10" is no gram alone, yet "top 10" is.
    const Case cases[] = {
        {"Photo Editor – Pro Filters & Effects",
         {"photo", "editor", "photo editor", "pro", "filters", "pro filters", "effects"}},
        {"The Best Timer for Kids", {"best", "timer", "kids", "best timer", "timer for kids"}},
        {"Top 10 apps", {"top", "apps", "top 10", "10 apps", "top 10 apps"}},
        {"Yoga: Stretch & Breathe", {"yoga", "stretch", "breathe"}},
        {"x", {}},
        {"Timer | timer TIMER", {"timer", "timer timer"}},
        {"für Kinder und Eltern", {"kinder", "eltern", "kinder und eltern"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Engine::grams(c.text), c.grams);
    }
    EXPECT_EQ(Engine::grams("PHOTO editor"), Engine::grams("photo EDITOR"));
}

TEST(KeywordText, PhrasesAddOrderedPairsAndSort) {
    auto phrases = Engine::phrases("Photo Editor – Pro Filters & Effects");
    // Five words give 5 * 4 = 20 ordered pairs, which also cross segments.
    EXPECT_EQ(phrases.size(), 7u + 20u - 2u);  // "photo editor" and "pro filters" are grams and pairs
    EXPECT_EQ(Strings(phrases.begin(), phrases.begin() + 3), (Strings{"editor", "editor effects", "editor filters"}));
    EXPECT_TRUE(std::is_sorted(phrases.begin(), phrases.end()));
    for (const char* pair : {"editor pro", "pro editor", "photo effects"})
        EXPECT_NE(std::find(phrases.begin(), phrases.end(), pair), phrases.end()) << pair;

    // The pairs use just the words that are grams by themselves: "apps top" is there, but "10 top"
    // is not.
    EXPECT_EQ(Engine::phrases("Top 10 apps"), (Strings{"10 apps", "apps", "apps top", "top", "top 10", "top 10 apps", "top apps"}));
    EXPECT_EQ(Engine::phrases("Yoga: Stretch & Breathe"),
              (Strings{"breathe", "breathe stretch", "breathe yoga", "stretch", "stretch breathe", "stretch yoga",
                       "yoga", "yoga breathe", "yoga stretch"}));
    EXPECT_TRUE(Engine::phrases("x").empty());
    EXPECT_TRUE(Engine::phrases("- / |").empty());
}

TEST(KeywordText, DigitsAndStopWords) {
    struct Case {
        std::string text;
        bool digits;
    };
    // The text must consist of digits throughout and not be empty. Digits of other scripts and
    // superscripts count, fractions do not.
    const Case cases[] = {{"2024", true}, {"\u0663", true}, {"3d", false}, {"\u00BD", false}, {"", false}, {"²", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Engine::digits(c.text), c.digits);
    }
    // The size is fixed here, so a change to the list of stop words must change this number too.
    EXPECT_EQ(Engine::stopWords().size(), 100u);
    for (const char* word : {"the", "für", "på", "için", "not", "ja"}) EXPECT_EQ(Engine::stopWords().count(word), 1u) << word;
    EXPECT_EQ(Engine::stopWords().count("timer"), 0u);
}

}  // namespace
