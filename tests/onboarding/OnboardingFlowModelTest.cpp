/*
 * Checks where an onboarding flow starts, how it moves, what it stores and how it ends. Without a
 * start step the flow resumes from the stored settings and writes step, pick and ads back as it
 * moves; with a start step it leaves those three keys alone. Ending either kind stores the country
 * and the id of a pick if there is one, then calls the finish callback once. Tests that use
 * settings create an OnboardingPrefs first and count on finding no keys from an earlier test or
 * row.
 */
#include <gtest/gtest.h>

#include "onboarding/OnboardingFlowModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "settings/UserSettings.h"

namespace {

using Step = OnboardingStep;

const OnboardingPick kPick{"777", "Tidewise", "Weather", std::nullopt};

// An empty pick is passed on as it is and gives a model without an app. The default country "de"
// is what a later test expects to find stored.
std::unique_ptr<OnboardingModel> modelWith(std::optional<OnboardingPick> pick, bool ads = false, std::string cc = "de") {
    auto model = std::make_unique<OnboardingModel>();
    model->setApp(pick);
    model->setAds(ads);
    model->setCc(cc);
    return model;
}

// Empty when nothing is stored under the key, which is how the tests see that a key was cleared or
// never written.
std::optional<std::string> pref(const char* key) { return UserSettings::text(key); }

TEST(OnboardingFlowModelTest, AStoredStepResumesByTheTable) {
    struct Case {
        std::optional<std::string> stored;
        bool pick;
        Step expected;
    };
    // Text that is not wholly a number from 0 to 7 falls back to welcome, as "3x" and "8" do. From
    // 3 on a step needs a pick, and without one the flow resumes at the app step. A stored 6 goes
    // back to building, step 5, even with a pick.
    const Case cases[] = {
        {std::nullopt, false, Step::welcome}, {std::nullopt, true, Step::welcome},
        {"0", true, Step::welcome},           {"-1", true, Step::welcome},
        {"8", true, Step::welcome},           {"99", false, Step::welcome},
        {"two", true, Step::welcome},         {"3x", true, Step::welcome},
        {"1", false, Step::goal},             {"1", true, Step::goal},
        {"2", false, Step::affirm},           {"2", true, Step::affirm},
        {"3", false, Step::app},              {"3", true, Step::app},
        {"4", false, Step::app},              {"4", true, Step::ads},
        {"5", false, Step::app},              {"5", true, Step::building},
        {"6", false, Step::app},              {"6", true, Step::building},
        {"7", false, Step::app},              {"7", true, Step::connect},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.value_or("absent") + (c.pick ? " with a pick" : " without a pick"));
        // Created anew for each row, because a row without a pick must not see the one stored by
        // the row before.
        OnboardingPrefs prefs;
        if (c.stored) UserSettings::setText("onboarding.step", *c.stored);
        if (c.pick) UserSettings::setText("onboarding.pick", OnboardingModel::pickJson(kPick));
        EXPECT_EQ(OnboardingFlowModel::resumeStep(*OnboardingModel::restored()), c.expected);
        // A flow without a start restores the model itself and resumes the same way.
        OnboardingFlowModel flow(std::nullopt, nullptr, {});
        EXPECT_EQ(flow.step(), c.expected);
        EXPECT_TRUE(flow.persist());
        EXPECT_EQ(flow.model().app().has_value(), c.pick);
    }
}

TEST(OnboardingFlowModelTest, AStoredPickThatNoLongerReadsResumesAtTheAppStep) {
    OnboardingPrefs prefs;
    UserSettings::setText("onboarding.step", "6");
    // An id alone is not enough to read a pick back. The flow then has none, and the stored 6
    // leads to the app step as in the table above.
    UserSettings::setText("onboarding.pick", R"({"id":"1"})");
    OnboardingFlowModel flow(std::nullopt, nullptr, {});
    EXPECT_EQ(flow.step(), Step::app);
}

