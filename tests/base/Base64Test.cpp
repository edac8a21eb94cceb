#include <gtest/gtest.h>

#include "base/Base64.h"

namespace {

TEST(Base64Url, KnownVectors) {
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::string expected;
    } cases[] = {
        // The standard's vectors, without padding.
        {"", ""},
        {"f", "Zg"},
        {"fo", "Zm8"},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg"},
        {"fooba", "Zm9vYmE"},
        {"foobar", "Zm9vYmFy"},
        // The two letters that differ from plain base64.
        {"\xfb\xff"s, "-_8"},
        {"\xfb\xef\xbe"s, "----"},
        {"\xff\xff\xff"s, "____"},
        // Zero bytes are data, not the end.
        {"\0\0\0\0"s, "AAAAAA"},
        {R"({"alg":"ES256","kid":"ABC123DEFG","typ":"JWT"})",
         "eyJhbGciOiJFUzI1NiIsImtpZCI6IkFCQzEyM0RFRkciLCJ0eXAiOiJKV1QifQ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        EXPECT_EQ(Base64::url(c.bytes), c.expected);
    }
}

}  // namespace
