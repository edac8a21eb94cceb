/*
 * Drives WatchModel against the real engine code on a temporary database and checks periods,
 * reloads, failures and the search for rivals. The model sends its commands through a FeedRunner
 * whose callback records each one, can fail or hold a "watch", and otherwise runs the engine.
 * Tests act through settle, which waits for the model's signal, and then compare the model's state
 * with the recorded commands. The callback may run on another thread while the test reads, so the
 * list of calls is kept behind a mutex.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "boards/watch/WatchModel.h"
#include "engine/Engine.h"
#include "engine/ResearchFixture.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace {

using Strings = std::vector<std::string>;

// The board against the engine on a fixture database, the App Store faked on
// 127.0.0.1 for the search for rivals.
class WatchBoard : public Research {
protected:
    void SetUp() override {
        // The base class goes first, because the seeding below needs the temporary database ready.
        Research::SetUp();
        TestKit::coreApplication("watch_tests");
        // In a date such as {day:-40} the number counts days from today, negative for the past, so
        // the rows keep their age whenever the tests run.
        temp.seed("INSERT INTO added_apps VALUES ('1234567','Ours',NULL,'us','{day:-40}');"
                  "INSERT INTO rating_apps VALUES ('1234567','Ours','d'),('9','Nine','d'),('8','Eight','d'),('7','Seven','d');");
    }

    void watched() {
        temp.seed("INSERT INTO rivals VALUES ('1234567','9'),('1234567','8'),('1234567','7');");
        // Nine and Eight gain only between 30 and 10 days ago: nothing in the last week.
        ratings("1234567", {{-90, 480}, {-30, 500}, {0, 520}});
        // Over 30 days Nine goes from 1000 to 1100 and Eight from 200 to 260, while Seven stays at
        // 40: two rows. Over 90 days the same two gain, from 900 and 150. The last 7 days lie
        // wholly after the readings of 10 days ago, so nobody gains.
        ratings("9", {{-90, 900}, {-30, 1000}, {-10, 1100}, {0, 1100}});
        ratings("8", {{-90, 150}, {-30, 200}, {-10, 260}, {0, 260}});
        ratings("7", {{-30, 40}, {0, 40}});
    }

    // All readings go into one INSERT, with a comma before each row but the first. The list must
    // hold at least one pair, as the statement would otherwise end after VALUES.
    void ratings(const std::string& app, const std::vector<std::pair<int, int>>& counts) {
        std::string sql = "INSERT INTO ratings VALUES ";
        for (std::size_t i = 0; i < counts.size(); ++i)
            sql += std::string(i ? "," : "") + "('{day:" + std::to_string(counts[i].first) + "}','" + app + "','us',4.0," +
                   std::to_string(counts[i].second) + ")";
        temp.seed(sql);
    }

    std::vector<Engine::Command> commands(const std::string& word) {
        // The matches are copied under the lock, so the caller can look at them while the runner
        // goes on adding calls. Commands that failed or are still held are among them, since they
        // are recorded on arrival.
        std::lock_guard lock(mutex);
        std::vector<Engine::Command> out;
        for (const auto& c : calls)
            if (!c.empty() && c.front() == word) out.push_back(c);
        return out;
    }

    // Runs the action and waits until the model settled once more.
    void settle(WatchModel& model, const std::function<void()>& action) {
        int settled = 0;
        // The signal is connected before the action runs, so a model that settles within the
        // action itself is noticed too.
        auto connection = QObject::connect(&model, &WatchModel::settled, [&] { ++settled; });
        action();
        EXPECT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        // The handler refers to a local counter, so it must be gone before this method returns and
        // the model settles again.
        QObject::disconnect(connection);
    }

    std::mutex mutex;
    std::vector<Engine::Command> calls;
    std::atomic<bool> failWatch{false};
    std::string heldDays;  // a "watch" for this period waits until it is cleared
    std::condition_variable released;
    // Counts only commands that the engine has finished; a forced failure returns before it is
    // raised.
    std::atomic<int> answered{0};
    FeedErrors ring;
    // The runner is declared after the members its callback uses, so they exist before it and are
    // still there while it is being destroyed.
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          {
                              // The inner block frees the mutex before the rest runs. The hold
                              // below locks the same mutex again, which would never succeed if
                              // this lock were still held.
                              std::lock_guard lock(mutex);
                              calls.push_back(args);
                          }
                          if (failWatch && args.front() == "watch")
                              return R"({"ok":false,"error":"database is locked"})";
                          // In a "watch" command the argument at index 3 is the number of days, as
                          // in watch, 1234567, --days, 7. The size check covers shorter commands,
                          // and an empty heldDays holds back no period.
                          if (args.size() > 3 && args[3] == heldDays) {
                              std::unique_lock lock(mutex);
                              // Waiting gives up the mutex, so the test can clear heldDays and
                              // other commands can still be recorded. The condition is tested
                              // again on each wake-up.
                              released.wait(lock, [this] { return !heldDays.size(); });
                          }
                          auto connection = temp.open();
                          std::string reply = Engine::run(args, connection.get());
                          ++answered;
                          return reply;
                      },
                      nullptr, ring};
};

TEST_F(WatchBoard, ThePeriodPickerReloadsTheReport) {
    watched();
    WatchModel model({"1234567", "ours", "Ours"}, "us", &runner);
    settle(model, [&] { model.appear(); });
    ASSERT_TRUE(model.feed());
    EXPECT_EQ(model.feed()->rows->size(), 2u);

    struct Case {
        std::int64_t days;
        std::string sentDays;   // empty: nothing sent
        std::size_t rows;
        bool picker;
    } cases[] = {
        // A week without rows keeps the picker, so the user can go back.
        {7, "7", 0, true},
        {90, "90", 2, true},
        {30, "30", 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const auto before = commands("watch").size();
        settle(model, [&] { model.setDays(c.days); });
        auto watches = commands("watch");
        // Exactly one command per change: the count is taken just before, so a second request for
        // the same period would show.
        ASSERT_EQ(watches.size(), before + 1);
        EXPECT_EQ(watches.back(), (Engine::Command{"watch", "1234567", "--days", c.sentDays, "--cc", "us"}));
        EXPECT_EQ(model.days(), c.days);
        EXPECT_EQ(model.feed()->days, c.days);
        EXPECT_EQ(model.feed()->rows->size(), c.rows);
        EXPECT_EQ(model.hasEvents(), c.rows > 0);
        EXPECT_EQ(model.showsPeriod(), c.picker);
    }

    // Other periods and the current one send nothing.
    const auto before = commands("watch").size();
    // 30 is the period already set and the other three are not on offer. Events are then handled
    // once, so that a queued request would be seen.
    for (std::int64_t days : {30, 14, 0, -7}) model.setDays(days);
    QCoreApplication::processEvents();
    EXPECT_EQ(commands("watch").size(), before);
    EXPECT_EQ(model.days(), 30);
}

TEST_F(WatchBoard, ALateReplyOfAnEarlierPeriodIsDropped) {
    watched();
    WatchModel model({"1234567", "ours", "Ours"}, "us", &runner);
    settle(model, [&] { model.appear(); });
    {
        std::lock_guard lock(mutex);
        heldDays = "7";
    }
    model.setDays(7);
    // The week's request must have reached the runner before the next period is chosen, or there
    // would be no late reply to test. It is the second "watch", after the one from appear.
    ASSERT_TRUE(TestKit::spinUntil([&] { return commands("watch").size() == 2; }));
    // Only the first report is finished at this point, so this is 1. The 90 days make it 2 and the
    // released week 3, which is the before + 2 waited for below.
    const int before = answered;
    settle(model, [&] { model.setDays(90); });
    EXPECT_EQ(model.feed()->days, 90);
    {
        std::lock_guard lock(mutex);
        heldDays.clear();
    }
    released.notify_all();
    // The week's reply comes back after the quarter's and changes nothing.
    ASSERT_TRUE(TestKit::spinUntil([&] { return answered == before + 2; }));
    // The counter goes up before the reply is handed back to the model, so several rounds of
    // events give the late reply time to arrive.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(model.days(), 90);
    EXPECT_EQ(model.feed()->days, 90);
}

TEST_F(WatchBoard, ReloadsKeepTheLastReportAndShowAFirstFailure) {
    watched();
    failWatch = true;
    WatchModel model({"1234567", "ours", "Ours"}, "us", &runner);
    model.reloadTokenChanged(5);  // the window's first token asks for nothing
    settle(model, [&] { model.appear(); });
    EXPECT_EQ(model.shown(), WatchModel::Shown::error);
    EXPECT_EQ(model.failed(), "database is locked");
    EXPECT_EQ(commands("watch").size(), 1u);

    failWatch = false;
    settle(model, [&] { model.retry(); });
    EXPECT_EQ(model.shown(), WatchModel::Shown::body);
    EXPECT_FALSE(model.failed());
    // The first load does not count towards the tick; the retry is what brings it to 1.
    EXPECT_EQ(model.tick(), 1);

    // A failed reload keeps the report on screen; the next success clears the failure.
    failWatch = true;
    settle(model, [&] { model.reloadTokenChanged(6); });
    // The tick rises for this reload although it fails, so it tells that a reload ended and not
    // that it brought new data.
    EXPECT_EQ(model.tick(), 2);
    EXPECT_EQ(model.shown(), WatchModel::Shown::body);
    EXPECT_EQ(model.feed()->rows->size(), 2u);
    EXPECT_TRUE(model.failed());
    failWatch = false;
    model.reloadTokenChanged(6);  // the same token: no reload
    settle(model, [&] { model.reloadTokenChanged(7); });
    EXPECT_EQ(model.tick(), 3);
    EXPECT_FALSE(model.failed());
    // The four are the first load, the retry and the tokens 6 and 7. Token 5 came before the board
    // appeared and the second 6 was no change, so neither adds one.
    EXPECT_EQ(commands("watch").size(), 4u);
}

TEST_F(WatchBoard, EmptyReportsWithAndWithoutRivals) {
    struct Case {
        std::string name;
        std::string seed;
        std::int64_t rivals;
        bool picker;
    } cases[] = {
        {"none watched", "", 0, false},
        {"three watched, none gained",
         "INSERT INTO rivals VALUES ('1234567','9'),('1234567','8'),('1234567','7');"
         "INSERT INTO ratings VALUES ('{day:-30}','9','us',4.0,10),('{day:0}','9','us',4.0,10),"
         "('{day:-30}','1234567','us',4.0,5),('{day:0}','1234567','us',4.0,6);",
         3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so the rows of the one before are removed first.
        temp.seed("DELETE FROM rivals; DELETE FROM ratings;");
        if (!c.seed.empty()) temp.seed(c.seed);
        WatchModel model({"1234567", "ours", "Ours"}, "us", &runner);
        settle(model, [&] { model.appear(); });
        ASSERT_EQ(model.shown(), WatchModel::Shown::body);
        EXPECT_FALSE(model.hasEvents());
        // The report gives the number of rivals watched apart from its rows: three here although
        // none gained. That number keeps the picker visible when there is nothing to list.
        EXPECT_EQ(model.feed()->rivals, c.rivals);
        EXPECT_EQ(model.showsPeriod(), c.picker);
    }
}

TEST_F(WatchBoard, FindRivalsSendsTheRivalsStepAndReloads) {
    temp.seed("INSERT INTO tracked VALUES ('1234567','us','fit','d','add-app'),('1234567','us','run','d','add-app');");
    // The results overlap on purpose: 8 comes up for both keywords and the app itself is in the
    // first list. The rivals stored at the end are 7, 8 and 9, each once and without the app
    // itself.
    results["fit"] = {"9", "8", "1234567"};
    results["run"] = {"8", "7"};
    ratings("1234567", {{-30, 5}, {0, 6}});
    WatchModel model({"1234567", "ours", "Ours"}, "us", &runner);
    settle(model, [&] { model.appear(); });
    EXPECT_EQ(model.feed()->rivals, 0);

    settle(model, [&] {
        model.addRivals();
        // This is checked inside the action, right after the call, because the flag is down again
        // once the model has settled.
        EXPECT_TRUE(model.adding());
    });
    EXPECT_EQ(commands("add-app"), (std::vector<Engine::Command>{{"add-app", "rivals", "1234567", "--cc", "us"}}));
    EXPECT_EQ(sent(Fakes::FakeAppStore::kSearch, "term"), (Strings{"fit", "run"}));
    EXPECT_FALSE(model.adding());
    EXPECT_FALSE(model.addFailed());
    EXPECT_EQ(model.tick(), 1);
    // One "watch" comes from appear and the other from the reload that follows the search.
    EXPECT_EQ(commands("watch").size(), 2u);
    EXPECT_EQ(model.feed()->rivals, 3);
    EXPECT_EQ(temp.rows("SELECT rival_id FROM rivals ORDER BY rival_id"), (Strings{"7", "8", "9"}));
}

TEST_F(WatchBoard, FindRivalsThatFindNobodyOrFail) {
    struct Case {
        std::string name;
        std::string country;     // the board's storefront
        int searchStatus;        // the store's answer to the search
        std::string message;
        bool reloaded;
    } cases[] = {
        // No keywords tracked in France: nothing to search, nobody found, the report reloads.
        {"nobody", "fr", 200, WatchModel::kNobodyFound, true},
        {"store down", "us", 503, "", false},
    };
    temp.seed("INSERT INTO tracked VALUES ('1234567','us','fit','d','add-app');");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The handler is replaced for each case and refers to the case itself, which lives as long
        // as the loop's array.
        store.handle(Fakes::FakeAppStore::kSearch, [&](const Fakes::Request&) {
            return c.searchStatus == 200 ? Fakes::FakeAppStore::search({Strings{"9"}})
                                         : Fakes::Answer{c.searchStatus, "busy", "text/plain"};
        });
        WatchModel model({"1234567", "ours", "Ours"}, c.country, &runner);
        settle(model, [&] { model.appear(); });
        const auto before = commands("watch").size();
        settle(model, [&] { model.addRivals(); });
        EXPECT_FALSE(model.adding());
        ASSERT_TRUE(model.addFailed());
        // An empty message asks only that the text differs from the one for nobody found, so the
        // wording of a store failure is left open.
        if (!c.message.empty()) EXPECT_EQ(*model.addFailed(), c.message);
        else EXPECT_NE(*model.addFailed(), WatchModel::kNobodyFound);
        // Finding nobody still counts as a finished search and reloads the report; a failed search
        // leaves both the report and the tick as they were.
        EXPECT_EQ(commands("watch").size(), before + (c.reloaded ? 1 : 0));
        EXPECT_EQ(model.tick(), c.reloaded ? 1 : 0);
    }
}

}  // namespace
