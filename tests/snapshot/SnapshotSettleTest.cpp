#include <gtest/gtest.h>

#include "snapshot/SnapshotSettle.h"

namespace {

// A fake monotonic clock and a screen whose frames the test scripts.
struct SettleRun {
    double now = 100;
    std::vector<double> captureTimes;
    QByteArray result;
    Snapshot::SettleReport report{-1, true};

    SettleRun(Snapshot::Settle settle, std::function<QByteArray(int)> frame) {
        Snapshot::SettleClock clock{[this] { return now; }, [this](double seconds) { now += seconds; }};
        result = Snapshot::settle(settle, [&] {
            captureTimes.push_back(now - 100);
            return frame(int(captureTimes.size()));
        }, clock, &report);
    }
};

TEST(SnapshotSettle, CapturesUntilStillOrMax) {
    auto still = [](int) { return QByteArray("same"); };
    auto restless = [](int n) { return QByteArray::number(n); };

    SettleRun once({0, 0}, still);
    EXPECT_EQ(once.captureTimes, std::vector<double>{0});

    SettleRun waited({3, 3}, restless);
    EXPECT_EQ(waited.captureTimes, std::vector<double>{3});

    SettleRun maxNotAboveMin({2, 1}, restless);
    EXPECT_EQ(maxNotAboveMin.captureTimes, std::vector<double>{2});

    SettleRun settles({1, 10}, still);
    EXPECT_EQ(settles.captureTimes, (std::vector<double>{1, 1.5}));

    SettleRun keepsChanging({1, 3}, restless);
    EXPECT_EQ(keepsChanging.captureTimes, (std::vector<double>{1, 1.5, 2, 2.5, 3}));
    EXPECT_EQ(keepsChanging.result, "5");  // the capture at max is final

    SettleRun settlesLate({0.5, 10}, [](int n) { return n < 3 ? QByteArray::number(n) : QByteArray("done"); });
    EXPECT_EQ(settlesLate.captureTimes, (std::vector<double>{0.5, 1, 1.5, 2}));

    // The report counts the captures and tells a screen cut short at its
    // maximum from one that came to rest or had no wait beyond its minimum.
    struct Case {
        const char* name;
        const SettleRun& run;
        Snapshot::SettleReport report;
    };
    const Case cases[] = {
        {"once", once, {1, false}},
        {"waited", waited, {1, false}},
        {"max not above min", maxNotAboveMin, {1, false}},
        {"settles", settles, {2, false}},
        {"keeps changing", keepsChanging, {5, true}},
        {"settles late", settlesLate, {4, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.run.report.captures, c.report.captures);
        EXPECT_EQ(c.run.report.endedAtMax, c.report.endedAtMax);
    }
}

}  // namespace
