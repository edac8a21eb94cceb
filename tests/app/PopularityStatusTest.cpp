#include <gtest/gtest.h>

#include "app/PopularityStatus.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono_literals;
using Level = PopularityStatus::Level;

const auto kSynced = TestKit::utc("2026-03-01T10:00:00");

TEST(PopularityStatusTest, TheLogGivesTheLastRunAndItsKeywordCount) {
    struct Case {
        const char* name;
        std::optional<std::string> log;  // none: no file
        std::optional<std::chrono::system_clock::time_point> synced;
        std::optional<std::int64_t> keywords;
    };
    const Case cases[] = {
        {"no file", std::nullopt, std::nullopt, std::nullopt},
        {"only the time line", "2026-03-01T10:00:00Z\n", std::nullopt, std::nullopt},
        {"two counting lines", "2026-03-01T10:00:00Z\n123 us: 40\n456 de: 2\n", kSynced, 42},
        {"blank lines and no final line feed", "\n2026-03-01T10:00:00Z\n\n123 us: 40", kSynced, 40},
        {"failed pairs only", "2026-03-01T10:00:00Z\n123 us: failed\n456 de: timed out\n", std::nullopt, std::nullopt},
        {"lines that do not count",
         "2026-03-01T10:00:00Z\n123 US: 5\n123  us: 5\n123\tus: 5\n123 us: 5 more\n123 us: 7\n", kSynced, 7},
        {"a first line that is no time", "yesterday\n123 us: 9\n", std::nullopt, 9},
        {"a number past 64 bits", "2026-03-01T10:00:00Z\n123 us: 99999999999999999999\n123 de: 1\n", kSynced, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir dir;
        std::filesystem::path log = dir / "popularity-refresh.log";
        if (c.log) TestKit::writeFile(log, *c.log);
        PopularityStatus status = PopularityStatus::read(log, true, false, kSynced + 1h);
        EXPECT_EQ(status.synced, c.synced);
        EXPECT_EQ(status.keywords, c.keywords);
    }
}

TEST(PopularityStatusTest, LevelFollowsSignInFetchAndAge) {
    struct Case {
        const char* name;
        std::optional<bool> connected;
        bool syncing;
        bool logged;
        std::chrono::seconds age;
        Level level;
    };
    const Case cases[] = {
        {"not yet checked", std::nullopt, false, true, 60s, Level::off},
        {"signed out", false, false, true, 60s, Level::off},
        {"signed in, fetching", true, true, true, 60s, Level::stale},
        {"signed in, never refreshed", true, false, false, 60s, Level::stale},
        {"exactly 36 hours", true, false, true, 129600s, Level::stale},
        {"one second fresher", true, false, true, 129599s, Level::good},
        {"a refresh in the future", true, false, true, -60s, Level::good},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir dir;
        std::filesystem::path log = dir / "popularity-refresh.log";
        if (c.logged) TestKit::writeFile(log, "2026-03-01T10:00:00Z\n123 us: 4\n");
        PopularityStatus status = PopularityStatus::read(log, c.connected, c.syncing, kSynced + c.age);
        EXPECT_EQ(status.level, c.level);
        EXPECT_EQ(status.signedIn, c.connected);
    }
}

}  // namespace
