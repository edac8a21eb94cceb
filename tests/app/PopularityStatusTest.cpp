/*
 * Checks how the popularity status is derived from a refresh log, the sign-in state, a running
 * sync and the current time, and how it is worded. PopularityStatus::read takes all of these as
 * arguments, so the tests write a log into a temporary folder and pass their own now. The wording
 * tests set level, signedIn and synced directly. The last tests turn a service manager's answer
 * into a KeepAliveStatus with a short label and a separate detail.
 */
#include <gtest/gtest.h>

#include <QDateTime>

#include "ads/KeepAliveAgent.h"
#include "app/PopularityStatus.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono_literals;
using Level = PopularityStatus::Level;

// The time written in the sample logs. The tests count ages from it, so the real clock plays no
// part.
const auto kSynced = TestKit::utc("2026-03-01T10:00:00");

TEST(PopularityStatusTest, TheLogGivesTheLastRunAndItsKeywordCount) {
    struct Case {
        const char* name;
        std::optional<std::string> log;  // none: no file
        // Needs a readable time line and at least one counting line: a log with only failed pairs
        // gives no time. The count does not need the time, so "yesterday" followed by a 9 still
        // gives 9 keywords.
        std::optional<std::chrono::system_clock::time_point> synced;
        std::optional<std::int64_t> keywords;
    };
    // The pattern is strict: an upper-case country, a doubled space, a tab or text after the
    // number makes a line not count, which leaves only the 7 in that case. Otherwise the numbers
    // are added, as 40 + 2 = 42. A single number too large for 64 bits is skipped, leaving 1,
    // whereas a sum that would overflow is held at INT64_MAX.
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
        {"a sum past 64 bits stays at the largest count",
         "2026-03-01T10:00:00Z\n1 us: 9223372036854775807\n2 de: 5\n", kSynced, INT64_MAX},
        {"a time line with an offset", "2026-03-01T12:00:00+02:00\n123 us: 3\n", kSynced, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir dir;
        std::filesystem::path log = dir / "popularity-refresh.log";
        // Without a log nothing is written, so read meets a missing file and not an empty one.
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
    // Sign-in is decided first: unless it is known to be true, the level is off even with a fresh
    // log. A running sync or a missing log then gives stale, and age matters only after that. 36
    // hours are 129600 seconds, which is already stale, while 129599 is still good.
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
        // The age shifts now and not the log, so -60s puts now one minute before the logged
        // refresh.
        PopularityStatus status = PopularityStatus::read(log, c.connected, c.syncing, kSynced + c.age);
        EXPECT_EQ(status.level, c.level);
        // Kept with its three values, so not yet checked can still be told from signed out
        // although both give off.
        EXPECT_EQ(status.signedIn, c.connected);
    }
}

TEST(PopularityStatusTest, TitleAndSpokenLabelFollowLevelAndSync) {
    const QLocale english("en_US");
    struct Case {
        const char* name;
        Level level;
        std::optional<bool> signedIn;
        bool synced;
        const char* title;
        const char* accessibility;
    };
    // A stale title depends on sign-in and sync together: signed in without a sync reads as not
    // synced yet, and the other stale rows read as getting old. The spoken label follows the level
    // alone, with the date added when it is good.
    const Case cases[] = {
        {"fresh", Level::good, true, true, "Popularity synced", "Popularity synced Mar 1"},
        {"fresh without a time keeps the blank", Level::good, true, false, "Popularity synced", "Popularity synced "},
        {"signed in, never synced", Level::stale, true, false, "Popularity not synced yet", "Popularity not fresh"},
        {"signed in, old", Level::stale, true, true, "Popularity is getting old", "Popularity not fresh"},
        {"stale while not known signed in", Level::stale, std::nullopt, false, "Popularity is getting old",
         "Popularity not fresh"},
        // Off reads the same whether the session is signed out or not yet checked.
        {"signed out", Level::off, false, true, "Popularity needs Apple Ads", "Popularity: not signed in to Apple Ads"},
        {"not yet checked", Level::off, std::nullopt, false, "Popularity needs Apple Ads",
         "Popularity: not signed in to Apple Ads"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Filled by hand because read gives off for an unknown sign-in, and the table also words
        // stale with an unknown sign-in.
        PopularityStatus status;
        status.level = c.level;
        status.signedIn = c.signedIn;
        if (c.synced) status.synced = kSynced;
        EXPECT_EQ(status.title(), c.title);
        EXPECT_EQ(status.accessibility(english), c.accessibility);
    }
}

TEST(PopularityStatusTest, DatesAreLocalAndAbsentWithoutASync) {
    // TZ is Europe/Berlin in the tests: 10:00 UTC is 11:00 there.
    PopularityStatus status;
    EXPECT_EQ(status.shortDate(), std::nullopt);
    EXPECT_EQ(status.longDate(), std::nullopt);
    // Half past eleven in the evening UTC is 00:30 on the next day in Berlin, so a date taken from
    // UTC would read Mar 1 here.
    status.synced = TestKit::utc("2026-03-01T23:30:00");
    EXPECT_EQ(status.shortDate(QLocale("en_US")), "Mar 2");
    EXPECT_EQ(status.longDate(QLocale("en_US")), "Mar 2, 12:30 AM");
    // A locale without a day period writes the 24-hour clock.
    EXPECT_TRUE(status.longDate(QLocale("de_DE"))->endsWith("00:30"));
}

TEST(PopularityStatusTest, KeepAliveStateFromTheServiceManager) {
    using KeepAlive::AgentStatus;
    struct Case {
        AgentStatus agent;
        const char* label;
    };
    const Case cases[] = {
        {AgentStatus::enabled, "on"},
        {AgentStatus::requiresApproval, "needs your OK in the service manager"},
        {AgentStatus::notRegistered, "off until you sign in to Apple Ads"},
        {AgentStatus::notFound, "off: the desktop's service manager doesn't answer, so the hourly timer can't run"},
        {AgentStatus::other, "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(KeepAliveStatus::from(c.agent).label(), c.label);
    }
}

TEST(PopularityStatusTest, KeepAliveSaysWhyNoServiceManagerAnswers) {
    // The service manager as systemctl reports it with no user manager to reach.
    struct Unreachable : KeepAlive::ServiceManager {
        // This answer is what makes the kind unavailable; the text from problem() is then added to
        // the detail after a colon.
        KeepAlive::AgentStatus status() override { return KeepAlive::AgentStatus::notFound; }
        std::optional<KeepAlive::Registration> probe() override { return std::nullopt; }
        void registerAgent(const std::string&) override {}
        void unregisterAgent() override {}
        std::string problem() override { return "Failed to connect to bus: No medium found"; }
    } manager;
    KeepAliveStatus status = KeepAliveStatus::current(manager);
    EXPECT_EQ(status.kind, KeepAliveStatus::Kind::unavailable);
    // The label is a sentence; what systemctl said is kept apart from it.
    EXPECT_EQ(status.label(), "off: the desktop's service manager doesn't answer, so the hourly timer can't run");
    EXPECT_EQ(status.detail(), "no systemd user service manager answers: Failed to connect to bus: No medium found");
    // Without a stored reason the detail is the fixed sentence alone, with no colon. With the kind
    // enabled it is empty even though a text was given, so an old problem is not shown while the
    // timer is on.
    EXPECT_EQ((KeepAliveStatus{KeepAliveStatus::Kind::unavailable}.detail()), "no systemd user service manager answers");
    EXPECT_EQ((KeepAliveStatus{KeepAliveStatus::Kind::enabled, "stale"}.detail()), "");
}

}  // namespace
