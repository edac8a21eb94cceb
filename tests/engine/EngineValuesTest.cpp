/*
 * Checks the engine's small value helpers against fixed inputs: day arithmetic on "YYYY-MM-DD"
 * texts, removal of duplicates, number coercion and rounding, and text normalisation. Most tests
 * walk a table of cases and put the current row into the trace, so a failure names its input. Just
 * the first test depends on today and therefore pins the clock; the others pass in the days they
 * need.
 */
#include <gtest/gtest.h>

#include "base/Unique.h"
#include "engine/Engine.h"
#include "engine/EngineValues.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"


namespace {

TEST(EngineValues, DayCountsCalendarDaysFromBaseOrToday) {
    Fakes::FakeClock clock(TestKit::utc("2026-03-29T22:30:00"));  // 00:30 on the 30th in Berlin (summer time)
    // Declared after the clock it is given, so it is destroyed first and the fake clock outlasts
    // it.
    Clock::Scoped scoped(clock);
    struct Case {
        std::int64_t offset;
        std::optional<std::string> base;
        std::string expected;
    };
    // A base that is absent, empty, unreadable or no real day ("2024-02-30") gives way to today,
    // here 2026-03-30. A usable base replaces today: -1 from 2024-03-01 lands on the leap day, and
    // 365 from 2023-01-01 on 2024-01-01.
    const Case cases[] = {
        {0, std::nullopt, "2026-03-30"},
        {-1, std::nullopt, "2026-03-29"},
        {-7, std::nullopt, "2026-03-23"},
        {-1, "2024-03-01", "2024-02-29"},
        {1, "2024-12-31", "2025-01-01"},
        {1, "2026-03-28", "2026-03-29"},
        {0, "yesterday", "2026-03-30"},
        {0, "2024-02-30", "2026-03-30"},
        {0, "", "2026-03-30"},
        {365, "2023-01-01", "2024-01-01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Engine::day(c.offset, c.base), c.expected);
    }
}

TEST(EngineValues, DayOutsideFourDigitYearsIsRefusedOrHeld) {
    EXPECT_EQ(Engine::dayInRange(-1, "0001-01-01"), std::nullopt);
    EXPECT_EQ(Engine::dayInRange(1, "9999-12-31"), std::nullopt);
    // Offsets at the ends of the 64-bit range must be refused without relying on the sum, since
    // INT64_MAX plus a positive day number overflows.
    EXPECT_EQ(Engine::dayInRange(INT64_MAX, "2024-01-01"), std::nullopt);
    EXPECT_EQ(Engine::dayInRange(INT64_MIN, "2024-01-01"), std::nullopt);
    // day() has no empty answer to give, so an offset that leaves the calendar returns the base
    // unchanged.
    EXPECT_EQ(Engine::day(INT64_MIN, "2024-01-01"), "2024-01-01");
    EXPECT_EQ(Engine::dayInRange(0, "9999-12-31"), "9999-12-31");
}

TEST(EngineValues, DaysBetweenCountsWholeCalendarDays) {
    struct Case {
        std::string from, to;
        std::optional<std::int64_t> expected;
    };
    // The count is `to` minus `from`, so swapped days turn negative. The widest row spans 9999
    // years: 9999 * 365 + 2424 leap days = 3652059 days, less one because the distance is counted.
    // Year 0000 can be read here, although dayInRange refuses to step back into it.
    const Case cases[] = {
        {"2026-03-28", "2026-03-30", 2},  // across the change to summer time
        {"2026-10-24", "2026-10-26", 2},
        {"2026-03-30", "2026-03-28", -2},
        {"2024-02-28", "2024-03-01", 2},
        {"", "2026-03-30", std::nullopt},
        {"2026-3-x", "2026-03-30", std::nullopt},
        {"2026-03-30", "soon", std::nullopt},
        // Month and year ends, and the century rule of leap years.
        {"2023-01-31", "2023-02-01", 1},
        {"2023-04-30", "2023-05-01", 1},
        {"1999-12-31", "2000-01-01", 1},
        {"1900-02-28", "1900-03-01", 1},
        {"2000-02-28", "2000-03-01", 2},
        {"2023-02-28", "2024-02-29", 366},
        {"0000-12-31", "0001-01-01", 1},
        {"0001-01-01", "9999-12-31", 3652058},
        // Days that do not exist, and texts that only look like days.
        {"2023-02-29", "2024-01-01", std::nullopt},
        {"1900-02-29", "2024-01-01", std::nullopt},
        {"2024-04-31", "2024-01-01", std::nullopt},
        {"2024-13-01", "2024-01-01", std::nullopt},
        {"2024-00-10", "2024-01-01", std::nullopt},
        {"2024-01-00", "2024-01-01", std::nullopt},
        {"2024-01-01x", "2024-01-01", std::nullopt},
        {" 2024-01-01", "2024-01-01", std::nullopt},
        {"2024/01/01", "2024-01-01", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " " + c.to);
        EXPECT_EQ(Engine::daysBetween(c.from, c.to), c.expected);
    }
}

TEST(EngineValues, UniqueNumberRounded) {
    // The first occurrence keeps its place and its spelling; later equals are dropped.
    EXPECT_EQ(Engine::unique({"b", "a", "b", "c", "a"}), (std::vector<std::string>{"b", "a", "c"}));
    EXPECT_EQ(Engine::unique({}), std::vector<std::string>{});
    // Composed and decomposed é are one text; letter case still differs.
    EXPECT_EQ(Engine::unique({"caf\xC3\xA9", "cafe\xCC\x81", "CAF\xC3\x89"}),
              (std::vector<std::string>{"caf\xC3\xA9", "CAF\xC3\x89"}));

    // A boolean counts as a number, but text does not, not even "7".
    EXPECT_EQ(Engine::number(true), 1);
    EXPECT_EQ(Engine::number(7), 7);
    EXPECT_EQ(Engine::number(2.5), 2.5);
    EXPECT_EQ(Engine::number("7"), 0);
    EXPECT_EQ(Engine::number(nullptr), 0);

    EXPECT_DOUBLE_EQ(Engine::rounded(3.14159, 2), 3.14);
    EXPECT_DOUBLE_EQ(Engine::rounded(3.14159, 0), 3);
    EXPECT_DOUBLE_EQ(Engine::rounded(2.675, 2), 2.67);  // the exact double is below 2.675
    // This comparison takes 0.0 and -0.0 as equal; what it rules out is rounding away from zero to
    // -1.
    EXPECT_DOUBLE_EQ(Engine::rounded(-0.5, 0), -0.0);
}

TEST(EngineValues, NormLowersAndFoldsUnicodeWhiteSpace) {
    struct Case {
        std::string text, expected;
    };
    // The fourth literal is split after \xA0 because a hex escape runs on through hex digits and
    // would swallow the D of "Dom".
    const Case cases[] = {
        {"  Photo\tEditor\n PRO ", "photo editor pro"},
        {"   ", ""},
        {"", ""},
        {"\xE3\x80\x80K\xC3\x96LN\xC2\xA0" "Dom\xE2\x80\xA8", "k\xC3\xB6ln dom"},  // ideographic space, NBSP, line separator
        {"ΣΟΦΙΑ", "σοφια"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Engine::norm(c.text), c.expected);
    }
}

}  // namespace
