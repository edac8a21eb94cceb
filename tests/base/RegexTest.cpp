/*
 * Checks the regular expression wrapper: matching a whole text, finding a part of it, collecting
 * matches with their groups, refusing a bad pattern and sharing a pattern between threads. Texts
 * go in and matches come out as UTF-8 bytes, while the patterns work on whole characters.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "base/Regex.h"

namespace {

using Text::Regex;

// The patterns the program uses, with the answers std::regex gave them.
TEST(Regex, WholeTextAndSearchAnswers) {
    struct Case {
        const char* pattern;
        // The first answer needs the pattern to cover the whole text, the second only some part of
        // it. "english" fails the first, being longer than three letters, but its first three
        // satisfy the second.
        std::string text;
        bool matches;
        bool contains;
    } cases[] = {
        {"[a-z]{2,3}(\\-[A-Za-z]{2,4})?", "en", true, true},
        {"[a-z]{2,3}(\\-[A-Za-z]{2,4})?", "zh-Hans", true, true},
        {"[a-z]{2,3}(\\-[A-Za-z]{2,4})?", "zh-Hans\n", false, true},  // a final line break is not the end
        {"[a-z]{2,3}(\\-[A-Za-z]{2,4})?", "EN", false, false},
        {"[a-z]{2,3}(\\-[A-Za-z]{2,4})?", "english", false, true},
        {"[0-9a-fA-F\\-]{36}", "3b0c52e1-aaaa-bbbb-cccc-1234567890ab", true, true},
        {"[0-9a-fA-F\\-]{36}", "3b0c52e1-aaaa-bbbb-cccc-1234567890a", false, false},
        {"[A-Z0-9]{10}", "ABC123DEFG", true, true},
        {"[A-Z0-9]{10}", "ABC123DEFG\n", false, true},
        {"[A-Z0-9]{10}", "abc123defg", false, false},
        {"/v1/customerReviewResponses/[A-Za-z0-9\\-]+", "/v1/customerReviewResponses/a-1", true, true},
        {"/v1/customerReviewResponses/[A-Za-z0-9\\-]+", "/v1/customerReviewResponses/a/b", false, true},
        {"/v1/customerReviewResponses", "/v1/customerReviewResponses/x", false, true},
        {"[A-Za-z_\\$][A-Za-z0-9_\\$]*", "$el_2", true, true},
        {"[A-Za-z_\\$][A-Za-z0-9_\\$]*", "2x", false, true},
        {"[A-Za-z_\\$][A-Za-z0-9_\\$]*", "a-b", false, true},
        {"[A-Za-z_\\$][A-Za-z0-9_\\$]*", "\xC3\xA9", false, false},  // é is not an ASCII letter
        {"http error 5[0-9][0-9]", "urlerror: http error 503: busy", false, true},
        {"http error 5[0-9][0-9]", "http error 429", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + testing::PrintToString(c.text));
        Regex regex(c.pattern);
        EXPECT_EQ(regex.matches(c.text), c.matches);
        EXPECT_EQ(regex.contains(c.text), c.contains);
    }
}

// Every match in turn, from where the last one ended, by code points.
TEST(Regex, AllGivesEveryMatchInTurn) {
    struct Case {
        const char* pattern;
        std::string text;
        // One inner list per match: the whole match first, then its groups in order. A group that
        // took no part is empty text, so the list keeps its length. On "aab" the first match is
        // "a" with an empty group, and the search goes on at the second letter to find "ab" with
        // "b".
        std::vector<std::vector<std::string>> found;
    } cases[] = {
        {"/app/[^\"'/]+/id([0-9]+)", "<a href=\"/us/app/x/id12\"> <a href='/us/app/caf\xC3\xA9/id3'>",
         {{"/app/x/id12", "12"}, {"/app/caf\xC3\xA9/id3", "3"}}},
        {"[\\p{L}\\p{N}]+(?:'[\\p{L}\\p{N}]+)?", "don't st\xC3\xB6p 42x",
         {{"don't"}, {"st\xC3\xB6p"}, {"42x"}}},
        {"a(b)?", "aab", {{"a", ""}, {"ab", "b"}}},
        {"[0-9]+", "none", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " on " + c.text);
        EXPECT_EQ(Regex(c.pattern).all(c.text), c.found);
    }
}

TEST(Regex, SearchGivesTheMatchAndGroupsAsBytes) {
    Regex link("/([a-z]{2})/app/");
    auto found = link.search("https://apps.apple.com/\xC3\xA9t\xC3\xA9/de/app/x/id1");
    ASSERT_TRUE(found);
    // The accented letters before the match take two bytes each, so a mix-up of character and byte
    // positions would cut the result in the wrong place.
    EXPECT_EQ(*found, (std::vector<std::string>{"/de/app/", "de"}));
    EXPECT_FALSE(link.search("https://apps.apple.com/app/id1"));

    Regex kind("^[A-Za-z]*(Error|Exit|Exception)(!)?: *");
    found = kind.search("ValueError:  caf\xC3\xA9 closed");
    ASSERT_TRUE(found);
    // The trailing " *" takes both spaces. The leading letters give back "Error" so that the group
    // can match, and the unused "!" group is empty.
    EXPECT_EQ(*found, (std::vector<std::string>{"ValueError:  ", "Error", ""}));
    // The anchor holds the match to the start of the text, and a space is not among the letters
    // allowed there.
    EXPECT_FALSE(kind.search(" ValueError: x"));
}

TEST(Regex, BadPatternThrowsAndCopiesShareOnePattern) {
    // The pattern is compiled in the constructor, so a bad one fails there and not at its first
    // use.
    EXPECT_THROW(Regex("(unclosed"), std::invalid_argument);
    const Regex original("[0-9]+");
    Regex copy = original;
    std::vector<std::thread> threads;
    // One slot per thread. No two threads write the same element, so the counts need no lock, and
    // they are read only after the joins.
    std::vector<int> hits(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            // Odd threads use the copy and even ones the original, so both are matched at once.
            // The numbers 0 to 499 are all digits, so a full count of 500 means no match was lost.
            for (int i = 0; i < 500; ++i) hits[t] += (t % 2 ? copy : original).matches(std::to_string(i)) ? 1 : 0;
        });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(hits, std::vector<int>(4, 500));
}

}  // namespace
