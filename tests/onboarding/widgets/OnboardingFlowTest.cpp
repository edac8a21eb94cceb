/*
 * Drives a whole OnboardingFlow in a shown window and checks which screen each action leads to and
 * what ends up in the stored settings. A test seeds UserSettings or a model, calls open() to build
 * the flow, clicks buttons on the screen that screen<T>() returns, and waits with settled() where
 * the change may animate. The fixture's fake console and scripted engine are handed to the flow,
 * so a test can connect the session or read the engine's calls, while the finished counter records
 * how often the flow reported its end.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>

#include "boards/apps/ScriptedEngine.h"
#include "onboarding/OnboardingPrefs.h"
#include "onboarding/widgets/FakeOnboardingConsole.h"
#include "onboarding/widgets/AdsStep.h"
#include "onboarding/widgets/AffirmStep.h"
#include "onboarding/widgets/BuildingStep.h"
#include "onboarding/widgets/ConnectStep.h"
#include "onboarding/widgets/GoalStep.h"
#include "onboarding/widgets/OnboardingFlow.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/WelcomeStep.h"
#include "settings/UserSettings.h"
#include "support/EventLoop.h"
#include "ui/KitTestApp.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/UiContext.h"

namespace {

using Step = OnboardingStep;

using FakeConsole = FakeOnboardingConsole;

class OnboardingFlowTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }

    // A window around the flow with the given motion, shown.
    OnboardingFlow& open(std::optional<Step> start, std::unique_ptr<OnboardingModel> model, bool reduced = true,
                         bool snapshot = false) {
        // Replacing the window deletes the one before together with the flow it owns, so a loop
        // may call open() again, but a reference returned by an earlier call is dead from here on.
        window = std::make_unique<QWidget>();
        UiContext context;
        context.reduceMotion = reduced;
        context.snapshot = snapshot;
        // Set before the flow is made, so the flow and its first screen find the motion settings
        // while they are being constructed.
        UiContext::set(window.get(), context);
        window->resize(1000, 680);
        auto* flow = new OnboardingFlow(start, std::move(model), [this] { ++finished; }, window.get(), {}, &console,
                                       &engine.runner);
        // The window has no layout, so the flow has to be given its size by hand.
        flow->resize(window->size());
        window->show();
        return *flow;
    }
    template <class T>
    static T* screen(OnboardingFlow& flow) {
        // Null when another kind of screen is showing, which lets a test use the result itself as
        // the check for the current screen.
        return dynamic_cast<T*>(flow.screen());
    }
    static bool settled(OnboardingFlow& flow) {
        return TestKit::spinUntil([&] { return !flow.transitioning(); }, std::chrono::seconds(10));
    }

    OnboardingPrefs prefs;
    ScriptedEngine engine;
    FakeConsole console;
    // Declared after the engine and the console, so it is destroyed before them: the flow inside
    // holds pointers to both.
    std::unique_ptr<QWidget> window;
    int finished = 0;
};

TEST_F(OnboardingFlowTest, AFirstRunOpensOnTheWelcomeWithoutAStepBar) {
    OnboardingFlow& flow = open(std::nullopt, nullptr);
    EXPECT_EQ(flow.step(), Step::welcome);
    ASSERT_TRUE(screen<WelcomeStep>(flow));
    EXPECT_FALSE(flow.stepBar()->isVisible());
    EXPECT_TRUE(flow.flow().persist());
}

// Skipping clears the stored progress but keeps the app id and records the system's country. The
// pick is never seeded here, so its check shows that skipping doesn't write one.
TEST_F(OnboardingFlowTest, SkippingOnTheWelcomeEndsTheRunAtOnce) {
    UserSettings::setText("onboarding.step", "0");
    UserSettings::setText("onboarding.ads", "yes");
    UserSettings::setText("onboarding.app", "555");
    OnboardingFlow& flow = open(std::nullopt, nullptr);
    ASSERT_TRUE(screen<WelcomeStep>(flow));
    screen<WelcomeStep>(flow)->skipButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(UserSettings::text("onboarding.cc"), OnboardingModel::countryOf(QLocale::system()));
    EXPECT_EQ(UserSettings::text("onboarding.app"), "555");
    for (const char* gone : {"onboarding.step", "onboarding.pick", "onboarding.ads"}) {
        SCOPED_TRACE(gone);
        EXPECT_FALSE(UserSettings::text(gone));
    }
    // The run is over: the welcome's other button does nothing more.
    screen<WelcomeStep>(flow)->startButton()->click();
    EXPECT_EQ(finished, 1);
    EXPECT_FALSE(UserSettings::text("onboarding.step"));
}

TEST_F(OnboardingFlowTest, TheButtonsWalkFromWelcomeThroughGoalAndFactToTheAppStep) {
    for (bool reduced : {true, false}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "moving");
        // The first pass ends with step 3 stored, and a flow opened without a start step resumes
        // from the stored one, so the step is reset before each pass.
        UserSettings::setText("onboarding.step", "");
        OnboardingFlow& flow = open(std::nullopt, nullptr, reduced);
        // With motion the welcome holds its buttons back for a while, so wait until they are there
        // before clicking.
        ASSERT_TRUE(TestKit::spinUntil([&] { return screen<WelcomeStep>(flow)->shown(); }, std::chrono::seconds(10)));
        screen<WelcomeStep>(flow)->startButton()->click();
        ASSERT_TRUE(settled(flow));
        ASSERT_TRUE(screen<GoalStep>(flow));
        EXPECT_TRUE(flow.stepBar()->isVisible());
        EXPECT_EQ(flow.stepBar()->at(), 1);
        EXPECT_EQ(flow.stepBar()->count(), 7);
        EXPECT_EQ(UserSettings::text("onboarding.step"), "1");

        screen<GoalStep>(flow)->card(GoalStep::Goal::rank)->click();
        // The goal step pauses before it moves on. Waiting for settled() alone could succeed
        // before the change has even begun, so wait for the step first.
        ASSERT_TRUE(TestKit::spinUntil([&] { return flow.step() == Step::affirm; }, std::chrono::seconds(10)));
        ASSERT_TRUE(settled(flow));
        ASSERT_TRUE(screen<AffirmStep>(flow));
        EXPECT_EQ(flow.stepBar()->at(), 2);
        EXPECT_EQ(UserSettings::text("onboarding.goal"), "rank");

        screen<AffirmStep>(flow)->continueButton()->click();
        ASSERT_TRUE(settled(flow));
        EXPECT_EQ(flow.step(), Step::app);
        EXPECT_EQ(UserSettings::text("onboarding.step"), "3");
        // Only the arriving screen is left once the change has settled.
        QCoreApplication::processEvents();
        // processEvents() doesn't deliver deferred deletes when no event loop is running, so they
        // are sent explicitly. Otherwise a departed screen waiting in deleteLater() would still be
        // counted below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(flow.screen()->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).size(), 1);
        EXPECT_EQ(flow.screen()->pos(), QPoint(0, 0));
        EXPECT_EQ(finished, 0);
    }
}

TEST_F(OnboardingFlowTest, AStepChangeMovesInFromTheTrailingEdgeUnlessMotionIsReduced) {
    struct Case {
        const char* name;
        bool reduced, snapshot;
        bool transition, moves;
    };
    const Case cases[] = {
        {"moving", false, false, true, true},
        {"reduced motion: a plain fade", true, false, true, false},
        {"picture: at once", false, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingFlow& flow = open(Step::affirm, nullptr, c.reduced, c.snapshot);
        QWidget* before = flow.screen();
        screen<AffirmStep>(flow)->continueButton()->click();
        // screen() already names the arriving screen while the transition is still running.
        EXPECT_NE(flow.screen(), before);
        EXPECT_EQ(flow.transitioning(), c.transition);
        // Read before the event loop runs again, so a moving screen is still at its starting
        // offset to the right, while a fading one is at x 0 from the start.
        EXPECT_EQ(flow.screen()->x() > 0, c.moves);
        ASSERT_TRUE(settled(flow));
        EXPECT_EQ(flow.screen()->pos(), QPoint(0, 0));
    }
}

TEST_F(OnboardingFlowTest, ThePlanLeadsToTheConnectStepOnlyForPopularityWithoutASession) {
    struct Case {
        const char* name;
        bool ads;
        std::optional<bool> connected;
        bool connectShown;
    };
    // An unknown session counts as not connected: of the rows with popularity, only a definite
    // true ends the run straight from the plan.
    const Case cases[] = {
        {"popularity, unknown session", true, std::nullopt, true},
        {"popularity, signed out", true, false, true},
        {"popularity, connected", true, true, false},
        {"no popularity", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        finished = 0;
        auto model = OnboardingModel::sample();
        model->setAds(c.ads);
        console.value = c.connected;
        OnboardingFlow& flow = open(Step::plan, std::move(model));
        // Advances the flow's logic directly instead of through a button on the plan screen.
        flow.flow().advance();
        EXPECT_EQ(screen<ConnectStep>(flow) != nullptr, c.connectShown);
        EXPECT_EQ(finished, c.connectShown ? 0 : 1);
        // Without the connect step the run has already finished, so there is nothing more to
        // click.
        if (!c.connectShown) continue;
        EXPECT_EQ(flow.stepBar()->at(), 7);
        // The connect step's button reaches the window's sign-in.
        screen<ConnectStep>(flow)->connectButton()->click();
        EXPECT_EQ(console.opened, 1);
        // The console is shared by all rows, so its count starts again for the next one.
        console.opened = 0;
        // Emits changed(). Motion is reduced here, so the connect step moves on inside this call,
        // and as the last step it ends the run, which stores the sample's app id.
        console.set(true);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(UserSettings::text("onboarding.app"), "1500000001");
    }
}

TEST_F(OnboardingFlowTest, TheAdsStepRecordsTheAnswerInTheFlowsModel) {
    // Step 4 with a stored pick resumes the run on the ads step, with no need to walk there.
    UserSettings::setText("onboarding.step", "4");
    UserSettings::setText("onboarding.pick", R"({"id":"42","name":"Harbor"})");
    OnboardingFlow& flow = open(std::nullopt, nullptr);
    ASSERT_TRUE(screen<AdsStep>(flow));
    screen<AdsStep>(flow)->addButton()->click();
    EXPECT_TRUE(flow.flow().model().ads());
    EXPECT_EQ(flow.step(), Step::building);
    EXPECT_EQ(UserSettings::text("onboarding.step"), "5");
    EXPECT_EQ(UserSettings::text("onboarding.ads"), "yes");
    // The building step runs on the runner the flow was given.
    ASSERT_TRUE(screen<BuildingStep>(flow));
    // The building step may reach the runner only once the event loop turns, so the call is waited
    // for.
    EXPECT_TRUE(TestKit::spinUntil([&] { return !engine.calls("add-app").empty(); }));
}

}  // namespace
