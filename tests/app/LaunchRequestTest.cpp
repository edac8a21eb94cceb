/*
 * Checks how command-line arguments are read into a LaunchRequest. A table pairs argument lists
 * with the expected request, compared as a whole, and with plain(), which is true when no switch
 * was recognised.
 */
#include <gtest/gtest.h>

#include "app/LaunchRequest.h"

namespace {

TEST(LaunchRequestTest, ReadsTheWindowSwitchesAsTheStartUpDoes) {
    auto request = [](bool onboarding, bool signIn, std::optional<std::string> section, bool addApp) {
        LaunchRequest out;
        out.onboarding = onboarding;
        out.signIn = signIn;
        out.section = std::move(section);
        out.addApp = addApp;
        return out;
    };
    struct Case {
        const char* name;
        std::vector<std::string> arguments;
        LaunchRequest expected;
        bool plain;
    };
    // Each list begins with the program name, which sets nothing. --section takes the following
    // element as its value, so in last place it has none and section stays unset, while the
    // --sign-in before it still counts.
    const Case cases[] = {
        {"nothing", {"ostralyn"}, {}, true},
        {"all four", {"ostralyn", "--add-app", "--section", "Ratings", "--sign-in", "--onboarding"},
         request(true, true, "Ratings", true), false},
        // The title is checked by whoever shows the section, as it is at start.
        {"unknown title kept", {"ostralyn", "--section", "ratings"}, request(false, false, "ratings", false), false},
        {"first section counts", {"ostralyn", "--section", "Watch", "--section", "PPO"},
         request(false, false, "Watch", false), false},
        {"section last counts not", {"ostralyn", "--sign-in", "--section"}, request(false, true, std::nullopt, false),
         false},
        {"whole elements only", {"ostralyn", "--sign-in=1", "--section=Ratings", "--ADD-APP"}, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LaunchRequest read = LaunchRequest::fromArguments(c.arguments);
        EXPECT_EQ(read, c.expected);
        EXPECT_EQ(read.plain(), c.plain);
    }
}

}  // namespace
