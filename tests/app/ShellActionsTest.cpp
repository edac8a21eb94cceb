/*
 * Checks the file name suggested for a keyword export and the decoding of the reply that an export
 * sends back.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/ShellActions.h"
#include "feeds/FeedRecord.h"

namespace {

// Slashes and leading dots go, inner dots stay: "../../etc/passwd" becomes "etcpasswd", while
// "a.b" is kept. The country code is put in upper case.
TEST(ShellActionsTest, ExportNameCarriesLabelAndCountryWithoutPathBreakingCharacters) {
    using namespace std::string_literals;
    struct Case {
        std::string label;
        std::string cc;
        std::string expected;
    };
    // The s suffix on the row with an embedded null keeps the literal's full length; a plain
    // literal would end at "nul" and the row would test nothing.
    const Case cases[] = {
        {"Lumen", "us", "Lumen US keywords.csv"},
        {"Lumen", "de", "Lumen DE keywords.csv"},
        {"Sleep/Wake", "gb", "SleepWake GB keywords.csv"},
        {"../../etc/passwd", "us", "etcpasswd US keywords.csv"},
        {".hidden", "fr", "hidden FR keywords.csv"},
        {"...dots", "fr", "dots FR keywords.csv"},
        {"a.b", "fr", "a.b FR keywords.csv"},
        {"nul\0byte"s, "us", "nulbyte US keywords.csv"},
        {"Café ☕", "jp", "Café ☕ JP keywords.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        std::string name = ExportName::suggested(c.label, c.cc);
        EXPECT_EQ(name, c.expected);
        EXPECT_EQ(name.find('\0'), std::string::npos);
    }
}

// ok is the one field whose absence throws here. rows may be missing or null, with the same empty
// result, and an unknown key is ignored.
TEST(ShellActionsTest, ExportReplyNeedsOkAndTakesRowsAndPathWhenPresent) {
    auto bare = FeedRecord::decodeJson<ExportOut>(R"({"ok":true})");
    EXPECT_TRUE(bare.ok);
    EXPECT_EQ(bare.rows, std::nullopt);
    EXPECT_EQ(bare.path, std::nullopt);
    auto full = FeedRecord::decodeJson<ExportOut>(R"({"ok":true,"rows":12,"path":"/tmp/x.csv","extra":1})");
    EXPECT_EQ(full.rows, 12);
    EXPECT_EQ(full.path, "/tmp/x.csv");
    auto nullRows = FeedRecord::decodeJson<ExportOut>(R"({"ok":true,"rows":null})");
    EXPECT_EQ(nullRows.rows, std::nullopt);
    EXPECT_THROW(FeedRecord::decodeJson<ExportOut>(R"({"rows":3})"), FeedRecord::DecodeFailure);
}

}  // namespace
