/*
 * Drives a BuildingRun against a scripted engine and a model, checking which requests go out, what
 * their replies change and when the run ends. The fixture scripts a good reply for each request;
 * tests replace single replies to cause a failure, or hold one to act while it is outstanding.
 * Replies arrive through the event loop, so tests spin it until a condition holds before they
 * check. The final pause is captured in pending instead of timed, and a test calls the stored work
 * to let it pass.
 */
#include <gtest/gtest.h>

#include <QFutureWatcherBase>
#include <QSignalSpy>

#include "boards/apps/ScriptedEngine.h"
#include "onboarding/BuildingRun.h"
#include "onboarding/OnboardingModel.h"
#include "support/EventLoop.h"

namespace {

// Name and icon differ from those in the scripted "app" reply, so a refreshed pick can be told
// from an untouched one.
const OnboardingPick kPick{"1234567", "Gearline", "Utilities", "https://example.test/old.png"};

// A run over a scripted engine, with the pause before moving on held by the test.
class BuildingRunTest : public ::testing::Test {
protected:
    // The model starts in "us" while the "app" reply says "gb", which makes the switch of country
    // visible. Spinning the event loop later needs the application object created here.
    void SetUp() override {
        TestKit::coreApplication("onboarding_tests");
        model.setApp(kPick);
        model.setCc("us");
        answer("app", R"({"ok":true,"app_id":"1234567","name":"Gearline Pro","cc":"gb","icon":"https://example.test/new.png"})");
        answer("keywords", R"({"ok":true,"keywords":10})");
        answer("rivals", R"({"ok":true,"rivals":7})");
        answer("countries", R"({"ok":true,"countries":38})");
        answer("ranks", R"({"ok":true,"checked":10,"top10":6})");
        engine.answer({"list"}, R"({"ok":true,"terms":[{"term":"gear","rank":3},{"term":"tools"}]})");
        // Storing the work instead of running it keeps the run in its pause until a test calls it.
        // Delay and work are pushed together, so the same index in pauses and pending belongs to
        // one pause.
        run.setLater([this](std::chrono::milliseconds delay, QObject*, std::function<void()> work) {
            pauses.push_back(delay);
            pending.push_back(std::move(work));
        });
    }

    // A later answer for the same key takes over from the earlier one. Tests use this to make a
    // step fail and then succeed.
    void answer(const std::string& key, std::string reply) { engine.answer({"add-app", key}, std::move(reply)); }

    // The words of every request sent, in order.
    std::vector<std::string> sent() {
        std::vector<std::string> out;
        for (const auto& word : {"add-app", "list"})
            for (const auto& c : engine.calls(word)) out.push_back(c.at(0) == "list" ? "list" : c.at(1));
        return out;
    }

    // Waits until no reply is outstanding: each one's watcher goes once it delivered.
    bool quiet() {
        return TestKit::spinUntil([&] { return run.findChildren<QFutureWatcherBase*>().isEmpty(); });
    }

    // Starts and waits until the run failed or reached the pause.
    void runToPause() {
        // A failed ASSERT leaves only this helper, and the calling test carries on. The second
        // wait is needed because a failure or pause can show while a reply's watcher still exists.
        run.start();
        ASSERT_TRUE(TestKit::spinUntil([&] { return run.failed() || !pending.empty(); }));
        ASSERT_TRUE(quiet());
    }

    // The run is built from the model and the engine's runner, so both must be declared above it.
    // Members are destroyed in reverse order, so the run also goes before them.
    ScriptedEngine engine;
    OnboardingModel model;
    BuildingRun run{model, engine.runner};
    std::vector<std::chrono::milliseconds> pauses;
    std::vector<std::function<void()>> pending;
};

TEST_F(BuildingRunTest, StepsGoOneByOneThenTheListAndTheStepMovesOnAfterThePause) {
    QSignalSpy finished(&run, &BuildingRun::finished);
    runToPause();
    EXPECT_EQ(sent(), (std::vector<std::string>{"app", "keywords", "rivals", "countries", "ranks", "list"}));
    // The engine found the app in gb: every request after "app" goes there.
    const auto adds = engine.calls("add-app");
    ASSERT_EQ(adds.size(), 5u);
    // Sent before any reply has come in, so it still carries the model's own "us".
    EXPECT_EQ(adds[0], (Engine::Command{"add-app", "app", "1234567", "--cc", "us"}));
    for (std::size_t i = 1; i < adds.size(); ++i) {
        SCOPED_TRACE(adds[i].at(1));
        EXPECT_EQ(adds[i].at(2), "1234567");
        EXPECT_EQ(adds[i].at(4), "gb");
    }
    EXPECT_EQ(engine.calls("list").at(0), (Engine::Command{"list", "1234567", "gb"}));

    EXPECT_EQ(model.cc(), "gb");
    // The reply brings no genre, so "Utilities" stays from the old pick while name and icon are
    // new.
    EXPECT_EQ(model.app(), (OnboardingPick{"1234567", "Gearline Pro", "Utilities", "https://example.test/new.png"}));
    EXPECT_EQ(model.keywords(), 10);
    EXPECT_EQ(model.rivals(), 7);
    EXPECT_EQ(model.countries(), 38);
    EXPECT_EQ(model.top10(), 6);
    // "tools" came without a rank and still counts as a term.
    ASSERT_EQ(model.terms().size(), 2u);
    EXPECT_EQ(model.terms()[0].term, "gear");
    // The five steps have indexes 0 to 4, so 5 means that all of them are done.
    EXPECT_EQ(run.at(), 5);
    struct Case {
        std::string key, detail;
    } cases[] = {{"app", "Utilities"},      {"keywords", "10 words"},    {"rivals", "7 apps"},
                 {"countries", "38"},       {"ranks", "6 in top 10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(run.detail(c.key), QString::fromStdString(c.detail));
    }

    // Nothing moves on before the pause has passed, and then once.
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(700)}));
    EXPECT_EQ(finished.size(), 0);
    // The run still counts as running during the pause, although its requests have been answered.
    EXPECT_TRUE(run.running());
    pending.at(0)();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_FALSE(run.running());
    EXPECT_FALSE(run.failed());
}

