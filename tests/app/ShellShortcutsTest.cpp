/*
 * Checks that numbering keeps the first nine apps on sale in their given order, comparing the ids
 * that come back for lists shorter than, equal to and longer than nine.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ShellShortcuts.h"

namespace {

// Leaving offSale out gives nullopt, which counts as on sale just as false does; only an explicit
// true drops the app.
AppRow row(int n, std::optional<bool> offSale = std::nullopt) {
    return AppRow{std::to_string(n), "added", "App " + std::to_string(n), std::nullopt, std::nullopt, offSale, std::nullopt};
}

std::vector<std::string> ids(const std::vector<AppRow>& rows) {
    std::vector<std::string> out;
    for (const AppRow& r : rows) out.push_back(r.id);
    return out;
}

TEST(ShellShortcutsTest, NumberedKeepsAtMostNineAppsThatAreOnSale) {
    struct Case {
        const char* name;
        std::vector<AppRow> apps;
        std::vector<std::string> expected;
    };
    std::vector<AppRow> twelve;
    // The off-sale app has to be dropped before the list is cut to nine, which leaves 1 and 3 to
    // 10. Cutting first would leave only eight.
    for (int n = 1; n <= 12; ++n) twelve.push_back(row(n, n == 2 ? std::optional(true) : std::nullopt));
    std::vector<AppRow> nine;
    for (int n = 1; n <= 9; ++n) nine.push_back(row(n));
    std::vector<AppRow> ten = nine;
    ten.push_back(row(10));
    const Case cases[] = {
        {"twelve, the second off sale", twelve, {"1", "3", "4", "5", "6", "7", "8", "9", "10"}},
        {"exactly nine", nine, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"ten", ten, {"1", "2", "3", "4", "5", "6", "7", "8", "9"}},
        {"false counts as on sale", {row(1, false), row(2, true), row(3)}, {"1", "3"}},
        {"all off sale", {row(1, true), row(2, true)}, {}},
        {"none", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(ShellShortcuts::numbered(c.apps)), c.expected);
    }
}

}  // namespace
