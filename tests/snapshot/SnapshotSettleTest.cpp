#include <gtest/gtest.h>

#include "snapshot/SnapshotSettle.h"

namespace {

// A fake monotonic clock and a screen whose frames the test scripts.
struct SettleRun {
    double now = 100;
    std::vector<double> captureTimes;
    QByteArray result;

    SettleRun(Snapshot::Settle settle, std::function<QByteArray(int)> frame) {
        Snapshot::SettleClock clock{[this] { return now; }, [this](double seconds) { now += seconds; }};
        result = Snapshot::settle(settle, [&] {
            captureTimes.push_back(now - 100);
            return frame(int(captureTimes.size()));
        }, clock);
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
}

}  // namespace
