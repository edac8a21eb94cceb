#include <gtest/gtest.h>

#include <QPushButton>

#include "app/widgets/FirstRunView.h"
#include "app/widgets/WindowFixture.h"

namespace {

class FirstRunViewTest : public WidgetTest::WindowFixture {};

TEST_F(FirstRunViewTest, OnboardingUntilFinishedOnceOrAskedForAgain) {
    struct Case {
        const char* name;
        bool done;
        std::vector<std::string> arguments;
        bool onboarding;
    };
    const Case cases[] = {
        {"first launch", false, {}, true},
        {"finished before", true, {}, false},
        {"asked for again", true, {"--onboarding"}, true},
        {"first launch, asked for", false, {"--onboarding"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UserSettings::setText("onboarding.done", c.done ? "true" : "");
        FirstRunGate gate(c.arguments);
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

        ASSERT_TRUE(view.onboarding()->finishButton());
        view.onboarding()->finishButton()->click();
        WidgetTest::drain();
        EXPECT_EQ(UserSettings::text("onboarding.done"), "true");
        ASSERT_TRUE(view.root());
        EXPECT_EQ(view.currentWidget(), view.root());
        EXPECT_FALSE(view.onboarding());
        EXPECT_EQ(made, 1);
        // The root view starts up once it is shown.
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return view.model()->state().loaded; }));
        // Only "onboarding.done" and the restored choices were written.
        EXPECT_FALSE(UserSettings::text("onboarding.app"));
        EXPECT_FALSE(UserSettings::text("onboarding.cc"));
    }
}

}  // namespace
