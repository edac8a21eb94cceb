/*
 * These tests run the toolbar's trailing tools at set widths, measure the Go To field alone, and
 * click both buttons. The toolbar width decides between the wide and the compact form, and the
 * tests read the result from the child widgets' visibility and size. Clicks travel through the
 * Actions given at construction, which a small recorder turns into a list of names.
 */
#include <gtest/gtest.h>

#include <QFrame>
#include <QHBoxLayout>

#include "app/widgets/ChromeText.h"
#include "app/widgets/PopularityStatusButton.h"
#include "app/widgets/ShellTrailingTools.h"
#include "WidgetTestSupport.h"

namespace {

// Records which actions ran, in order. The actions hold a pointer to this object, so it has to
// outlive the tools that use them; the test declares it first for that reason.
struct Clicks {
    std::vector<std::string> calls;
    ShellTrailingTools::Actions actions() {
        // Builds one callback per name. The name is kept as a bare pointer, which is fine for
        // string literals because they last as long as the program.
        auto note = [this](const char* name) { return [this, name] { calls.push_back(name); }; };
        // The names are matched to the fields of Actions by position, so a reordering there must
        // be repeated here.
        return {note("goTo"), note("addApp"), note("signIn"), note("refresh"), note("settings")};
    }
};

TEST(ShellTrailingTools, CompactBelow760ShowsTheIconsAloneWithTheSameHelp) {
    KitTestApp::ensure();
    struct Case {
        double width;
        bool compact;
        int spacing;
    };
    // 760 itself is still wide and 759.5 is already compact, so the width must be compared as a
    // fraction and not rounded first.
    const Case cases[] = {{1160, false, 10}, {760, false, 10}, {759.5, true, 8}, {460, true, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ShellTrailingTools tools({});
        tools.setToolbarLayout(ShellToolbarLayout{c.width});
        tools.show();
        WidgetTest::drain();
        EXPECT_EQ(tools.compact(), c.compact);
        // The static cast holds only while the tools lie in a QHBoxLayout; another layout class
        // would need another cast.
        EXPECT_EQ(static_cast<QHBoxLayout*>(tools.layout())->spacing(), c.spacing);
        GoToButton* goTo = tools.goToButton();
        AddAppButton* add = tools.addAppButton();
        EXPECT_EQ(goTo->text()->isVisible(), !c.compact);
        EXPECT_EQ(goTo->hint()->isVisible(), !c.compact);
        EXPECT_EQ(add->text()->isVisible(), !c.compact);
        EXPECT_EQ(tools.statusButton()->compact(), c.compact);
        EXPECT_TRUE(tools.divider()->isVisible());
        EXPECT_EQ(tools.divider()->height(), 18);
        // The field is at least 196 wide; compact it takes the glass's own width.
        if (c.compact) EXPECT_LT(goTo->width(), 60);
        else EXPECT_GE(goTo->width(), 196);
        // The two buttons have different classes, so the casts give the list one element type.
        for (QWidget* button : {static_cast<QWidget*>(goTo), static_cast<QWidget*>(add)})
            EXPECT_EQ(button->height(), 28);
        EXPECT_EQ(goTo->toolTip(), "Go to an app, country or keyword (Ctrl+K)");
        EXPECT_EQ(goTo->accessibleName(), "Go to an app, country or keyword");
        EXPECT_EQ(add->toolTip(), "Add an app: paste its App Store link (Ctrl+N)");
        EXPECT_EQ(add->accessibleName(), "Add app");
        EXPECT_EQ(goTo->text()->text(), "Go to app, keyword…");
        EXPECT_EQ(goTo->hint()->text(), "Ctrl+K");
        EXPECT_EQ(add->text()->text(), "Add App");
    }
}

TEST(ShellTrailingTools, TheWideFieldHoldsItsWordsWithoutClipping) {
    KitTestApp::ensure();
    GoToButton goTo;
    goTo.show();
    WidgetTest::drain();
    // Everything the label needs, the 8-point gap included, fits.
    EXPECT_GE(goTo.width(), goTo.content()->sizeHint().width());
    EXPECT_GE(goTo.hint()->x() - (goTo.text()->x() + goTo.text()->width()), 8);
    // A width equal to the size hint means the words were neither squeezed nor stretched.
    EXPECT_EQ(goTo.text()->width(), goTo.text()->sizeHint().width());
}

TEST(ShellTrailingTools, EachToolCallsItsOwnAction) {
    KitTestApp::ensure();
    Clicks clicks;
    ShellTrailingTools tools(clicks.actions());
    // click() works on a widget that was not shown, so no event loop is needed here.
    tools.goToButton()->click();
    tools.addAppButton()->click();
    EXPECT_EQ(clicks.calls, (std::vector<std::string>{"goTo", "addApp"}));
    // No actions given: the clicks do nothing.
    ShellTrailingTools bare({});
    bare.goToButton()->click();
    bare.addAppButton()->click();
}

}  // namespace