TEST_F(BuildingRunTest, TheAppReplyRefreshesThePickOnlyWithWhatItBrings) {
    const std::optional<std::string> oldIcon = kPick.icon;
    // The first row's reply has a usable icon but no name, and the old icon stays: without a name,
    // neither is taken. The last row shows that the country is taken over even when the pick has
    // no genre.
    struct Case {
        const char* name;
        std::string reply;
        std::optional<std::string> genre;
        OnboardingPick after;
        std::string cc, detail;
    } cases[] = {
        {"no name keeps the pick", R"({"ok":true,"cc":"us","icon":"https://example.test/new.png"})", "Utilities",
         {"1234567", "Gearline", "Utilities", oldIcon}, "us", "Utilities"},
        {"a bad icon keeps the old one", R"({"ok":true,"name":"Gear","icon":"not a url"})", "Utilities",
         {"1234567", "Gear", "Utilities", oldIcon}, "us", "Utilities"},
        {"no icon keeps the old one", R"({"ok":true,"name":"Gear"})", "Utilities",
         {"1234567", "Gear", "Utilities", oldIcon}, "us", "Utilities"},
        {"no genre reads Found", R"({"ok":true,"name":"Gear","cc":"jp"})", std::nullopt,
         {"1234567", "Gear", std::nullopt, oldIcon}, "jp", "Found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingModel fresh;
        OnboardingPick pick = kPick;
        pick.genre = c.genre;
        fresh.setApp(pick);
        fresh.setCc("us");
        answer("app", c.reply);
        BuildingRun one(fresh, engine.runner);
        // Drops the work, so this run stays in its pause and never finishes. Reaching step 5 is
        // enough for these checks.
        one.setLater([](std::chrono::milliseconds, QObject*, std::function<void()>) {});
        one.start();
        ASSERT_TRUE(TestKit::spinUntil([&] { return one.at() == 5 || one.failed(); }));
        EXPECT_EQ(fresh.app(), c.after);
        EXPECT_EQ(fresh.cc(), c.cc);
        EXPECT_EQ(one.detail("app"), QString::fromStdString(c.detail));
        // Lets outstanding replies arrive before the run and its model are destroyed at the end of
        // the iteration.
        ASSERT_TRUE(TestKit::spinUntil([&] { return one.findChildren<QFutureWatcherBase*>().isEmpty(); }));
    }
}

TEST_F(BuildingRunTest, AFailureStopsAtItsStepAndTryAgainResumesThere) {
    answer("rivals", R"({"ok":false,"error":"database is locked"})");
    runToPause();
    EXPECT_EQ(sent(), (std::vector<std::string>{"app", "keywords", "rivals"}));
    // Index 2 is "rivals", after "app" at 0 and "keywords" at 1. The position stays on the failed
    // step, which is where the next start resumes.
    EXPECT_EQ(run.at(), 2);
    // The run keeps two texts: this one worded for the user, and the engine's own error in
    // rawFailure.
    EXPECT_EQ(run.failed(), QString("The keyword database is busy. Try again in a moment."));
    EXPECT_EQ(run.rawFailure(), "database is locked");
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.detail("keywords"), QString("10 words"));
    EXPECT_FALSE(run.detail("rivals"));
    EXPECT_EQ(model.keywords(), 10);

    answer("rivals", R"({"ok":true,"rivals":4})");
    run.start();
    // Starting clears the failure at once, before the repeated request is answered.
    EXPECT_FALSE(run.failed());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !pending.empty(); }));
    // Only "rivals" appears twice; the two steps that had succeeded are not sent again.
    EXPECT_EQ(sent(), (std::vector<std::string>{"app", "keywords", "rivals", "rivals", "countries", "ranks", "list"}));
    EXPECT_EQ(model.rivals(), 4);
    EXPECT_FALSE(run.rawFailure());
}

