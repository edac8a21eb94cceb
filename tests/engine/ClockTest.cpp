// The clock that programs read, moved by the environment as tests move it.

#include <gtest/gtest.h>

#include "support/TestKit.h"

namespace {

// Runs the real program with a shifted clock and checks the day it stores for a new keyword.
TEST(Clock, OffsetFromTheEnvironmentMovesTheProgramsDay) {
    TestKit::TempDatabase db;
    db.seed("INSERT INTO added_apps VALUES ('42','Snap',NULL,'us','2026-01-01');");
    struct Case {
        const char* instant;
        const char* term;
        int tracked;
    };
    // Both cases share one database, so the second run also counts the first one's keyword and
    // reports 2 tracked.
    const Case cases[] = {{"2031-07-15T10:00:00", "later", 1}, {"2001-02-03T10:00:00", "earlier", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instant);
        // The offset is whole seconds from now to the wanted instant, negative for the past.
        // Aiming at ten in the morning leaves hours for the program to start before its day could
        // change.
        auto offset = std::chrono::floor<std::chrono::seconds>(TestKit::utc(c.instant) - std::chrono::system_clock::now());
        auto run = TestKit::ostralyn({"--engine", "track", "42", "us", c.term},
                                     {{"VT_DB", db.path().string()}, {"VT_CLOCK_OFFSET", std::to_string(offset.count())}});
        EXPECT_EQ(run.out, "{\"added\":1,\"dropped\":0,\"ok\":true,\"tracked\":" + std::to_string(c.tracked) + "}\n");
        EXPECT_EQ(db.rows("SELECT added FROM tracked WHERE term='" + std::string(c.term) + "'"),
                  std::vector<std::string>{std::string(c.instant).substr(0, 10)});
    }
}

}  // namespace
