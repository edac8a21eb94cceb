/*
 * Builds the onboarding plan step on a model and checks what it shows: the ranked list, the title
 * and subline, the count tiles, the button's callback and a rendered picture. Tests change the
 * model after the step exists and read the outcome from the step itself. The goal that picks the
 * subline does not come from the model calls here: it is saved through UserSettings before the
 * step is built.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "onboarding/Terms.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/PlanStep.h"
#include "settings/UserSettings.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/UiContext.h"

namespace {

using Line = PlanStep::Line;

class PlanStepTest : public ::testing::Test {
protected:
    // Widgets need a Qt application object, so ensure() comes before a test can build one. Terms
    // are left for each test to set.
    void SetUp() override {
        KitTestApp::ensure();
        model.setApp(OnboardingPick{"1234567", "Gearline", std::nullopt, std::nullopt});
    }

    OnboardingPrefs prefs;
    OnboardingModel model;
};

TEST_F(PlanStepTest, TheListShowsTheBestRankFirstThenTheRest) {
    // The first case gives five terms and expects four lines: ranks 2, 5 and 9 in rising order,
    // then A, with B dropped. Without ranks, a line of text comes first and three terms follow.
    // Rank 3 still leads, rank 4 does not.
    struct Case {
        const char* name;
        std::vector<TrackedTerm> terms;
        std::vector<Line> lines;
    } cases[] = {
        {"ranked and unranked",
         {rankedTerm("five", 5), rankedTerm("two", 2), rankedTerm("nine", 9), rankedTerm("A"), rankedTerm("B")},
         {{"#2", "two", "you lead"}, {"#5", "five", "room to climb"}, {"#9", "nine", "room to climb"},
          {"–", "A", "not ranked yet"}}},
        {"none ranked",
         {rankedTerm("a"), rankedTerm("b"), rankedTerm("c"), rankedTerm("d"), rankedTerm("e")},
         {{"", "Ranks show up after the first check", ""}, {"–", "a", "not ranked yet"},
          {"–", "b", "not ranked yet"}, {"–", "c", "not ranked yet"}}},
        {"ranks 3 and 4", {rankedTerm("four", 4), rankedTerm("three", 3)}, {{"#3", "three", "you lead"}, {"#4", "four", "room to climb"}}},
        {"nothing", {}, {{"", "Ranks show up after the first check", ""}}},
    };
    // One step serves all the cases, so setTerms() has to replace the lines of the case before;
    // the last case, with no terms, would expose leftovers.
    PlanStep step(model, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model.setTerms(c.terms);
        EXPECT_EQ(step.lines(), c.lines);
    }
}

TEST_F(PlanStepTest, TitleSublineAndCountsFollowTheModelAndTheGoal) {
    // An unknown goal such as "speed" gets the same subline as no goal, and without a picked app
    // "Your app" takes the place of the name.
    struct Case {
        const char* goal;  // null: none saved
        bool pick;
        QString title, subtitle;
    } cases[] = {
        {"rank", true, "Gearline's plan is ready", "Words where Gearline can climb"},
        {"rival", true, "Gearline's plan is ready", "Where rivals beat Gearline"},
        {"ideas", false, "Your app's plan is ready", "Keywords Your app is missing"},
        {nullptr, true, "Gearline's plan is ready", "Words that can bring Gearline more downloads"},
        {"speed", false, "Your app's plan is ready", "Words that can bring Your app more downloads"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.goal ? c.goal : "(none)");
        // An empty text removes the key, so the null case also clears the goal saved just before
        // it.
        UserSettings::setText("onboarding.goal", c.goal ? c.goal : "");
        OnboardingModel m;
        if (c.pick) m.setApp(OnboardingPick{"1", "Gearline", std::nullopt, std::nullopt});
        m.setKeywords(12);
        m.setRivals(4);
        m.setTop10(3);
        PlanStep step(m, {});
        EXPECT_EQ(step.title()->titleLabel()->text(), c.title);
        ASSERT_NE(step.title()->subtitleLabel(), nullptr);
        EXPECT_EQ(step.title()->subtitleLabel()->text(), c.subtitle);
        std::vector<int> counts;
        for (auto* tile : step.tiles()) counts.push_back(tile->value());
        EXPECT_EQ(counts, (std::vector<int>{12, 4, 3}));
        // The second tile must go from 4 to 9 in the step already built, so counts read once at
        // construction would fail.
        m.setRivals(9);
        EXPECT_EQ(step.tiles()[1]->value(), 9);
    }
}

TEST_F(PlanStepTest, OpenMyPlanHandsBack) {
    int opened = 0;
    PlanStep step(model, [&] { ++opened; });
    step.resize(680, 720);
    step.show();
    QTest::mouseClick(step.openButton(), Qt::LeftButton, {}, step.openButton()->capsule().center().toPoint());
    EXPECT_EQ(opened, 1);
}

TEST_F(PlanStepTest, RankColourPerAppearance) {
    EXPECT_EQ(PlanStep::rankColor(false), QColor(0x09, 0x6F, 0xF0));
    EXPECT_EQ(PlanStep::rankColor(true), QColor(0x6A, 0xD0, 0xFC));
}

// The sample plan, light and dark; OSTRALYN_ONBOARDING_PNG names a folder that keeps them.
TEST_F(PlanStepTest, Pictures) {
    TestKit::TempDir temp;
    const char* keep = std::getenv("OSTRALYN_ONBOARDING_PNG");
    UserSettings::setText("onboarding.goal", "rank");
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const std::string tone = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(tone);
        // Declared before the canvas and so destroyed after it: the step, a child of the canvas,
        // works on this model until then.
        auto sample = OnboardingModel::sample();
        OnboardingCanvas canvas;
        UiContext::set(&canvas, {true, 1400, appearance, true});
        canvas.resize(680, 720);
        auto* layout = new QVBoxLayout(&canvas);
        auto* step = new PlanStep(*sample, {}, &canvas);
        layout->addWidget(step);
        canvas.show();
        ASSERT_EQ(step->lines().size(), 4u);
        const QImage image = canvas.grab().toImage();
        const auto path = temp.path() / ("plan-" + tone + ".png");
        ASSERT_TRUE(image.save(QString::fromStdString(path.string())));
        if (keep) image.save(QString::fromStdString((std::filesystem::path(keep) / path.filename()).string()));
    }
}

}  // namespace
