#include <gtest/gtest.h>

#include "base/Text.h"

namespace {

TEST(TextGraphemes, CountAndPrefixAgree) {
    struct Case {
        std::string text;
        std::size_t count;  // grapheme clusters in the text
        std::size_t cut;
        std::string prefix;  // the first `cut` of them
    } cases[] = {
        {"abc", 3, 40, "abc"},
        {"abc", 3, 2, "ab"},
        {"abc", 3, 0, ""},
        {"", 0, 3, ""},
        {"e\xCC\x81x", 2, 1, "e\xCC\x81"},  // e + combining acute
        {"e\xCC\x81", 1, 1, "e\xCC\x81"},
        // Two flags, each a pair of regional indicators.
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7", 2, 1, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
        {"\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA", 1, 1, "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA"},
        {"\r\nab", 3, 2, "\r\na"},
        // A family joined by zero-width joiners is one character.
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7!", 2, 1,
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7"},
        // A broken byte counts as one replacement character and comes back repaired.
        {"a\xFF" "b", 3, 3, "a\xEF\xBF\xBD" "b"},
        {"a\xFF" "b", 3, 2, "a\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text) + " cut " + std::to_string(c.cut));
        EXPECT_EQ(Text::graphemes(c.text), c.count);
        EXPECT_EQ(Text::prefixGraphemes(c.text, c.cut), c.prefix);
    }
}

}  // namespace
