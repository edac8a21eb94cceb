/*
 * Checks the list of recent error lines: each is stamped with the UTC time from a fake clock, cut
 * to 300 characters, and the list holds 20 lines with the oldest dropped first. The list outlives
 * each note, so the order of the calls matters.
 */
#include <gtest/gtest.h>

#include "fakes/FakeClock.h"
#include "feeds/ShellErrors.h"

namespace {

using namespace std::chrono;

TEST(ShellErrors, KeepsTheLastTwentyUnscrubbedAndCutAtThreeHundredCharacters) {
    Fakes::FakeClock clock(system_clock::time_point(seconds(1767398399)));  // 23:59:59 UTC
    Clock::Scoped scoped(clock);

    std::string longText(500, 'x');
    ShellErrors::note(longText);
    EXPECT_EQ(ShellErrors::recent().back(), "23:59:59 " + std::string(300, 'x'));

    clock.advance(seconds(1));
    ShellErrors::note("apps: No app 123456 in us");
    EXPECT_EQ(ShellErrors::recent().back(), "00:00:00 apps: No app 123456 in us");

    for (int i = 1; i <= 21; ++i) ShellErrors::note("today: failure " + std::to_string(i));
    auto lines = ShellErrors::recent();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front(), "00:00:00 today: failure 2");
    EXPECT_EQ(lines.back(), "00:00:00 today: failure 21");

    // Characters as the user sees them: 301 flags keep 300 whole flags.
    std::string flags;
    for (int i = 0; i < 301; ++i) flags += "\U0001F1EB\U0001F1F7";
    ShellErrors::note(flags);
    // One flag is two code points of four bytes each, so 2408 bytes / 301 * 300 gives 2400 bytes,
    // or 300 whole flags.
    EXPECT_EQ(ShellErrors::recent().back(), "00:00:00 " + flags.substr(0, flags.size() / 301 * 300));
}

}  // namespace
