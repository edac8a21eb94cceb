#include <gtest/gtest.h>

#include "engine/EngineRanks.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"


namespace {

TEST(Schedule, Crc32IsTheZlibChecksum) {
    EXPECT_EQ(Engine::crc32(""), 0u);
    EXPECT_EQ(Engine::crc32("abc"), 0x352441C2u);
    EXPECT_EQ(Engine::crc32("123456789"), 0xCBF43926u);
    EXPECT_EQ(Engine::crc32("caf\xC3\xA9"), 0x98AD42B5u);  // the UTF-8 bytes of "café"
}

TEST(Schedule, DueTermsFollowTheRulesInOrder) {
    // Slots by CRC-32 mod 7: abc 5 (Saturday), collage 4 (Friday); the other
    // terms fall on Sunday to Wednesday, so their weekday never decides here.
    const std::string seed = R"(
        INSERT INTO tracked VALUES ('1','us','today','d','manual'), ('1','us','pop five','d','manual'),
          ('1','us','quiet','d','manual'), ('1','us','ranked','d','manual'), ('1','us','miss','d','manual'),
          ('1','us','fresh','d','manual'), ('1','us','photo','d','manual'), ('1','us','abc','d','manual'),
          ('1','us','collage','d','manual'), ('1','us','never','d','manual'), ('1','us','editor','d','manual'),
          ('2','us','elsewhere','d','manual');
        INSERT INTO ranks VALUES ('{day:0}','1','us','today',5,50), ('{day:-3}','1','us','pop five',NULL,50),
          ('{day:-3}','1','us','quiet',NULL,50), ('{day:-12}','1','us','ranked',7,50), ('{day:-1}','1','us','ranked',NULL,50),
          ('{day:-8}','1','us','miss',NULL,50), ('{day:-7}','1','us','fresh',NULL,50), ('{day:-6}','1','us','photo',NULL,50),
          ('{day:-3}','1','us','abc',NULL,50), ('{day:-3}','1','us','collage',NULL,50),
          ('{day:-15}','1','us','editor',3,50), ('{day:-3}','1','us','editor',NULL,50),
          ('{day:0}','1','de','never',1,50);
        INSERT INTO console_pop VALUES ('{day:0}','us','today',90,'console'), ('{day:0}','us','pop five',5,'console'),
          ('{day:0}','us','quiet',6,'console');
    )";
    struct Case {
        const char* name;
        const char* instant;  // UTC; local time is Europe/Berlin (UTC+1 in March)
        std::vector<std::string> expected;
    } cases[] = {
        {"Saturday noon", "2026-03-07T11:00:00", {"abc", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Friday noon", "2026-03-06T11:00:00", {"collage", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Saturday 00:05 local", "2026-03-06T23:05:00", {"abc", "fresh", "miss", "never", "quiet", "ranked"}},
        {"Friday 23:55 local", "2026-03-06T22:55:00", {"collage", "fresh", "miss", "never", "quiet", "ranked"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fakes::FakeClock clock(TestKit::utc(c.instant));
        Clock::Scoped scoped(clock);
        TestKit::TempDatabase temp;
        temp.seed(seed);
        auto db = temp.open();
        EXPECT_EQ(Engine::dueTerms(*db, "1", "us"), c.expected);
    }
}

TEST(Schedule, NothingTrackedIsNothingDue) {
    TestKit::TempDatabase temp;
    temp.seed("INSERT INTO ranks VALUES ('{day:-9}','1','us','gone',NULL,5);");
    EXPECT_TRUE(Engine::dueTerms(*temp.open(), "1", "us").empty());
}

}  // namespace
