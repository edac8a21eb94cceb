/*
 * Builds single onboarding steps without the flow around them and checks what their buttons do,
 * what they store and when they call the continuation they were given. surroundings() supplies a
 * parent whose UiContext selects live, reduced or picture mode, which decides whether a step
 * animates and pauses or acts at once. Continuations are counters, so a missing call and a
 * repeated one both show. In live mode a test must let the event loop run, with spinUntil(),
 * before it can expect the delayed call.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QKeySequence>
#include <QTest>

#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "onboarding/widgets/FakeOnboardingConsole.h"
#include "onboarding/widgets/AdsStep.h"
#include "onboarding/widgets/AffirmStep.h"
#include "onboarding/widgets/ConnectStep.h"
#include "onboarding/widgets/GoalStep.h"
#include "onboarding/widgets/WelcomeStep.h"
#include "settings/UserSettings.h"
#include "support/EventLoop.h"
#include "ui/KitTestApp.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/UiContext.h"

namespace {

using FakeConsole = FakeOnboardingConsole;

// Live leaves both context flags off; each of the others turns on exactly one, so their effects
// can be told apart.
enum class Mode { live, reduced, snapshot };

// A parent that gives the step its surroundings before the step is made.
std::unique_ptr<QWidget> surroundings(Mode mode) {
    // A step made with this holder as its parent is deleted along with it.
    auto holder = std::make_unique<QWidget>();
    UiContext context;
    context.reduceMotion = mode == Mode::reduced;
    context.snapshot = mode == Mode::snapshot;
    UiContext::set(holder.get(), context);
    holder->resize(1000, 680);
    return holder;
}

class OnboardingStepsTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }
    OnboardingPrefs prefs;
};

TEST_F(OnboardingStepsTest, TheWelcomeRevealsItsButtonsLaterOnlyWhenItMayAnimate) {
    struct Case {
        const char* name;
        Mode mode;
        bool shownAtOnce;
        bool link;
    };
    // A picture leaves out the import link even though an import action is passed in every row.
    const Case cases[] = {
        {"live", Mode::live, false, true},
        {"reduced motion", Mode::reduced, true, true},
        {"picture", Mode::snapshot, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = surroundings(c.mode);
        int next = 0, skip = 0;
        auto* step = new WelcomeStep([&] { ++next; }, [&] { ++skip; }, holder.get(), [] {});
        step->resize(holder->size());
        holder->show();
        EXPECT_EQ(step->shown(), c.shownAtOnce);
        // Nothing has run the event loop yet, so in live mode the reveal is still exactly at 0.
        EXPECT_EQ(step->revealed(), c.shownAtOnce ? 1.0 : 0.0);
        EXPECT_EQ(step->importLink() != nullptr, c.link);
        if (!c.shownAtOnce) {
            // Hidden for now; a second later title and buttons fade in.
            ASSERT_TRUE(TestKit::spinUntil([&] { return step->revealed() == 1.0; }, std::chrono::seconds(10)));
            EXPECT_TRUE(step->shown());
        }
        ASSERT_TRUE(step->skipButton());
        EXPECT_EQ(step->skipButton()->text(), "Skip setup");
        EXPECT_EQ(step->skipButton()->toolTip(), "Go straight to the studio and add an app there");
        // The two buttons have separate callbacks: each click may raise only its own count.
        step->startButton()->click();
        EXPECT_EQ(next, 1);
        EXPECT_EQ(skip, 0);
        step->skipButton()->click();
        EXPECT_EQ(skip, 1);
        EXPECT_EQ(next, 1);
    }
}

TEST_F(OnboardingStepsTest, TheWelcomesImportLinkOpensTheImporter) {
    auto holder = surroundings(Mode::reduced);
    int opened = 0;
    auto* step = new WelcomeStep({}, {}, holder.get(), [&] { ++opened; });
    ASSERT_TRUE(step->importLink());
    EXPECT_EQ(step->importLink()->text(), "Import from Astro");
    step->importLink()->click();
    // Waited for rather than checked right after the click, so the link is free to run its action
    // from the event loop.
    ASSERT_TRUE(TestKit::spinUntil([&] { return opened == 1; }, std::chrono::seconds(10)));
}

TEST_F(OnboardingStepsTest, AGoalComesOnlyFromExactlyOneOfTheFourRawValues) {
    struct Case {
        const char* text;
        std::optional<GoalStep::Goal> goal;
    };
    // Only the exact raw value counts: different case, surrounding white space, a shortened word
    // or the card's title gives no goal.
    const Case cases[] = {
        {"downloads", GoalStep::Goal::downloads}, {"rank", GoalStep::Goal::rank},
        {"rival", GoalStep::Goal::rival},         {"ideas", GoalStep::Goal::ideas},
        {"Rank", std::nullopt},                   {" rank", std::nullopt},
        {"ideas\n", std::nullopt},                {"", std::nullopt},
        {"download", std::nullopt},               {"More downloads", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GoalStep::goalFrom(c.text), c.goal);
        UserSettings::setText("onboarding.goal", c.text);
        // The stored text goes through the same strict reading, so an unknown value in the
        // settings reads as no goal.
        EXPECT_EQ(GoalStep::stored(), c.goal);
    }
    // Round trip: a goal added to allGoals also needs a raw value that goalFrom() reads back.
    for (GoalStep::Goal goal : GoalStep::allGoals) EXPECT_EQ(GoalStep::goalFrom(GoalStep::rawValue(goal)), goal);
}

TEST_F(OnboardingStepsTest, TheFirstGoalClickedIsStoredAndAdvancesOnce) {
    for (Mode mode : {Mode::live, Mode::snapshot}) {
        SCOPED_TRACE(mode == Mode::live ? "live" : "picture");
        // A value other than the two clicked below, so the write can be seen.
        UserSettings::setText("onboarding.goal", "ideas");
        auto holder = surroundings(mode);
        int next = 0;
        std::optional<std::string> storedAtNext;
        auto* step = new GoalStep([&] {
            ++next;
            // Keeps what was stored at the moment of the call, which proves that the goal is
            // written before the step moves on.
            storedAtNext = UserSettings::text("onboarding.goal");
        }, holder.get());
        holder->show();
        // A stored goal does not preselect a card.
        EXPECT_FALSE(step->picked());
        for (GoalStep::Goal goal : GoalStep::allGoals) EXPECT_FALSE(step->card(goal)->on());

        step->card(GoalStep::Goal::rival)->click();
        // The second click must be ignored in both modes. Live, it falls into the pause before
        // moving on; in a picture, the continuation has already run inside the first click.
        step->card(GoalStep::Goal::rank)->click();
        // Stored at once, before the pause.
        EXPECT_EQ(UserSettings::text("onboarding.goal"), "rival");
        EXPECT_EQ(step->picked(), GoalStep::Goal::rival);
        EXPECT_TRUE(step->card(GoalStep::Goal::rival)->on());
        EXPECT_FALSE(step->card(GoalStep::Goal::rank)->on());
        if (mode == Mode::live) {
            EXPECT_EQ(next, 0);
            ASSERT_TRUE(TestKit::spinUntil([&] { return next > 0; }, std::chrono::seconds(10)));
        }
        EXPECT_EQ(next, 1);
        EXPECT_EQ(storedAtNext, "rival");
        // Nothing more is due.
        QCoreApplication::processEvents();
        // Gives a second, late call the chance to show itself.
        EXPECT_EQ(next, 1);
    }
}

TEST_F(OnboardingStepsTest, GoalCardsGrowWhenPickedOrHoveredUnlessMotionIsReduced) {
    // In a picture the scale reaches its end value at once, so 1.03 can be compared without
    // waiting for an animation.
    for (Mode mode : {Mode::snapshot, Mode::reduced}) {
        auto holder = surroundings(mode);
        // The continuation is empty, and in a picture it falls due during the click. The step has
        // to check it first, as calling an empty std::function throws.
        auto* step = new GoalStep({}, holder.get());
        GoalCard* card = step->card(GoalStep::Goal::ideas);
        card->click();
        EXPECT_TRUE(card->on());
        EXPECT_EQ(card->scale(), mode == Mode::reduced ? 1.0 : 1.03);
    }
}

TEST_F(OnboardingStepsTest, TheFactStepContinues) {
    int next = 0;
    AffirmStep step([&] { ++next; });
    ASSERT_TRUE(step.continueButton());
    EXPECT_EQ(step.continueButton()->text(), "Continue");
    step.continueButton()->click();
    EXPECT_EQ(next, 1);
}

TEST_F(OnboardingStepsTest, TheAdsStepKeepsItsFirstAnswer) {
    struct Case {
        const char* name;
        bool addFirst;
        bool ads;
    };
    const Case cases[] = {{"add, then skip", true, true}, {"skip, then add", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingModel model;
        // Start from the opposite of the expected answer, so the check can't pass merely because
        // the step left the model alone.
        model.setAds(!c.ads);
        int next = 0;
        bool adsAtNext = !c.ads;
        AdsStep step(model, [&] {
            ++next;
            adsAtNext = model.ads();
        });
        // picked() is an optional: this means no answer yet, which is different from having
        // answered no.
        EXPECT_FALSE(step.picked());
        EXPECT_EQ(step.addButton()->text(), "Add popularity");
        EXPECT_EQ(step.skipButton()->text(), "Skip, I'll do it later");
        // The cast gives both arms of the conditional a common pointer type.
        QAbstractButton* first = c.addFirst ? static_cast<QAbstractButton*>(step.addButton()) : step.skipButton();
        QAbstractButton* second = c.addFirst ? step.skipButton() : static_cast<QAbstractButton*>(step.addButton());
        first->click();
        second->click();
        EXPECT_EQ(model.ads(), c.ads);
        EXPECT_EQ(adsAtNext, c.ads);  // set before moving on
        EXPECT_EQ(step.picked(), c.ads);
        EXPECT_EQ(next, 1);
    }
}

TEST_F(OnboardingStepsTest, TheConnectStepOpensTheSignInAndSkips) {
    struct Case {
        std::optional<bool> connected;
        const char* title;
    };
    const Case cases[] = {{std::nullopt, "Connect Apple Ads"}, {false, "Connect Apple Ads"}, {true, "Connected"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Declared before the step, which keeps a reference to it, and so destroyed after it.
        FakeConsole console;
        console.value = c.connected;
        int next = 0;
        ConnectStep step([&] { ++next; }, console);
        EXPECT_EQ(step.connectButton()->text(), c.title);
        // Both titles open the sign-in window, as often as clicked.
        step.connectButton()->click();
        step.connectButton()->click();
        EXPECT_EQ(console.opened, 2);
        // Asking for the sign-in window doesn't move on by itself, and neither does a session that
        // was connected from the start.
        EXPECT_EQ(next, 0);
        step.skipButton()->click();
        EXPECT_EQ(next, 1);
    }
}

TEST_F(OnboardingStepsTest, TheConnectStepMovesOnOnceTheSessionConnects) {
    struct Case {
        const char* name;
        Mode mode;
        std::optional<bool> initial;
        std::vector<std::optional<bool>> changes;
        bool advances;
    };
    // Only a change to connected moves the step on. Starting connected and hearing true again is
    // no change. In the last row the first true advances, the false after it doesn't take that
    // back, and the second true doesn't advance again, so next ends at 1.
    const Case cases[] = {
        {"unknown, then connected", Mode::live, std::nullopt, {true}, true},
        {"signed out, then connected", Mode::snapshot, false, {true}, true},
        {"signed out, unknown, connected", Mode::reduced, false, {std::nullopt, true}, true},
        {"connected from the start", Mode::snapshot, true, {true, true}, false},
        {"falls to signed out or unknown", Mode::snapshot, std::nullopt, {false, std::nullopt, false}, false},
        {"connected twice over", Mode::snapshot, false, {true, false, true}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto holder = surroundings(c.mode);
        FakeConsole console;
        console.value = c.initial;
        int next = 0;
        auto* step = new ConnectStep([&] { ++next; }, console, holder.get());
        // Each set() emits changed() synchronously, so the step handles the values one by one and
        // in order.
        for (const auto& value : c.changes) console.set(value);
        // Comparing the optional with true makes an unknown session read like a signed-out one.
        EXPECT_EQ(step->connectButton()->text(), console.value == true ? "Connected" : "Connect Apple Ads");
        // Only live mode pauses first; with reduced motion or in a picture the continuation has
        // already run inside set().
        if (c.advances && c.mode == Mode::live) {
            EXPECT_EQ(next, 0);  // 0.8 s later
            ASSERT_TRUE(TestKit::spinUntil([&] { return next > 0; }, std::chrono::seconds(10)));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(next, c.advances ? 1 : 0);
        // advancing() stays true after the move, and this is what marks a step that has already
        // used its one advance.
        EXPECT_EQ(step->advancing(), c.advances);
    }
}

}  // namespace

// Keys go to the focused control: Return or Space on a link or a card
// presses that one, never the screen's call to action, so skipping by key
// is not turned into a yes.
TEST_F(OnboardingStepsTest, ReturnAndSpacePressTheFocusedChoiceNotTheCallToAction) {
    // An ASSERT returns only from this lambda, which therefore must return void; the test itself
    // carries on with the checks that follow.
    auto focusAndPress = [](QWidget* holder, QWidget* target, Qt::Key key) {
        holder->show();
        holder->activateWindow();
        // A widget has keyboard focus only while its window is active, so the focus can't be set
        // reliably before this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(holder));
        target->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(target->hasFocus());
        QTest::keyClick(target, key);
    };
    // Return is the main key and Enter the one on the keypad. Qt reports them as different keys,
    // so both are tried.
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Space}) {
        SCOPED_TRACE(QKeySequence(key).toString().toStdString());
        {
            // Reduced motion shows the welcome's buttons at once; live, they would still be hidden
            // and couldn't take the focus.
            auto holder = surroundings(Mode::reduced);
            int next = 0, skip = 0;
            auto* step = new WelcomeStep([&] { ++next; }, [&] { ++skip; }, holder.get(), [] {});
            step->resize(holder->size());
            focusAndPress(holder.get(), step->skipButton(), key);
            EXPECT_EQ(skip, 1) << "Skip setup";
            EXPECT_EQ(next, 0) << "Get started";
        }
        {
            auto holder = surroundings(Mode::reduced);
            OnboardingModel model;
            int next = 0;
            auto* step = new AdsStep(model, [&] { ++next; }, holder.get());
            step->resize(holder->size());
            focusAndPress(holder.get(), step->skipButton(), key);
            // Compared with false on purpose: EXPECT_FALSE would also accept a step that had not
            // been answered at all.
            EXPECT_EQ(step->picked(), false);
            EXPECT_FALSE(model.ads());
            EXPECT_EQ(next, 1);
        }
        {
            auto holder = surroundings(Mode::reduced);
            // Another goal is stored first, so reading rival afterwards proves that the key press
            // wrote it.
            UserSettings::setText("onboarding.goal", "ideas");
            auto* step = new GoalStep({}, holder.get());
            step->resize(holder->size());
            focusAndPress(holder.get(), step->card(GoalStep::Goal::rival), key);
            EXPECT_EQ(step->picked(), GoalStep::Goal::rival);
            EXPECT_EQ(UserSettings::text("onboarding.goal"), "rival");
        }
    }
}
