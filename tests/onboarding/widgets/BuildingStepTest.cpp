/*
 * Runs the building step against a scripted engine and checks its five rows, progress bar, failure
 * box and the calls that move the flow on or back. The run sends app, keywords, rivals, countries
 * and ranks in that order and stops at the first failure. The fixture answers all five with
 * success, and a test replaces the reply it cares about before it shows the step, since showing
 * starts the run. Replies arrive through the event loop, so tests spin until a state is reached.
 * The pause before moving on is caught in a list and ended by hand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QApplication>
#include <QClipboard>
#include <QFutureWatcherBase>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "boards/apps/AppleBackoff.h"
#include "boards/apps/ScriptedEngine.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/widgets/BuildingStep.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "store/AppStore.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/UiContext.h"

namespace {

using State = BuildingRow::State;

class BuildingStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        // The run needs a pick; without one the step stays at its first row and sends nothing.
        model.setApp(OnboardingPick{"1234567", "Gearline", "Utilities", std::nullopt});
        model.setCc("us");
        answer("app", R"({"ok":true,"name":"Gearline","cc":"us"})");
        answer("keywords", R"({"ok":true,"keywords":10})");
        answer("rivals", R"({"ok":true,"rivals":7})");
        answer("countries", R"({"ok":true,"countries":38})");
        answer("ranks", R"({"ok":true,"top10":6})");
        engine.answer({"list"}, R"({"ok":true,"terms":[]})");
    }

    // A later answer for the same key takes over from the earlier one, so a test can replace a
    // success from SetUp or mend a failure halfway through.
    void answer(const std::string& key, std::string reply) { engine.answer({"add-app", key}, std::move(reply)); }

    // A step that moves nothing and holds its pause for the test.
    std::unique_ptr<BuildingStep> step(UiContext context = {false, 1400, Appearance::light, true}) {
        // Made without a parent, so the test owns the step and can destroy it in the middle of a
        // run.
        auto made = std::make_unique<BuildingStep>(model, [this] { ++nexts; }, [this] { ++backs; }, nullptr,
                                                   &engine.runner);
        UiContext::set(made.get(), context);
        made->resize(640, 680);
        // Keeps the delayed work instead of starting a timer. The flow moves on only when a test
        // calls the stored function, so no test waits for real time.
        made->run().setLater([this](std::chrono::milliseconds, QObject*, std::function<void()> work) {
            pending.push_back(std::move(work));
        });
        return made;
    }

    std::vector<State> states(BuildingStep& s) {
        std::vector<State> out;
        for (int i = 0; i < 5; ++i) out.push_back(s.row(i)->state());
        return out;
    }

    std::vector<std::string> steps() {
        std::vector<std::string> out;
        // Each recorded call begins with "add-app"; the entry after it is the step's key.
        for (const auto& c : engine.calls("add-app")) out.push_back(c.at(1));
        return out;
    }

    // Work in progress shows as future watchers under the run, so none left means that every reply
    // has been handled. It returns false if that does not happen in time.
    bool quiet(BuildingStep& s) {
        return TestKit::spinUntil([&] { return s.run().findChildren<QFutureWatcherBase*>().isEmpty(); });
    }

    ScriptedEngine engine;
    OnboardingModel model;
    int nexts = 0, backs = 0;
    std::vector<std::function<void()>> pending;
};

TEST_F(BuildingStepTest, AFailureAtRivalsStopsThereAndTryAgainResumesThere) {
    answer("rivals", R"({"ok":false,"error":"database is locked"})");
    auto s = step();
    s->show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return s->run().failed().has_value(); }));
    // The run stops at the failed row, and the two after it never become active.
    EXPECT_EQ(states(*s), (std::vector<State>{State::done, State::done, State::failed, State::pending, State::pending}));
    struct Case {
        int row;
        const char* name;
        const char* text;
    } cases[] = {{0, "Gearline", "Utilities"}, {1, "Keywords", "10 words"}, {2, "Rivals", ""}, {3, "Countries", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(s->row(c.row)->name(), QString(c.name));
        EXPECT_EQ(s->row(c.row)->text(), QString(c.text));
    }
    // Two of five steps are done, so the bar fills two fifths of its full 400, which is 160.
    EXPECT_DOUBLE_EQ(s->progress()->fill(), 160);
    ASSERT_TRUE(s->failureBox()->isVisible());
    EXPECT_EQ(s->failureText()->text(), "The keyword database is busy. Try again in a moment.");

    // Puts known text on the clipboard first, so a copy button that did nothing would be noticed.
    QGuiApplication::clipboard()->setText("something else");
    QTest::mouseClick(s->copyErrorButton(), Qt::LeftButton);
    // The copy gives the engine's own error, while the box shows a friendlier sentence for it.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "database is locked");

    // The mended reply must be in place before the click, which sends rivals again at once.
    answer("rivals", R"({"ok":true,"rivals":7})");
    QTest::mouseClick(s->tryAgainButton(), Qt::LeftButton);
    EXPECT_FALSE(s->failureBox()->isVisible());
    // Stored work means the last step has finished and the pause before moving on has begun.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !pending.empty(); }));
    // Rivals appears twice but app and keywords once, which shows that the run resumed instead of
    // starting over.
    EXPECT_EQ(steps(), (std::vector<std::string>{"app", "keywords", "rivals", "rivals", "countries", "ranks"}));
    EXPECT_EQ(states(*s), std::vector<State>(5, State::done));
    EXPECT_DOUBLE_EQ(s->progress()->fill(), 400);
    EXPECT_EQ(s->row(3)->text(), "38");
    EXPECT_EQ(s->row(4)->text(), "6 in top 10");
    EXPECT_EQ(nexts, 0);
    // Ends the pause by hand; until this call the flow has not moved on.
    pending.at(0)();
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(backs, 0);
}

TEST_F(BuildingStepTest, ALongFailureScrollsOnItsTintWithTheKitsThinBar) {
    std::string longError = "The store answered with something unexpected.";
    // Repeats a sentence twelve times to make the text taller than its box. It holds no quotes or
    // backslashes, so it can be joined into the JSON reply without escaping.
    for (int n = 0; n < 12; ++n) longError += " Line " + std::to_string(n) + " of the answer says more about it.";
    answer("rivals", R"({"ok":false,"error":")" + longError + R"("})");
    auto s = step();
    s->show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return s->failureBox()->isVisible(); }));
    QCoreApplication::processEvents();  // the area shows its bar after a queued look at its range
    auto* scroll = s->failureBox()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_EQ(StockScrollBars::in(*s), "");
    // The text lies on the box's tint, not on a fill of its own.
    const QImage picture = s->grab().toImage();
    const QPoint margin = s->failureText()->mapTo(s.get(), QPoint(4, 4));
    const QPoint beside = s->failureText()->mapTo(s.get(), QPoint(-6, 4));
    ASSERT_FALSE(scroll->geometry().contains(scroll->parentWidget()->mapFrom(s.get(), beside)));
    EXPECT_NE(picture.pixelColor(margin * picture.devicePixelRatio()),
              picture.pixelColor(beside * picture.devicePixelRatio()));
}

TEST_F(BuildingStepTest, PickAnotherAppGoesBack) {
    answer("app", R"({"ok":false,"error":"app not found"})");
    auto s = step();
    s->show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return s->failureBox()->isVisible(); }));
    EXPECT_EQ(s->row(0)->state(), State::failed);
    // The very first step failed, so no fifth of the bar is filled.
    EXPECT_DOUBLE_EQ(s->progress()->fill(), 0);
    QTest::mouseClick(s->pickAnotherButton(), Qt::LeftButton);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(nexts, 0);
}

TEST_F(BuildingStepTest, WithoutAPickTheFirstRowWaitsAndNothingIsSent) {
    model.setApp(std::nullopt);
    auto s = step();
    s->show();
    // Gives a run that had started by mistake the chance to send something before the calls are
    // counted.
    QApplication::processEvents();
    EXPECT_EQ(states(*s), (std::vector<State>{State::active, State::pending, State::pending, State::pending, State::pending}));
    EXPECT_EQ(s->row(0)->name(), "Your app");
    EXPECT_EQ(s->row(0)->text(), "Name, icon, countries it sells in");
    EXPECT_TRUE(engine.calls("add-app").empty());
}

TEST_F(BuildingStepTest, AStepThatGoesAwayDropsItsRun) {
    struct Case {
        const char* name;
        bool destroy;
    } cases[] = {{"hidden", false}, {"destroyed", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share the fixture's model, so the count is cleared for each of them.
        model.setKeywords(0);
        // App is answered and keywords is held, so the step goes away with its second call in
        // flight.
        engine.hold({"add-app", "keywords"});
        auto s = step();
        s->show();
        ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));
        const std::size_t sent = engine.calls("add-app").size();
        // After the reset the pointer is null, which is why the checks on the step below are
        // conditional.
        if (c.destroy) s.reset();
        else s->hide();
        engine.release();
        if (s) {
            ASSERT_TRUE(quiet(*s));
        }
        // A destroyed step's reply has nowhere to go; let it arrive all the same.
        ASSERT_TRUE(TestKit::spinUntil([&] { return !engine.holding(); }));
        QApplication::processEvents();
        // The released reply must not start the next step, so the number of calls stays where it
        // was before the step went away.
        EXPECT_EQ(engine.calls("add-app").size(), sent);
        EXPECT_EQ(model.keywords(), 0);
        EXPECT_EQ(nexts, 0);
        if (s) {
            // Asks about visibility relative to the step, since plain isVisible() is false for
            // anything inside a hidden widget.
            EXPECT_FALSE(s->failureBox()->isVisibleTo(s.get()));
            // The late reply is not written into the row either, so it still reads as active.
            EXPECT_EQ(s->row(1)->state(), State::active);
        }
    }
}

TEST_F(BuildingStepTest, TheRateLimitLineFollowsTheWaitCounter) {
    // Nothing is sent until show(), so this failure waits for the second half of the test.
    answer("app", R"({"ok":false,"error":"database is locked"})");
    auto s = step();
    // One counter shared by the whole process. The changes made here add up to zero, so the next
    // test starts without a wait.
    auto& backoff = AppleBackoff::shared();
    // The change reaches the counter through the event loop, so this spins until the expected
    // value is there. A failed assertion inside leaves only the lambda, not the test.
    auto settle = [&](std::int64_t change, std::int64_t waits) {
        Engine::onBackoff(change);
        ASSERT_TRUE(TestKit::spinUntil([&] { return backoff.waits() == waits; }));
    };
    // Waits are counted, not switched: after two increases, one decrease leaves 1 and the line
    // stays; the next leaves 0 and it goes.
    struct Case {
        std::int64_t change, waits;
        bool shown;
    } cases[] = {{+1, 1, true}, {+1, 2, true}, {-1, 1, true}, {-1, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waits);
        settle(c.change, c.waits);
        // The step has not been shown yet, so the line is judged relative to its parent.
        EXPECT_EQ(s->rateLimitLine()->isVisibleTo(s.get()), c.shown);
    }
    // A shown failure hides it.
    s->show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return s->failureBox()->isVisible(); }));
    settle(+1, 1);
    EXPECT_FALSE(s->rateLimitLine()->isVisible());
    settle(-1, 0);
}

TEST_F(BuildingStepTest, DrawnForAPictureItIsDoneAndSendsNothing) {
    auto sample = OnboardingModel::sample();
    // Built on the sample model and not through step(), because the row texts below come from the
    // sample's own numbers.
    BuildingStep s(*sample, [this] { ++nexts; }, {}, nullptr, &engine.runner);
    UiContext::set(&s, {true, 1400, Appearance::light, false});
    s.show();
    QApplication::processEvents();
    EXPECT_EQ(states(s), std::vector<State>(5, State::done));
    std::vector<QString> texts;
    for (int i = 0; i < 5; ++i) texts.push_back(s.row(i)->text());
    EXPECT_EQ(texts, (std::vector<QString>{"Health & Fitness", "10 words", "10 apps", "38", "6 in top 10"}));
    EXPECT_DOUBLE_EQ(s.progress()->fill(), 400);
    EXPECT_TRUE(engine.calls("add-app").empty());
    EXPECT_EQ(nexts, 0);
}

TEST_F(BuildingStepTest, TheBarEasesToEachFinishedStepUnlessNothingMayMove) {
    struct Case {
        const char* name;
        UiContext context;
        bool eases;
    } cases[] = {
        {"moving", {false, 1400, Appearance::light, false}, true},
        {"reduced motion", {false, 1400, Appearance::light, true}, false},
        {"picture", {true, 1400, Appearance::light, false}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BuildingProgress bar;
        UiContext::set(&bar, c.context);
        bar.show();
        bar.setAt(2);
        // Straight after setAt() an easing bar is still short of two fifths of 400, while the
        // others already stand at 160. All of them end there.
        EXPECT_EQ(bar.fill() < 160, c.eases);
        ASSERT_TRUE(TestKit::spinUntil([&] { return bar.fill() == 160; }));
    }
}

// The running and failed looks, light and dark, on the onboarding backdrop.
// OSTRALYN_ONBOARDING_PNG names a folder that keeps them.
TEST_F(BuildingStepTest, Pictures) {
    TestKit::TempDir temp;
    // Each picture is saved to the temporary folder in any case; a folder named here receives a
    // second copy.
    const char* keep = std::getenv("OSTRALYN_ONBOARDING_PNG");
    answer("app", R"({"ok":true,"name":"Stillwater","cc":"us"})");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string tone = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(tone);
        auto sample = OnboardingModel::sample();
        for (const std::string look : {"running", "failed"}) {
            SCOPED_TRACE(look);
            // The canvas owns the layout and the step, so both go at the end of each round.
            OnboardingCanvas canvas;
            UiContext::set(&canvas, {false, 1400, appearance, true});
            canvas.resize(680, 720);
            auto* layout = new QVBoxLayout(&canvas);
            BuildingStep* s = nullptr;
            if (look == "running") {
                // Holding countries freezes the run with three rows done and the fourth in
                // progress. The failed look stops at the same row, which keeps the two pictures
                // comparable.
                engine.hold({"add-app", "countries"});
                s = new BuildingStep(*sample, {}, {}, &canvas, &engine.runner);
            } else {
                answer("countries", R"({"ok":false,"error":"database is locked"})");
                s = new BuildingStep(*sample, {}, {}, &canvas, &engine.runner);
            }
            layout->addWidget(s);
            canvas.show();
            ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding() || s->run().failed(); }));
            // Raises the shared wait counter so that the rate-limit line is part of the running
            // picture.
            if (look == "running") Engine::onBackoff(+1);
            ASSERT_TRUE(TestKit::spinUntil([&] { return look != "running" || s->rateLimitLine()->isVisible(); }));
            const QImage image = canvas.grab().toImage();
            EXPECT_FALSE(image.isNull());
            const auto path = temp.path() / (look + "-" + tone + ".png");
            ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
            if (keep) image.save(QString::fromStdString((std::filesystem::path(keep) / path.filename()).string()));
            if (look == "running") {
                // Brings the shared counter back to zero before the held call is let go, so the
                // next look starts without the line.
                Engine::onBackoff(-1);
                ASSERT_TRUE(TestKit::spinUntil([&] { return AppleBackoff::shared().waits() == 0; }));
                engine.release();
            }
            // Hiding drops the run, so the released reply does not carry it on to the later steps.
            canvas.hide();
            // The failed look replaced this reply; without the reset, the next appearance would
            // start with a failing countries step.
            answer("countries", R"({"ok":true,"countries":38})");
            // Waits for the run's remaining work while the canvas still exists, since the step is
            // destroyed with it.
            ASSERT_TRUE(quiet(*s));
        }
    }
}

}  // namespace
