/*
 * Checks which texts yield a storefront code and which yield nothing.
 */
#include <gtest/gtest.h>

#include "store/AppStoreLink.h"

namespace {

// The code is the two letters right before /app/, lowercased. The first match wins, so fr beats
// the later de; three letters, a digit or /apps/ give nullopt.
TEST(AppStoreLink, StorefrontOfALink) {
    struct Case {
        std::string text;
        std::optional<std::string> expected;
    } cases[] = {
        {"https://apps.apple.com/gb/app/some-name/id1234567", "gb"},
        {"HTTPS://APPS.APPLE.COM/DE/APP/X/ID1", "de"},
        {"see x/fr/app/y and /de/app/z", "fr"},
        {"https://apps.apple.com/app/id1234567", std::nullopt},
        {"/usa/app/x", std::nullopt},
        {"/g1/app/x", std::nullopt},
        {"/gb/apps/x", std::nullopt},
        {"1234567", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(AppStoreLink::storefront(c.text), c.expected);
    }
}

}  // namespace
