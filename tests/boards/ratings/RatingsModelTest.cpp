/*
 * Runs the ratings model against the real engine command on a seeded database, with a switch that
 * makes the feed fail. Each load goes from the model through the runner into a lambda, which
 * records the command and then answers with the engine's reply or a fixed error. Tests trigger
 * loads through appear, retry or a new reload token, and wait for the settled signal before they
 * read the model. The recorded commands and the failure switch are shared with that lambda, so
 * they are guarded for use from another thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>

#include "boards/ratings/RatingsModel.h"
#include "engine/Engine.h"
#include "engine/ResearchFixture.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace {

// The board against the engine's "rivals" on a fixture database.
class RatingsBoard : public Research {
protected:
    // Seeds our app and three rivals but no ratings, so each test decides which of the four have
    // counts and where.
    void SetUp() override {
        Research::SetUp();
        TestKit::coreApplication("ratings_tests");
        temp.seed("INSERT INTO added_apps VALUES ('1234567','Ours',NULL,'us','{day:-40}');"
                  "INSERT INTO rating_apps VALUES ('1234567','Ours','d'),('9','Nine','d'),('8','Eight','d'),"
                  "('7','Seven','d');"
                  "INSERT INTO rivals VALUES ('1234567','9'),('1234567','8'),('1234567','7');");
    }

    // Adds snapshots of one app in one country as pairs of day offset and count, all with an
    // average of 4.5. The pair {-7, 480} means 480 ratings a week ago. The list must not be empty,
    // or the INSERT would have no values.
    void ratings(const std::string& app, const std::string& cc, const std::vector<std::pair<int, int>>& counts) {
        std::string sql = "INSERT INTO ratings VALUES ";
        for (std::size_t i = 0; i < counts.size(); ++i)
            sql += std::string(i ? "," : "") + "('{day:" + std::to_string(counts[i].first) + "}','" + app + "','" + cc +
                   "',4.5," + std::to_string(counts[i].second) + ")";
        temp.seed(sql);
    }

    // Returns a copy made under the lock, so a test can read it while the runner may still be
    // adding commands.
    std::vector<Engine::Command> commands() {
        std::lock_guard lock(mutex);
        return calls;
    }

    void settle(RatingsModel& model, const std::function<void()>& action) {
        int settled = 0;
        // Connected before the action runs, so a signal sent during the action itself is not
        // missed.
        auto connection = QObject::connect(&model, &RatingsModel::settled, [&] { ++settled; });
        action();
        // An EXPECT rather than an ASSERT, so that the disconnect below still happens after a
        // timeout.
        EXPECT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        // The slot refers to a local counter, and a later signal would write to it after this
        // function has returned.
        QObject::disconnect(connection);
    }

    std::vector<std::string> ids(const std::vector<RivalRow>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.appId);
        return out;
    }

    // The lambda in runner uses this mutex, the list and the flag. Members are destroyed in
    // reverse order, so they must stay declared before runner to outlive it.
    std::mutex mutex;
    std::vector<Engine::Command> calls;
    std::atomic<bool> fail{false};
    FeedErrors ring;
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          {
                              // The lock covers just the recording and is released before the
                              // engine runs, so commands() never waits for a query.
                              std::lock_guard lock(mutex);
                              calls.push_back(args);
                          }
                          // The command is already recorded at this point, so failed loads count
                          // in commands() as well.
                          if (fail) return R"({"ok":false,"error":"database is locked"})";
                          auto connection = temp.open();
                          return Engine::run(args, connection.get());
                      },
                      nullptr, ring};
};

TEST_F(RatingsBoard, KeepsOnlyCountedRowsInReplyOrder) {
    struct Case {
        std::string name;
        std::string cc;
        std::vector<std::string> rows;  // what the board sees, in any order
        bool oursCounted;
    } cases[] = {
        // Seven has no snapshot in the country: dropped.
        {"us", "us", {"1234567", "9", "8"}, true},
        // Ours has no count in Germany: only rivals left, no row of ours.
        {"de", "de", {"9"}, false},
        {"nothing in France", "fr", {}, false},
    };
    ratings("1234567", "us", {{-30, 400}, {-7, 480}, {0, 500}});
    ratings("9", "us", {{-8, 1000}, {0, 1100}});
    ratings("8", "us", {{0, 20}});
    ratings("9", "de", {{0, 30}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RatingsModel model({"1234567", "ours", "Ours"}, c.cc, &runner);
        settle(model, [&] { model.appear(); });
        EXPECT_EQ(commands().back(), (Engine::Command{"rivals", "1234567", c.cc}));
        ASSERT_EQ(model.shown(), RatingsModel::Shown::body);
        const auto rows = model.rows();
        std::vector<std::string> kept;
        // The test is for a count being present, not for it being above zero. It rebuilds the
        // expected order from the unfiltered reply.
        for (const auto& r : *model.feed()->rows)
            if (r.count) kept.push_back(r.appId);
        EXPECT_EQ(ids(rows), kept);
        std::vector<std::string> sorted = ids(rows);
        // Our row, if counted, must come first and is left out of the sort. The rivals are put in
        // descending id order so that the comparison does not depend on the order of the reply.
        std::sort(sorted.begin() + (c.oursCounted ? 1 : 0), sorted.end(), std::greater<>());
        EXPECT_EQ(sorted, c.rows);
        EXPECT_EQ(RatingsRules::ours(rows) != nullptr, c.oursCounted);
        // The reply keeps all four apps even where none has a count; the filtering happens in
        // rows().
        EXPECT_EQ(model.feed()->rows->size(), 4u);
    }
    // The gains the board reads come from the engine's snapshots.
    RatingsModel model({"1234567", "ours", "Ours"}, "us", &runner);
    settle(model, [&] { model.appear(); });
    const auto rows = model.rows();
    ASSERT_EQ(rows.size(), 3u);
    // 500 today less 480 a week ago gives 20, and less 400 thirty days ago gives 100.
    EXPECT_EQ(rows[0].count7d, 20);
    EXPECT_EQ(rows[0].count30d, 100);
    const auto nine = std::find_if(rows.begin(), rows.end(), [](const RivalRow& r) { return r.appId == "9"; });
    ASSERT_NE(nine, rows.end());
    // There is no snapshot exactly seven days back, so the one from eight days ago serves as the
    // base: 1100 less 1000. Nothing is old enough for the 30 days, which leaves that gain empty
    // instead of zero.
    EXPECT_EQ(nine->count7d, 100);
    EXPECT_EQ(nine->count30d, std::nullopt);
    // Rival 8 has a single snapshot and thus no weekly gain, so it comes last. Our own row is not
    // among the rivals.
    EXPECT_EQ(ids(RatingsRules::sortedRivals(rows, RatingsSort::week)), (std::vector<std::string>{"9", "8"}));
}

TEST_F(RatingsBoard, ReloadsKeepTheLastReplyAndShowAFirstFailure) {
    ratings("1234567", "us", {{0, 500}});
    fail = true;
    RatingsModel model({"1234567", "ours", "Ours"}, "us", &runner);
    model.reloadTokenChanged(5);  // the window's first token asks for nothing
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(model.shown(), RatingsModel::Shown::skeleton);
    settle(model, [&] { model.appear(); });
    model.appear();  // shown again: no second load
    EXPECT_EQ(model.shown(), RatingsModel::Shown::error);
    EXPECT_EQ(model.failed(), "database is locked");

    fail = false;
    settle(model, [&] { model.retry(); });
    EXPECT_EQ(model.shown(), RatingsModel::Shown::body);
    EXPECT_FALSE(model.failed());
    EXPECT_EQ(model.tick(), 1);

    // The sort survives reloads; a failed reload keeps the rows on screen.
    model.setSort(RatingsSort::stars);
    fail = true;
    settle(model, [&] { model.reloadTokenChanged(6); });
    // After a first success, an error no longer replaces the body. The failure is still reported
    // through failed(), next to the old rows.
    EXPECT_EQ(model.shown(), RatingsModel::Shown::body);
    EXPECT_EQ(model.rows().size(), 1u);
    EXPECT_TRUE(model.failed());
    EXPECT_EQ(model.sort(), RatingsSort::stars);
    fail = false;
    // There is no signal to wait for here. An unwanted load would show up in the command count at
    // the end.
    model.reloadTokenChanged(6);  // the same token: no reload
    settle(model, [&] { model.reloadTokenChanged(7); });
    // tick was 1 after the failed first load and the retry, and it rose by 2 over the reloads for
    // tokens 6 and 7, the failed one included.
    EXPECT_EQ(model.tick(), 3);
    EXPECT_FALSE(model.failed());
    // The first load, the retry and tokens 6 and 7. The second appear and the repeated token add
    // nothing.
    EXPECT_EQ(commands().size(), 4u);
}

}  // namespace