TEST_F(BuildingRunTest, ADroppedRunsAnswersChangeNothing) {
    // Cancelling keeps the finished "app" step, so the position stays at 1. Changing or removing
    // the pick makes that result stale and puts the run back at 0.
    struct Case {
        const char* name;
        std::function<void(BuildingRun&, OnboardingModel&)> drop;
        int at;  // a new pick starts over
    } cases[] = {
        {"cancelled", [](BuildingRun& r, OnboardingModel&) { r.cancel(); }, 1},
        {"another app picked",
         [](BuildingRun&, OnboardingModel& m) { m.setApp(OnboardingPick{"7654321", "Other", std::nullopt, std::nullopt}); },
         0},
        {"the pick taken away", [](BuildingRun&, OnboardingModel& m) { m.setApp(std::nullopt); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingModel fresh;
        fresh.setApp(kPick);
        fresh.setCc("us");
        BuildingRun one(fresh, engine.runner);
        int moved = 0;
        QObject::connect(&one, &BuildingRun::finished, [&] { ++moved; });
        engine.hold({"add-app", "keywords"});
        // The engine is shared by the rows and its calls add up, so each row counts from here.
        const std::size_t before = engine.calls("add-app").size();
        one.start();
        // Once the engine is holding, "app" has been answered and "keywords" is outstanding, so
        // the drop falls between a request and its reply.
        ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));
        c.drop(one, fresh);
        EXPECT_FALSE(one.running());
        engine.release();
        ASSERT_TRUE(TestKit::spinUntil([&] { return one.findChildren<QFutureWatcherBase*>().isEmpty(); }));
        // The held "keywords" reply arrived and was dropped: no count, no next request.
        EXPECT_EQ(engine.calls("add-app").size(), before + 2);
        EXPECT_EQ(fresh.keywords(), 0);
        EXPECT_EQ(one.at(), c.at);
        EXPECT_EQ(one.detail("app").has_value(), c.at == 1);
        EXPECT_FALSE(one.failed());
        EXPECT_EQ(moved, 0);
    }
}