TEST(OnboardingFlowModelTest, AdvanceWalksTheStepsAndEndsAfterThePlanOrTheConnectStep) {
    struct Case {
        const char* name;
        Step from;
        bool ads;
        // Empty means that the connection state is not known yet; after the plan this leads to the
        // same step as being signed out.
        std::optional<bool> connected;
        std::optional<Step> to;  // none: the run ended
    };
    // After the plan, the connect step follows only when ads is on and the connection is not known
    // to be there. With ads off the run ends whatever the connection. The connect step ends the
    // run in both of its rows.
    const Case cases[] = {
        {"welcome", Step::welcome, false, std::nullopt, Step::goal},
        {"goal", Step::goal, false, std::nullopt, Step::affirm},
        {"affirm", Step::affirm, false, std::nullopt, Step::app},
        {"app", Step::app, true, std::nullopt, Step::ads},
        {"ads", Step::ads, true, std::nullopt, Step::building},
        {"building", Step::building, true, true, Step::plan},
        {"plan, popularity, connected", Step::plan, true, true, std::nullopt},
        {"plan, popularity, signed out", Step::plan, true, false, Step::connect},
        {"plan, popularity, not known yet", Step::plan, true, std::nullopt, Step::connect},
        {"plan, no popularity, connected", Step::plan, false, true, std::nullopt},
        {"plan, no popularity, signed out", Step::plan, false, false, std::nullopt},
        {"plan, no popularity, not known", Step::plan, false, std::nullopt, std::nullopt},
        {"connect, signed out", Step::connect, true, false, std::nullopt},
        {"connect, connected", Step::connect, true, true, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingPrefs prefs;
        int finished = 0, changes = 0;
        OnboardingFlowModel flow(c.from, modelWith(kPick, c.ads), [&] { ++finished; },
                                 [&] { return c.connected; });
        // Counted separately from finished, because ending the run must not report a step change:
        // the flow stays on the step it ended from.
        QObject::connect(&flow, &OnboardingFlowModel::stepChanged, [&] { ++changes; });
        flow.advance();
        if (c.to) {
            EXPECT_EQ(flow.step(), *c.to);
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(finished, 0);
            EXPECT_FALSE(flow.finished());
        } else {
            EXPECT_EQ(flow.step(), c.from);
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(finished, 1);
            EXPECT_TRUE(flow.finished());
        }
    }
}

TEST(OnboardingFlowModelTest, APersistingFlowStoresEachStepWithTheModelAndDoneClearsThem) {
    OnboardingPrefs prefs;
    int finished = 0;
    // No start step makes the flow persist, and with nothing stored it begins at welcome even
    // though a model is given.
    OnboardingFlowModel flow(std::nullopt, modelWith(std::nullopt), [&] { ++finished; });
    ASSERT_EQ(flow.step(), Step::welcome);
    flow.advance();
    EXPECT_EQ(pref("onboarding.step"), "1");
    EXPECT_EQ(pref("onboarding.ads"), "no");
    // A missing pick is stored as no key at all, while ads is written as "no".
    EXPECT_FALSE(pref("onboarding.pick"));
    flow.model().setApp(kPick);
    flow.model().setAds(true);
    // Moving stores the model as it is at that moment, so the pick and ads set just above go in
    // together with step 4.
    flow.go(Step::ads);
    EXPECT_EQ(pref("onboarding.step"), "4");
    EXPECT_EQ(pref("onboarding.ads"), "yes");
    EXPECT_EQ(pref("onboarding.pick"), OnboardingModel::pickJson(kPick));

    flow.done();
    for (const char* gone : {"onboarding.step", "onboarding.pick", "onboarding.ads"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(pref(gone));
    }
    // Country and app id outlive the run, unlike the three progress keys. Only the id of the pick
    // is kept, not its whole JSON.
    EXPECT_EQ(pref("onboarding.cc"), "de");
    EXPECT_EQ(pref("onboarding.app"), "777");
    EXPECT_EQ(finished, 1);
    // The run is over: nothing moves it or ends it again.
    flow.done();
    flow.advance();
    flow.go(Step::goal);
    EXPECT_EQ(finished, 1);
    // Still absent after the late go to the goal step, which would have stored "1" had the flow
    // been open.
    EXPECT_FALSE(pref("onboarding.step"));
}

TEST(OnboardingFlowModelTest, DoneHandsOverCountryAndPickWhetherOrNotItPersists) {
    struct Case {
        const char* name;
        bool persist;
        bool pick;
    };
    const Case cases[] = {
        {"persisting, picked", true, true},
        {"persisting, nothing picked", true, false},
        {"started at a step, picked", false, true},
        {"started at a step, nothing picked", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingPrefs prefs;
        // What an earlier run left; a flow started at a step leaves it alone.
        UserSettings::setText("onboarding.app", "555");
        UserSettings::setText("onboarding.step", "5");
        // This pick has its own id, "9". The flow is given a model, so neither "9" nor this pick's
        // name may turn up in the result.
        UserSettings::setText("onboarding.pick", OnboardingModel::pickJson({"9", "Old", std::nullopt, std::nullopt}));
        UserSettings::setText("onboarding.ads", "yes");
        std::vector<std::string> order;
        std::optional<Step> start;
        // Having a start step is what turns persistence off.
        if (!c.persist) start = Step::plan;
        // The callback reads the settings when it runs, so the recorded text proves that country
        // and app were written before it was called. A picked row gives "finish cc=jp app=777".
        OnboardingFlowModel flow(start, modelWith(c.pick ? std::optional(kPick) : std::nullopt, false, "jp"), [&] {
            order.push_back("finish cc=" + pref("onboarding.cc").value_or("-") + " app=" +
                            pref("onboarding.app").value_or("-"));
        });
        flow.done();
        // Without a pick the id from the earlier run stays: done does not clear it.
        const std::string app = c.pick ? "777" : "555";
        EXPECT_EQ(order, std::vector<std::string>{"finish cc=jp app=" + app});
        // A persisting flow removes the three progress keys when it ends. One started at a step
        // leaves the earlier run's values, so that run can still be resumed.
        EXPECT_EQ(pref("onboarding.step").has_value(), !c.persist);
        EXPECT_EQ(pref("onboarding.pick").has_value(), !c.persist);
        EXPECT_EQ(pref("onboarding.ads").has_value(), !c.persist);
    }
}

TEST(OnboardingFlowModelTest, AFlowStartedAtAStepNeverStoresItsSteps) {
    OnboardingPrefs prefs;
    OnboardingFlowModel flow(Step::goal, nullptr, {});
    EXPECT_FALSE(flow.persist());
    EXPECT_FALSE(flow.model().app());  // a fresh model, not the stored one
    flow.model().setApp(kPick);
    // Uses both advance and go, since either one stores the step in a persisting flow.
    flow.advance();
    flow.go(Step::building);
    flow.go(Step::app);
    EXPECT_EQ(flow.step(), Step::app);
    for (const char* key : {"onboarding.step", "onboarding.pick", "onboarding.ads"}) {
        SCOPED_TRACE(key);
        EXPECT_FALSE(pref(key));
    }
}

TEST(OnboardingFlowModelTest, AStartedFlowKeepsAGivenModelAndIgnoresTheStoredOne) {
    OnboardingPrefs prefs;
    UserSettings::setText("onboarding.pick", OnboardingModel::pickJson(kPick));
    // With a start step and no model the flow makes an empty one, although a readable pick is
    // stored.
    OnboardingFlowModel fresh(Step::ads, nullptr, {});
    EXPECT_FALSE(fresh.model().app());
    OnboardingFlowModel given(Step::plan, OnboardingModel::sample(), {});
    // Must stop the test here when there is no pick, because the next line reads through the
    // optional.
    ASSERT_TRUE(given.model().app());
    EXPECT_EQ(given.model().app()->name, "Stillwater");
}

TEST(OnboardingFlowModelTest, BackFromBuildingStoresTheAppStep) {
    OnboardingPrefs prefs;
    UserSettings::setText("onboarding.step", "5");
    UserSettings::setText("onboarding.pick", OnboardingModel::pickJson(kPick));
    OnboardingFlowModel flow(std::nullopt, nullptr, {});
    ASSERT_EQ(flow.step(), Step::building);
    // Going backwards is allowed and is stored like any other move: 5 becomes 3. The pick stays,
    // so it is still there at the app step.
    flow.go(Step::app);
    EXPECT_EQ(flow.step(), Step::app);
    EXPECT_EQ(pref("onboarding.step"), "3");
    EXPECT_EQ(pref("onboarding.pick"), OnboardingModel::pickJson(kPick));
}

TEST(OnboardingFlowModelTest, StepsAreNamedExactly) {
    for (Step step : OnboardingFlowModel::allSteps) {
        SCOPED_TRACE(OnboardingFlowModel::name(step));
        EXPECT_EQ(OnboardingFlowModel::named(OnboardingFlowModel::name(step)), step);
    }
    // The number is what gets stored as the step, so changing it would make stored progress resume
    // somewhere else.
    EXPECT_EQ(OnboardingFlowModel::rawValue(Step::connect), 7);
    // Names must match in case and spacing, and a step's number does not count as its name.
    for (const char* other : {"Plan", "plan ", "", "done", "0"}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(OnboardingFlowModel::named(other));
    }
}

}  // namespace
