/*
 * Checks when the gate shows the root view and when it shows onboarding, which depends on a stored
 * "onboarding.done" text and on the --onboarding argument. The tests set up private preferences
 * first, then seed them, then construct the gate, so that the stored state is in place before the
 * gate exists. They then drive it through finishOnboarding, importFinished and force, and read the
 * outcome from showsRoot, the changed signal or UserSettings.
 */
#include <gtest/gtest.h>

#include "app/AppTestSupport.h"
#include "app/FirstRunGate.h"
#include "settings/UserSettings.h"

namespace {

TEST(FirstRunGateTest, TheRootViewShowsOnlyOnceOnboardingIsDoneAndNotForced) {
    struct Case {
        const char* name;
        std::optional<std::string> done;
        std::vector<std::string> arguments;
        bool showsRoot;
    };
    const Case cases[] = {
        {"first launch", std::nullopt, {"ostralyn"}, false},
        {"done", "true", {"ostralyn"}, true},
        {"done, forced again", "true", {"ostralyn", "--onboarding"}, false},
        {"not done, forced", std::nullopt, {"ostralyn", "--onboarding"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object per case, so that each one starts without onboarding.done unless the next
        // line stores it.
        AppTest::PrivatePreferences prefs;
        if (c.done) UserSettings::setText("onboarding.done", *c.done);
        FirstRunGate gate(c.arguments);
        EXPECT_EQ(gate.showsRoot(), c.showsRoot);
    }
}

TEST(FirstRunGateTest, FinishingStoresDoneAndClearsTheForcedFlag) {
    AppTest::PrivatePreferences prefs;
    UserSettings::setText("onboarding.done", "true");
    FirstRunGate gate({"ostralyn", "--onboarding"});
    int changes = 0;
    // Counting instead of setting a flag shows that storing done and dropping the forced flag are
    // announced together, with one signal.
    QObject::connect(&gate, &FirstRunGate::changed, [&] { ++changes; });
    gate.finishOnboarding();
    EXPECT_TRUE(gate.showsRoot());
    EXPECT_FALSE(gate.forced());
    EXPECT_EQ(changes, 1);

    // Starts again with nothing done and nothing forced, so a root view found afterwards can only
    // come from finishOnboarding. The first prefs is still in scope, and the two are destroyed in
    // reverse order.
    AppTest::PrivatePreferences fresh;
    FirstRunGate first({"ostralyn"});
    first.finishOnboarding();
    // The next launch finds it done.
    EXPECT_TRUE(FirstRunGate({"ostralyn"}).showsRoot());
    EXPECT_NE(TestKit::readFile(fresh.file()).find("onboarding.done=true"), std::string::npos);
}

TEST(FirstRunGateTest, AnImportWithAFirstAppEndsOnboarding) {
    struct Case {
        const char* name;
        std::optional<std::string> firstApp, firstCountry;
        bool showsRoot;
        std::optional<std::string> storedApp, storedCC;
    };
    // The app decides. With only "de" given, the flow stays up and the country is not stored
    // either.
    const Case cases[] = {
        {"app and country", "123", "de", true, "123", "de"},
        {"app only", "123", std::nullopt, true, "123", std::nullopt},
        {"no app", std::nullopt, "de", false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AppTest::PrivatePreferences prefs;
        FirstRunGate gate({"ostralyn"});
        gate.importFinished(c.firstApp, c.firstCountry);
        EXPECT_EQ(gate.showsRoot(), c.showsRoot);
        EXPECT_EQ(UserSettings::text("onboarding.app"), c.storedApp);
        EXPECT_EQ(UserSettings::text("onboarding.cc"), c.storedCC);
    }
}

TEST(FirstRunGateTest, AnImportWhileTheRootViewShowsLeavesTheOnboardingKeys) {
    AppTest::PrivatePreferences prefs;
    UserSettings::setText("onboarding.done", "true");
    FirstRunGate gate({"ostralyn"});
    // The same "123" and "de" that are stored during onboarding leave both keys unset here,
    // because the root view already shows.
    gate.importFinished(std::string("123"), std::string("de"));
    EXPECT_EQ(UserSettings::text("onboarding.app"), std::nullopt);
    EXPECT_EQ(UserSettings::text("onboarding.cc"), std::nullopt);
}

TEST(FirstRunGateTest, ALaterStartForcesTheFlowAgainOnce) {
    AppTest::PrivatePreferences prefs;
    UserSettings::setText("onboarding.done", "true");
    FirstRunGate gate({"ostralyn"});
    int changes = 0;
    QObject::connect(&gate, &FirstRunGate::changed, [&] { ++changes; });
    gate.force();
    EXPECT_FALSE(gate.showsRoot());
    // The flow is already forced, so this call emits nothing and the count stays at 1. A single
    // finishOnboarding then undoes both calls.
    gate.force();
    EXPECT_EQ(changes, 1);
    gate.finishOnboarding();
    EXPECT_TRUE(gate.showsRoot());
}

}  // namespace
