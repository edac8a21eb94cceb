/*
 * Pins down which texts count as an app id and what text an id member of a JSON value yields. Both
 * tests walk a table, and a trace names the failing row.
 */
#include <gtest/gtest.h>

#include "base/AppId.h"

namespace {

TEST(AppId, ValidIsOneToTwelveDigits) {
    struct Case {
        // A std::string and not a C string, so the last row keeps its zero byte: four bytes, "12",
        // zero, "3".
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

// Numbers give their digits, a whole double without ".0"; null, true, a list and an object give
// "None".
TEST(AppId, TextOfAnIdMember) {
    using Engine::Value;
    struct Case {
        Value id;
        std::string text;
    } cases[] = {
        {"0123", "0123"},  // text is kept as it came
        {"", ""},
        {Value(std::int64_t{1234567890}), "1234567890"},
        {Value(std::int64_t{-5}), "-5"},
        {Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {Value(1234567890.0), "1234567890"},
        {Value(1.5), "1.5"},
        {Value(1e20), "1e+20"},
        {Value(), "None"},
        {Value(true), "None"},
        {Value::array({1}), "None"},
        {Value::object(), "None"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id.dump());
        EXPECT_EQ(AppId::text(c.id), c.text);
    }
}

}  // namespace
