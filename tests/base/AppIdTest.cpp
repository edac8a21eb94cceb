#include <gtest/gtest.h>

#include "base/AppId.h"

namespace {

TEST(AppId, ValidIsOneToTwelveDigits) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"1", true},
        {"1234567890", true},
        {"123456789012", true},
        {"1234567890123", false},
        {"", false},
        {" 123", false},
        {"123 ", false},
        {"-123", false},
        {"+123", false},
        {"12a3", false},
        {"\xD9\xA1\xD9\xA2", false},  // Arabic-Indic digits
        {std::string("12\0" "3", 4), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.text));
        EXPECT_EQ(AppId::valid(c.text), c.valid);
    }
}

}  // namespace
