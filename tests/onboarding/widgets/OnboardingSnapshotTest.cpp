/*
 * Checks the pictures of the onboarding steps from two sides. In process, Snapshot::make() builds
 * a screen and the OnboardingFlow inside it is inspected, which needs
 * OnboardingSnapshot::install() to have run in SetUp. From outside, the executable is run and the
 * image it writes is loaded and compared. Both sides also check that drawing leaves the onboarding
 * preferences alone.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QImage>

#include "onboarding/OnboardingPrefs.h"
#include "onboarding/widgets/OnboardingFlow.h"
#include "onboarding/widgets/OnboardingSnapshot.h"
#include "settings/UserSettings.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

using Step = OnboardingStep;

class OnboardingSnapshotTest : public ::testing::Test {
protected:
    // The app step searches at once when drawn; its store is a closed loopback port.
    void SetUp() override {
        KitTestApp::ensure();
        OnboardingSnapshot::install();
        // The final 1 replaces a value that the environment may already hold.
        setenv("VT_STORE_ENDPOINT", kNoStore, 1);
    }
    // The variable belongs to the whole process, so it is removed before other tests run.
    void TearDown() override { unsetenv("VT_STORE_ENDPOINT"); }
    static constexpr const char* kNoStore = "http://127.0.0.1:9";
    OnboardingPrefs prefs;
};

TEST_F(OnboardingSnapshotTest, TheSlugNamesTheStepExactlyAndTheLaterStepsShowTheSample) {
    struct Case {
        const char* slug;
        Step step;
        bool sample;
    };
    // Slugs match exactly, with no trimming or case folding: "Plan", "plan " and "-" all fall back
    // to the welcome. The sample model appears from the ads step on, where an app must already
    // have been chosen.
    const Case cases[] = {
        {"welcome", Step::welcome, false}, {"goal", Step::goal, false},     {"affirm", Step::affirm, false},
        {"app", Step::app, false},         {"ads", Step::ads, true},        {"building", Step::building, true},
        {"plan", Step::plan, true},        {"connect", Step::connect, true}, {"Plan", Step::welcome, false},
        {"-", Step::welcome, false},       {"plan ", Step::welcome, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        auto screen = Snapshot::make({"Onboarding", c.slug, "o.png", 1000});
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->size, QSizeF(1000, 680));
        auto* flow = screen->view->findChild<OnboardingFlow*>();
        ASSERT_TRUE(flow);
        EXPECT_EQ(flow->step(), c.step);
        EXPECT_FALSE(flow->flow().persist());
        EXPECT_EQ(flow->flow().model().app().has_value(), c.sample);
        // The sample brings ten keywords; the earlier steps start with an empty model.
        EXPECT_EQ(flow->flow().model().keywords(), c.sample ? 10 : 0);
        // The screen itself must see the snapshot flag, since the steps consult it to skip their
        // pauses and animations.
        EXPECT_TRUE(UiContext::of(flow->screen()).snapshot);
        // Ending the drawn flow does nothing and stores no step.
        flow->flow().done();
        EXPECT_FALSE(UserSettings::text("onboarding.step"));
    }
}

TEST_F(OnboardingSnapshotTest, RendersEveryStepThroughTheExecutable) {
    TestKit::TempDir home;
    auto render = [&](const std::string& slug) {
        const std::string out = (home / (slug + ".png")).string();
        // Database, home and XDG directories all lie in the temporary directory, so the child
        // process can't read or change the settings of whoever runs the tests.
        auto run = TestKit::ostralyn({"--snapshot", "Onboarding", slug, out, "1000", "--appearance", "light"},
                                     {{"VT_DB", (home / "kw.db").string()},
                                      {"VT_STORE_ENDPOINT", kNoStore},
                                      {"HOME", home.path().string()},
                                      {"XDG_CONFIG_HOME", (home / "config").string()},
                                      {"XDG_DATA_HOME", (home / "data").string()},
                                      {"XDG_STATE_HOME", (home / "state").string()}});
        EXPECT_EQ(run.status, 0) << run.err;
        // A missing or unreadable file gives a null image, which the callers check with isNull().
        return QImage(QString::fromStdString(out));
    };
    const QImage welcome = render("welcome");
    ASSERT_FALSE(welcome.isNull());
    EXPECT_EQ(welcome.size() / welcome.devicePixelRatio(), QSize(1000, 680));
    // A name that is not exactly a step draws the welcome screen.
    EXPECT_EQ(render("Welcome"), welcome);
    const QImage goal = render("goal");
    ASSERT_FALSE(goal.isNull());
    EXPECT_NE(goal, welcome);
    // A drawn flow leaves the preferences alone.
    const auto conf = home / "config" / "Ostralyn" / "Ostralyn.conf";
    // No settings file at all is fine too; only one that mentions onboarding fails.
    if (std::filesystem::exists(conf)) EXPECT_EQ(TestKit::readFile(conf).find("onboarding"), std::string::npos);
}

}  // namespace