TEST_F(BuildingRunTest, AFailedListStillMovesOnWithNoTerms) {
    engine.answer({"list"}, R"({"ok":false,"error":"no such table"})");
    // Terms from before show that a failed list empties them instead of leaving old ones in place.
    model.setTerms({TrackedTerm{"left over"}});
    QSignalSpy finished(&run, &BuildingRun::finished);
    runToPause();
    EXPECT_TRUE(model.terms().empty());
    EXPECT_FALSE(run.failed());
    EXPECT_EQ(pauses, (std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(700)}));
    pending.at(0)();
    EXPECT_EQ(finished.size(), 1);
}

TEST_F(BuildingRunTest, CancelledDuringThePauseItNeverMovesOn) {
    QSignalSpy finished(&run, &BuildingRun::finished);
    runToPause();
    run.cancel();
    // Cancelling does not take the stored work back, so the work itself has to do nothing when it
    // is called after a cancel.
    pending.at(0)();
    EXPECT_EQ(finished.size(), 0);
}

TEST_F(BuildingRunTest, OneRunAtATime) {
    // With the first reply held, the extra starts surely fall within a running run. A second run
    // would show as another "app" in the requests.
    engine.hold({"add-app", "app"});
    run.start();
    ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));
    run.start();
    run.start();
    engine.release();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !pending.empty(); }));
    ASSERT_TRUE(quiet());
    EXPECT_EQ(sent(), (std::vector<std::string>{"app", "keywords", "rivals", "countries", "ranks", "list"}));
}

TEST_F(BuildingRunTest, WithoutAPickNothingIsSent) {
    model.setApp(std::nullopt);
    run.start();
    EXPECT_FALSE(run.running());
    EXPECT_EQ(run.at(), 0);
    // Gives anything queued on the event loop a chance to run before checking that no request went
    // out.
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent().empty());
}

TEST_F(BuildingRunTest, TheStillLookSendsNothing) {
    model.setApp(OnboardingPick{"1", "Stillwater", "Health & Fitness", std::nullopt});
    run.showStill();
    EXPECT_EQ(run.at(), 5);
    EXPECT_FALSE(run.running());
    // The genre comes from the model's pick. The 10 rivals differ from the scripted 7, so the
    // counts cannot have come from the engine's replies.
    struct Case {
        std::string key, detail;
    } cases[] = {{"app", "Health & Fitness"}, {"keywords", "10 words"}, {"rivals", "10 apps"},
                 {"countries", "38"},         {"ranks", "6 in top 10"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(run.detail(c.key), QString::fromStdString(c.detail));
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(sent().empty());
}

TEST_F(BuildingRunTest, AnotherPickAfterAFailureStartsFromTheFirstStep) {
    answer("rivals", R"({"ok":false,"error":"database is locked"})");
    runToPause();
    ASSERT_EQ(run.at(), 2);
    model.setApp(OnboardingPick{"7654321", "Other", std::nullopt, std::nullopt});
    // The new pick alone resets position and failure, before start is called again.
    EXPECT_EQ(run.at(), 0);
    EXPECT_FALSE(run.failed());
    answer("rivals", R"({"ok":true,"rivals":3})");
    run.start();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !pending.empty(); }));
    const auto adds = engine.calls("add-app");
    // Three requests came from the failed run and five from the new one, so index 3 is the new
    // run's first.
    ASSERT_EQ(adds.size(), 8u);
    // The country is "gb" because the first run's "app" reply changed the model, and setting
    // another pick leaves the country alone.
    EXPECT_EQ(adds[3], (Engine::Command{"add-app", "app", "7654321", "--cc", "gb"}));
}

}  // namespace
