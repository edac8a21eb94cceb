/*
 * Drives RankChecker through scripted engine replies and a fake clock, and checks both its final
 * state and the run of values it publishes on the way. A test queues replies for the "ranks"
 * command, calls start with a total and turns the event loop with waitUntil until the checker
 * stops running. The checker asks for batch after batch until the total is reached, a batch checks
 * nothing or fails, or cancel is called. Holding back a reply, or gating the engine call, keeps a
 * batch in flight while the test cancels.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>

#include "boards/keywords/RankChecker.h"
#include "boards/keywords/KeywordsTestSupport.h"
#include "engine/EngineProgress.h"
#include "fakes/FakeClock.h"
#include "feeds/DataChanges.h"

namespace {

using KeywordsTest::waitUntil;

// Builds a successful batch reply. The due count is what was waiting before the batch ran, so a
// run over 60 is scripted as ranks(25, 60), ranks(25, 35), ranks(10, 10): each due is the previous
// one less what that batch checked.
std::string ranks(int checked, int due, int errors = 0) {
    return R"({"ok":true,"checked":)" + std::to_string(checked) + R"(,"due":)" + std::to_string(due) +
           R"(,"errors":)" + std::to_string(errors) + R"(,"lookups":3})";
}

// Every published value, in order, as the screen would see it.
struct Seen {
    // An entry is empty when no check is going on, so a finished run ends with an empty one.
    std::vector<std::optional<RankCheck>> checks;
    std::vector<std::int64_t> landed;
    // The three signals share this list because separate lists could not show which of them came
    // first.
    std::vector<std::string> order;
    // The handlers keep this object's address and have no receiver to end the connection, so a
    // Seen must stay where it was built and the checker must not signal once it is gone.
    explicit Seen(RankChecker& checker) {
        QObject::connect(&checker, &RankChecker::checkChanged, [this, &checker] {
            checks.push_back(checker.check());
            order.push_back("check");
        });
        QObject::connect(&checker, &RankChecker::landedChanged, [this, &checker] {
            landed.push_back(checker.landed());
            order.push_back("landed");
        });
        QObject::connect(&checker, &RankChecker::resultChanged, [this] { order.push_back("result"); });
    }
};

class RankCheckerTest : public ::testing::Test {
protected:
    // Each batch moves the fake clock by `step` before it answers.
    std::chrono::milliseconds step{0};
    // Declared before the rig, whose wrapper advances it, so it is destroyed only after the rig
    // has waited for its pool.
    Fakes::FakeClock clock;
    // The wrapper names rig inside rig's own initialiser. That works because it runs only when a
    // batch is asked for, by which time the rig is complete.
    KeywordsTest::Rig rig{[this](const Engine::Command& args) {
        clock.advance(step);
        return rig.engine.call()(args);
    }};
    // The last member, so it is destroyed before the runner it points to.
    RankChecker checker{"123", "us", rig.runner.get(), &clock};

    // A checker that was never started is not running either, so a result is required as well.
    bool idle() { return !checker.running() && checker.result(); }
};

// The first batch that checks something is announced at once; later ones within 3 s are held back,
// and the end announces what is pending. With 500 ms steps the batches land at 0.5, 1 and 1.5 s
// and landed goes 1, 2. With 3000 ms steps each batch is announced and it goes 1, 2, 3.
TEST_F(RankCheckerTest, BatchesUntilTheTotalIsChecked) {
    struct Case {
        const char* name;
        // The total handed to start. The replies carry their own count, which may differ: in one
        // case 40 are expected and the engine says 0, which ends the run with nothing failed.
        std::int64_t due;
        std::vector<std::string> replies;
        std::chrono::milliseconds step;
        // In order: checked, failed, the total if the run was cancelled early, the reason, and a
        // flag set when the run ended on a batch that answered but checked nothing of what was
        // left.
        CheckResult result;
        std::vector<std::int64_t> progress;  // check.done after each reply
        std::vector<std::int64_t> landed;
        std::size_t calls;
    };
    // Failed is the larger of the keywords left and the errors reported: with 25 of 40 checked, 15
    // are left, so 3 errors give 15 and 20 errors give 20. Progress is capped at the total but the
    // result is not: two batches of 25 against 30 show 25, then 30, and end as 50. A missing
    // checked count is taken as 0.
    const Case cases[] = {
        {"25, 25, 10 of 60 within 3 s", 60, {ranks(25, 60), ranks(25, 35), ranks(10, 10)}, std::chrono::milliseconds(500),
         {60, 0, std::nullopt}, {25, 50, 60}, {1, 2}, 3},
        {"batches 3 s apart land each time", 60, {ranks(25, 60), ranks(25, 35), ranks(10, 10)},
         std::chrono::milliseconds(3000), {60, 0, std::nullopt}, {25, 50, 60}, {1, 2, 3}, 3},
        {"more checked than the total", 30, {ranks(25, 30), ranks(25, 25)}, std::chrono::milliseconds(0),
         {50, 0, std::nullopt}, {25, 30}, {1, 2}, 2},
        {"nothing due", 40, {ranks(0, 0)}, std::chrono::milliseconds(0), {0, 0, std::nullopt}, {0}, {}, 1},
        {"a batch that checks nothing", 40, {ranks(25, 40), ranks(0, 15, 3)}, std::chrono::milliseconds(0),
         {25, 15, std::nullopt, std::nullopt, true}, {25, 25}, {1}, 2},
        {"engine errors above the keywords left", 40, {ranks(25, 40), ranks(0, 15, 20)}, std::chrono::milliseconds(0),
         {25, 20, std::nullopt, std::nullopt, true}, {25, 25}, {1}, 2},
        {"checked absent", 10, {R"({"ok":true,"due":10})"}, std::chrono::milliseconds(0),
         {0, 10, std::nullopt, std::nullopt, true}, {0}, {}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fakes::FakeClock fresh;
        KeywordsTest::Rig local{[&](const Engine::Command& args) {
            fresh.advance(c.step);
            return local.engine.call()(args);
        }};
        local.engine.answerInTurn("ranks", c.replies);
        RankChecker one("123", "us", local.runner.get(), &fresh);
        Seen seen(one);
        std::vector<DataChange> marked;
        QObject::connect(&local.runner->changes(), &DataChanges::changed,
                         [&marked](const DataChange& change) { marked.push_back(change); });
        one.start(c.due);
        ASSERT_TRUE(waitUntil([&] { return !one.running(); }));
        // Each landing is marked as this app's and country's changed ranks.
        ASSERT_TRUE(waitUntil([&] { return marked.size() >= c.landed.size(); }));
        EXPECT_EQ(marked, std::vector<DataChange>(c.landed.size(), DataChange{"123", "us", DataChange::Kind::ranks}));
        EXPECT_EQ(one.result(), c.result);
        EXPECT_FALSE(one.error());
        std::vector<std::int64_t> progress;
        // Index 0 is what start itself publishes, 0 of the total, so it is left out, and the empty
        // value at the end is skipped.
        for (std::size_t i = 1; i < seen.checks.size(); ++i)
            if (seen.checks[i]) progress.push_back(seen.checks[i]->done);
        EXPECT_EQ(progress, c.progress);
        EXPECT_EQ(seen.landed, c.landed);
        EXPECT_EQ(local.engine.calls("ranks").size(), c.calls);
        EXPECT_EQ(local.engine.calls().front(), (Engine::Command{"ranks", "123", "us", "--max", "25"}));
        // The end is published as landed (when pending), then check, then result.
        ASSERT_GE(seen.order.size(), 2u);
        EXPECT_EQ(seen.order[seen.order.size() - 2], "check");
        EXPECT_EQ(seen.order.back(), "result");
    }
}

// A refused batch ends the run. With 25 of 60 checked the other 35 become failed, and the engine's
// text is both the error and the result's reason. Only the good batch counts as landed.
TEST_F(RankCheckerTest, AFailingBatchCountsTheRestAsFailed) {
    rig.engine.answerInTurn("ranks", {ranks(25, 60), R"({"ok":false,"error":"App Store search is not answering."})"});
    checker.start(60);
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(checker.error(), "App Store search is not answering.");
    EXPECT_EQ(checker.result(), (CheckResult{25, 35, std::nullopt, "App Store search is not answering."}));
    EXPECT_EQ(checker.landed(), 1);

    // The next start clears the old error and result at once.
    rig.engine.answerInTurn("ranks", {R"({"ok":false,"error":"down"})"});
    checker.start(40);
    // Read before the loop turns again, so these are the values start sets, not the outcome of the
    // new batch.
    EXPECT_FALSE(checker.error());
    EXPECT_FALSE(checker.result());
    EXPECT_EQ(checker.check(), (RankCheck{0, 40}));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(checker.error(), "down");
    EXPECT_EQ(checker.result(), (CheckResult{0, 40, std::nullopt, "down"}));
}

// The reason comes from the first batch that gives one, but reaches the result only if keywords
// are left failed. In the last case one search fails, yet 25 + 5 covers all 30, so there is no
// reason and no flag.
TEST_F(RankCheckerTest, TheFirstFailureIsTheReasonOfFailedKeywords) {
    auto refused = [](int checked, int due, int errors, const char* first) {
        return R"({"ok":true,"checked":)" + std::to_string(checked) + R"(,"due":)" + std::to_string(due) +
               R"(,"errors":)" + std::to_string(errors) + R"(,"first_error":")" + first + R"("})";
    };
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        CheckResult result;
    };
    const Case cases[] = {
        {"the first batch's message wins", {refused(25, 40, 2, "first"), refused(0, 15, 3, "second")},
         {25, 15, std::nullopt, "first", true}},
        {"a later batch's message when the first had none", {ranks(25, 40), refused(0, 15, 3, "second")},
         {25, 15, std::nullopt, "second", true}},
        {"failed searches but nothing left failed", {refused(25, 30, 1, "first"), ranks(5, 5)},
         {30, 0, std::nullopt, std::nullopt}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsTest::Rig local;
        local.engine.answerInTurn("ranks", c.replies);
        RankChecker one("123", "us", local.runner.get(), &clock);
        // The total follows from the expected result: 25 + 15 = 40 in the first two cases, 30 + 0
        // = 30 in the last.
        one.start(c.result.checked + c.result.failed);
        ASSERT_TRUE(waitUntil([&] { return !one.running(); }));
        EXPECT_EQ(one.result(), c.result);
    }
}

// start leaves the first batch to a later turn of the loop. A cancel before that turn ends the
// check on the spot, with nothing checked, nothing failed and the total of 60 kept.
TEST_F(RankCheckerTest, CancelBeforeTheFirstBatch) {
    rig.engine.answer("ranks", ranks(25, 60));
    checker.start(60);
    checker.cancel();
    EXPECT_EQ(checker.result(), (CheckResult{0, 0, 60}));
    EXPECT_FALSE(checker.check());
    EXPECT_FALSE(checker.running());
    // The batch that was about to go never leaves.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.engine.calls().empty());
    EXPECT_EQ(checker.landed(), 0);
}

// Two batches bring the count to 50 of 100 and the third is in flight at the cancel. Its reply
// decides the result: 25 more give 75 with the total 100 kept as the sign of an early stop, a
// failure leaves 50, and 50 more reach 100, so the run counts as complete.
TEST_F(RankCheckerTest, CancelMidwayCountsTheBatchInFlight) {
    // The engine stores a batch it has started whether or not anyone still
    // waits for it, so the check ends when that batch lands, counting it.
    struct Case {
        const char* name;
        std::string late;  // the third batch's reply, let go after the cancel
        CheckResult result;
        std::vector<std::int64_t> landed;
    };
    const Case cases[] = {
        {"the late batch is counted and announced", ranks(25, 50), {75, 0, 100}, {1, 2, 3}},
        {"a late failure is no error", R"({"ok":false,"error":"down"})", {50, 0, 100}, {1, 2}},
        {"a late batch that ends the check", ranks(50, 50), {100, 0, std::nullopt}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fakes::FakeClock fresh;
        KeywordsTest::Rig local{[&](const Engine::Command& args) {
            fresh.advance(std::chrono::milliseconds(3000));  // every batch is announced as it lands
            return local.engine.call()(args);
        }};
        local.engine.answerInTurn("ranks", {ranks(25, 100), ranks(25, 75), c.late});
        local.engine.hold("ranks");
        local.engine.release("ranks", 0);
        local.engine.release("ranks", 1);
        RankChecker one("123", "us", local.runner.get(), &fresh);
        Seen seen(one);
        one.start(100);
        // The third batch is asked for only after the second has been counted, so three calls mean
        // the count already stands at 50.
        ASSERT_TRUE(waitUntil([&] { return local.engine.calls().size() == 3; }));
        EXPECT_EQ(one.check(), (RankCheck{50, 100}));
        one.cancel();
        // Still waiting for the batch the engine is working on, and saying so.
        EXPECT_TRUE(one.running());
        EXPECT_FALSE(one.result());
        EXPECT_EQ(one.check(), (RankCheck{50, 100, true}));
        ASSERT_FALSE(seen.checks.empty());
        EXPECT_EQ(seen.checks.back(), (RankCheck{50, 100, true}));
        const std::size_t published = seen.checks.size();
        one.cancel();  // a second cancel changes nothing
        EXPECT_EQ(seen.checks.size(), published);
        local.engine.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return !one.running(); }));
        EXPECT_EQ(one.result(), c.result);
        EXPECT_FALSE(one.error());
        EXPECT_FALSE(one.check());
        EXPECT_EQ(seen.landed, c.landed);
        // No batch is asked for after the cancel.
        QCoreApplication::processEvents();
        EXPECT_EQ(local.engine.calls("ranks").size(), 3u);
    }
}

// The engine stores ranks as it works through a batch and says how far it
// has come; the count follows, also while a cancelled check waits for the
// batch in flight, and never steps back when the batch lands.
TEST_F(RankCheckerTest, TheCountFollowsTheBatchInFlightWhileStopping) {
    // Counted where the engine call runs and read by the test, hence atomic. It, the gate and the
    // clock come before the rig, whose destructor waits for batches that still use them.
    std::atomic<int> batches{0};
    std::promise<void> cancelled;
    std::shared_future<void> gate = cancelled.get_future().share();
    Fakes::FakeClock fresh;
    KeywordsTest::Rig local{[&](const Engine::Command& args) {
        fresh.advance(std::chrono::milliseconds(3000));
        // The third batch stops at the gate before it reaches the scripted engine, so the test
        // waits for this counter and not for recorded calls. Once the gate opens, 18 of 25 is
        // reported and the count becomes 50 + 18 = 68.
        if (args.at(0) == "ranks" && ++batches == 3) {
            const Engine::LabelledProgress& report = Engine::ProgressReport::current();
            // The time limit lets the batch go on if an assertion ends the test before the gate
            // opens; the rig's destructor would otherwise wait for it forever.
            if (gate.wait_for(std::chrono::seconds(30)) == std::future_status::ready && report)
                report("123 US", 18, 25);
        }
        return local.engine.call()(args);
    }};
    // The late batch checked 16 of its 25: two searches failed.
    local.engine.answerInTurn("ranks", {ranks(25, 100), ranks(25, 75), ranks(16, 50, 2)});
    local.engine.hold("ranks");
    local.engine.release("ranks", 0);
    local.engine.release("ranks", 1);
    RankChecker one("123", "us", local.runner.get(), &fresh);
    Seen seen(one);
    one.start(100);
    ASSERT_TRUE(waitUntil([&] { return batches == 3 && one.check() == RankCheck{50, 100}; }));
    one.cancel();
    cancelled.set_value();
    ASSERT_TRUE(waitUntil([&] { return one.check() == RankCheck{68, 100, true}; }));
    local.engine.releaseAll();
    ASSERT_TRUE(waitUntil([&] { return !one.running(); }));
    // The result takes the reply's own count, 50 + 16 = 66, not the 68 reported on the way. The
    // count on screen must still not drop to 66, which the sorted check below covers.
    EXPECT_EQ(one.result(), (CheckResult{66, 0, 100}));
    std::vector<std::int64_t> shown;
    for (const auto& check : seen.checks)
        if (check) shown.push_back(check->done);
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
}

// A total of zero or less starts nothing, a start during a run leaves its total at 60, and a
// cancel after the end keeps the result.
TEST_F(RankCheckerTest, StartsThatChangeNothing) {
    checker.start(0);
    checker.start(-5);
    EXPECT_FALSE(checker.check());
    EXPECT_FALSE(checker.running());
    EXPECT_FALSE(checker.result());

    rig.engine.answerInTurn("ranks", {ranks(25, 60), ranks(25, 35), ranks(10, 10)});
    checker.start(60);
    checker.start(30);  // a second start adds nothing
    EXPECT_EQ(checker.check(), (RankCheck{0, 60}));
    ASSERT_TRUE(waitUntil([&] { return idle(); }));
    EXPECT_EQ(checker.result(), (CheckResult{60, 0, std::nullopt}));
    checker.cancel();  // idle: nothing
    EXPECT_EQ(checker.result(), (CheckResult{60, 0, std::nullopt}));
}

// Compares addresses: the same app and country give the same checker, and a change in either gives
// another. Nothing is started, so no scripted engine is needed.
TEST(RankCheckerShared, OnePerAppAndCountry) {
    RankChecker& a = RankChecker::shared("1", "us");
    EXPECT_EQ(&a, &RankChecker::shared("1", "us"));
    EXPECT_NE(&a, &RankChecker::shared("1", "de"));
    EXPECT_NE(&a, &RankChecker::shared("2", "us"));
    EXPECT_EQ(a.app(), "1");
    EXPECT_EQ(a.cc(), "us");
    EXPECT_FALSE(a.running());
    EXPECT_EQ(a.landed(), 0);
}

}  // namespace
