/*
 * Takes a FirstRunView from its first show to the root view by clicking the onboarding's buttons,
 * handing over launch requests or finishing an import, then checks which widget is current and
 * what the user settings hold. The settings are written first and the gate and the view are built
 * after them. The root model comes from a factory given to the view, so on a first launch model()
 * stays null until the onboarding ends. Swaps between the two widgets are checked after drain() or
 * waitUntil(), which give queued work time to run.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>

#include "app/widgets/FirstRunView.h"
#include "app/widgets/WindowFixture.h"
#include "boards/apps/widgets/AddAppSheet.h"
#include "import/AstroImporter.h"
#include "onboarding/widgets/ConnectStep.h"
#include "onboarding/widgets/WelcomeStep.h"
#include "ui/kit/PrimaryButton.h"

namespace {

class FirstRunViewTest : public WidgetTest::WindowFixture {
protected:
    // An importer whose import answers `summary` at once.
    std::unique_ptr<AstroImporter> importer(AstroImport::Summary summary) {
        AstroImporter::Services services;
        services.home = dir.path();
        services.work = dir / "work";
        services.locate = [] { return std::nullopt; };
        services.count = [](const auto&, const auto&) { return std::nullopt; };
        services.import = [summary](const auto&, const auto&, const auto&, const auto&) { return summary; };
        // The job runs inside the call that hands it over, so no worker thread is involved. The
        // tests still wait for Stage::Done after start() instead of relying on that.
        services.background = [](std::function<void()> job) { job(); };
        auto made = std::make_unique<AstroImporter>(services);
        // Nothing is written at this path: the replaced import ignores its four arguments and
        // returns the summary it captured.
        made->setSource(dir / "Model.sqlite");
        return made;
    }
    // The app count stays 1 even when `app` is empty, so a case without a first app differs only
    // in the missing id.
    static AstroImport::Summary summary(std::optional<std::string> app, std::optional<std::string> cc) {
        AstroImport::Summary out;
        out.apps = 1;
        out.firstApp = std::move(app);
        out.firstCountry = std::move(cc);
        return out;
    }
    // Outlives the importers that point into it, since those are locals of the test bodies and are
    // destroyed before the fixture.
    TestKit::TempDir dir;
};

TEST_F(FirstRunViewTest, OnboardingUntilFinishedOnceOrAskedForAgain) {
    struct Case {
        const char* name;
        bool done;
        std::vector<std::string> arguments;
        bool onboarding;
    };
    // The argument wins over the stored flag: "finished before" alone goes straight to the root
    // view, while the same flag with --onboarding shows the flow again.
    const Case cases[] = {
        {"first launch", false, {}, true},
        {"finished before", true, {}, false},
        {"asked for again", true, {"--onboarding"}, true},
        {"first launch, asked for", false, {"--onboarding"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty text counts as no value: keys cleared this way are expected to read back as
        // nullopt.
        UserSettings::setText("onboarding.done", c.done ? "true" : "");
        FirstRunGate gate(c.arguments);
        // Counts factory calls, which tells a root model that was never made from one that is
        // merely hidden.
        int made = 0;
        FirstRunView view(gate, [&] {
            ++made;
            return makeModel(c.arguments);
        }, {}, nullptr);
        view.resize(1000, 700);
        view.show();
        WidgetTest::drain();
        EXPECT_EQ(view.currentWidget() == view.onboarding(), c.onboarding);
        EXPECT_EQ(made, c.onboarding ? 0 : 1);  // no root model, so no start-up, behind the onboarding
        if (!c.onboarding) continue;

        // The flow's own way out: "Skip setup" on the welcome screen.
        auto* welcome = dynamic_cast<WelcomeStep*>(view.onboarding()->screen());
        ASSERT_TRUE(welcome);
        welcome->skipButton()->click();
        WidgetTest::drain();
        EXPECT_EQ(UserSettings::text("onboarding.done"), "true");
        ASSERT_TRUE(view.root());
        EXPECT_EQ(view.currentWidget(), view.root());
        EXPECT_FALSE(view.onboarding());
        // Leaving the onboarding calls the factory exactly once, so the count goes from 0 to 1.
        EXPECT_EQ(made, 1);
        // The root view starts up once it is shown.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.model()->state().loaded; }));
        // Skipping picks no app; the country is the flow's default one.
        EXPECT_FALSE(UserSettings::text("onboarding.app"));
        // Computed from the system locale in the same way as the flow's default, so the check
        // holds on a machine with any locale.
        EXPECT_EQ(UserSettings::text("onboarding.cc"), OnboardingModel::countryOf(QLocale::system()));
    }
}

TEST_F(FirstRunViewTest, TheOnboardingResumesWhereItStoppedAndReachesTheWindowsSignIn) {
    UserSettings::setText("onboarding.done", "");
    UserSettings::setText("onboarding.step", "7");
    // The pick is stored apart from the final choice: its id, 42, becomes onboarding.app only when
    // the flow ends.
    UserSettings::setText("onboarding.pick", R"({"id":"42","name":"Harbor"})");
    FirstRunGate gate({});
    int signIns = 0;
    RootView::Hooks hooks;
    hooks.openSignIn = [&] { ++signIns; };
    FirstRunView view(gate, [&] { return makeModel(); }, hooks, nullptr);
    view.show();
    WidgetTest::drain();
    ASSERT_TRUE(view.onboarding());
    EXPECT_EQ(view.onboarding()->step(), OnboardingStep::connect);
    auto* connect = dynamic_cast<ConnectStep*>(view.onboarding()->screen());
    ASSERT_TRUE(connect);
    connect->connectButton()->click();
    // No drain comes before this check, so the hook has to be called within the click itself. The
    // flow stays on the connect step, whose skip button is used next.
    EXPECT_EQ(signIns, 1);
    connect->skipButton()->click();
    WidgetTest::drain();
    EXPECT_EQ(UserSettings::text("onboarding.done"), "true");
    EXPECT_EQ(UserSettings::text("onboarding.app"), "42");
    // The resume point is cleared on finishing, while the picked app is kept even though the
    // connect step was skipped.
    EXPECT_FALSE(UserSettings::text("onboarding.step"));
    EXPECT_EQ(view.currentWidget(), view.root());
}

TEST_F(FirstRunViewTest, AFinishedImportEndsTheOnboardingOrOpensItsFirstApp) {
    struct Case {
        const char* name;
        bool done;
        std::optional<std::string> app, cc;
        bool onboardingAfter;
        std::optional<std::string> shownApp;  // the root model's choice after the import
    };
    // In the first row the import supplies app 2 and country de, so the onboarding ends and the
    // root view opens app 2. In the second there is a country but no app, so the onboarding stays
    // and neither value is stored. In the third the root view moves from app 1 to app 2.
    const Case cases[] = {
        {"onboarding, first app and country", false, "2", "de", false, "2"},
        {"onboarding, no first app", false, std::nullopt, "de", true, std::nullopt},
        {"root view", true, "2", std::nullopt, false, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings::setText("onboarding.done", c.done ? "true" : "");
        // The settings carry over between rows. Without this, the "2" stored by the first row
        // would still be there in the second, which expects no app.
        for (const char* key : {"onboarding.app", "onboarding.cc", "shell.app", "shell.lastApp"})
            UserSettings::setText(key, "");
        FirstRunGate gate({});
        // Declared before the view, which holds a plain pointer to it, so that the view is
        // destroyed first.
        auto astro = importer(summary(c.app, c.cc));
        FirstRunView view(gate, [&] { return makeModel(); }, {}, astro.get());
        view.show();
        if (c.done) {
            // The starting app must be known before the import begins, or the later check for app
            // 2 could not show that the import changed it.
            ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.model()->state().loaded; }));
            ASSERT_EQ(view.model()->state().appID, "1");  // before the import: the first app
        }
        astro->start();
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return astro->phase().stage == AstroImporter::Stage::Done; }));
        // Passes at once when no app is expected. Otherwise model() is tested first, because it is
        // null until the import has ended the onboarding.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !c.shownApp || (view.model() && view.model()->state().appID == c.shownApp); }));
        WidgetTest::drain();
        EXPECT_EQ(view.currentWidget() == view.onboarding(), c.onboardingAfter);
        if (!c.done) {
            EXPECT_EQ(UserSettings::text("onboarding.app"), c.onboardingAfter ? std::nullopt : c.app);
            EXPECT_EQ(UserSettings::text("onboarding.cc"), c.onboardingAfter ? std::nullopt : c.cc);
        }
        if (c.shownApp) EXPECT_EQ(view.model()->state().section, Section::keywords);
    }
}

TEST_F(FirstRunViewTest, ALaterStartsSectionAndLinkWaitThroughTheOnboardingForTheRootView) {
    const std::string link = "https://apps.apple.com/us/app/tidewatch/id2";
    LaunchRequest sectionAndLink;
    sectionAndLink.section = "Ratings";
    sectionAndLink.addApp = true;
    sectionAndLink.addLink = link;
    LaunchRequest signIn;
    signIn.signIn = true;
    for (bool finishedBefore : {false, true}) {
        SCOPED_TRACE(finishedBefore ? "onboarding asked for again" : "first launch");
        UserSettings::setText("onboarding.done", finishedBefore ? "true" : "");
        // The first pass ends on the Watch section. Clearing both keys lets the second pass start
        // on keywords, as the check behind the onboarding expects.
        for (const char* key : {"shell.section", "shell.lastSection"}) UserSettings::setText(key, "");
        FirstRunGate gate({});
        int signIns = 0;
        RootView::Hooks hooks;
        hooks.openSignIn = [&] { ++signIns; };
        FirstRunView view(gate, [&] { return makeModel(); }, hooks, nullptr);
        view.resize(1000, 700);
        view.show();
        if (finishedBefore) {
            ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.model()->state().loaded; }));
            // Brings the onboarding back over a root view that has already loaded, so this pass
            // has a live model that must stay unchanged while it is covered.
            gate.force();
            WidgetTest::drain();
        }
        ASSERT_EQ(view.currentWidget(), view.onboarding());

        view.handOver(sectionAndLink);
        // Handed over while the first request is still waiting, and must not displace it: the
        // section and the link are both looked for after the skip.
        view.handOver(signIn);
        WidgetTest::drain();
        EXPECT_EQ(signIns, 1);  // at once, over the onboarding
        EXPECT_EQ(view.currentWidget(), view.onboarding());
        // Null on the first launch, where no root model exists yet; only the forced pass has
        // something to compare.
        if (view.model()) {
            // Nothing changes behind the onboarding.
            EXPECT_EQ(view.model()->state().section, Section::keywords);
            EXPECT_FALSE(view.model()->state().adding);
        }

        auto* welcome = dynamic_cast<WelcomeStep*>(view.onboarding()->screen());
        ASSERT_TRUE(welcome);
        welcome->skipButton()->click();
        WidgetTest::drain();
        ASSERT_EQ(view.currentWidget(), view.root());
        // The waiting request needs a loaded model, and the drain after this gives the sheet time
        // to open before it is looked up.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.model()->state().loaded; }));
        WidgetTest::drain();
        EXPECT_EQ(view.model()->state().section, Section::ratings);
        EXPECT_TRUE(view.model()->state().adding);
        auto* sheet = qobject_cast<AddAppSheet*>(view.root()->openSheet());
        ASSERT_TRUE(sheet);
        EXPECT_EQ(sheet->linkField()->text().toStdString(), link);
        sheet->reject();
        WidgetTest::drain();
        EXPECT_EQ(signIns, 1);  // asked for once, opened once

        // With the root view shown, a request is carried out at once.
        LaunchRequest watch;
        watch.section = "Watch";
        view.handOver(watch);
        // Read straight after handOver(), with no drain, so the section must change within the
        // call.
        EXPECT_EQ(view.model()->state().section, Section::watch);
    }
}

TEST_F(FirstRunViewTest, TheImportSheetFollowsTheImporter) {
    FirstRunGate gate({});
    auto astro = importer(summary("2", std::nullopt));
    FirstRunView view(gate, [&] { return makeModel(); }, {}, astro.get());
    view.show();
    astro->setPresented(true);
    WidgetTest::drain();
    ASSERT_TRUE(view.importSheet());
    EXPECT_TRUE(view.importSheet()->isVisible());
    // Called through QDialog, where reject() is public whatever access the sheet's own class gives
    // it.
    static_cast<QDialog*>(view.importSheet())->reject();
    WidgetTest::drain();
    // The link works both ways: setPresented(true) opened the sheet, and closing the sheet resets
    // the flag in the importer.
    EXPECT_FALSE(astro->presented());
    EXPECT_FALSE(view.importSheet());
}

}  // namespace
