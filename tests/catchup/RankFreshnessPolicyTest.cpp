/*
 * Checks when the day's rank run counts as past and which day's ranks are then expected. Before
 * 04:40 Berlin time it is still the previous day, from 04:40:00 on it is the current one, and the
 * cases stand on both sides of that second, of local midnight and of the summer time change.
 */
#include <gtest/gtest.h>

#include "support/TestKit.h"

#include "catchup/RankFreshnessPolicy.h"


namespace {

// Europe/Berlin: UTC+1 in winter, UTC+2 from 29 March 2026.
TEST(RankFreshnessPolicy, TheRunTimeIs0440LocalTime) {
    struct Case {
        const char* utc;
        bool pastRun;
        const char* expected;
    } cases[] = {
        {"2026-03-02T02:00:00", false, "2026-03-01"},  // 03:00 local
        {"2026-03-02T03:39:59", false, "2026-03-01"},  // 04:39:59
        {"2026-03-02T03:40:00", true, "2026-03-02"},   // 04:40
        {"2026-03-01T23:00:00", false, "2026-03-01"},  // midnight, 2 March
        {"2026-03-02T22:59:00", true, "2026-03-02"},   // 23:59
        {"2026-03-01T03:00:00", false, "2026-02-28"},  // 04:00 on 1 March
        {"2026-03-29T02:39:00", false, "2026-03-28"},  // 04:39 summer time
        {"2026-03-29T02:40:00", true, "2026-03-29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utc);
        auto date = TestKit::utc(c.utc);
        EXPECT_EQ(RankFreshnessPolicy::pastRun(date), c.pastRun);
        EXPECT_EQ(RankFreshnessPolicy::expectedDay(date), c.expected);
    }
    // 23:30 UTC is already 00:30 on 2 March in Berlin, so the day string follows the local
    // calendar, not the UTC date.
    EXPECT_EQ(RankFreshnessPolicy::dayString(TestKit::utc("2026-03-01T23:30:00")), "2026-03-02");
}

}  // namespace
