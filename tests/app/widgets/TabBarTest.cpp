/*
 * These tests drive the section tab bar through setState, resizing, clicks and keys, and read back
 * its tabs, labels and the pill that marks the current tab. The bar reports a choice through its
 * callback, and the owner answers with setState, as the callbacks here do. Width picks the labels
 * unless setOnly fixes them. Keyboard focus and the chosen section are separate: arrows move the
 * first, while a click, Return or Space changes the second.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTest>

#include "app/widgets/TabBar.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/FocusWalk.h"
#include "ui/kit/UiContext.h"

namespace {

// Collects titles in the bar's own tab order and skips tabs that show an icon alone, so icons-only
// mode gives an empty list.
std::vector<std::string> titlesShown(const TabBar& bar) {
    std::vector<std::string> out;
    for (SectionTab* tab : bar.tabs())
        if (tab->facts().showsTitle) out.push_back(tab->facts().title);
    return out;
}

TEST(TabBarTest, TabsFollowGroupsSelectionModeAndBadges) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        std::vector<Section> allowed;
        std::optional<Section> current;
        TabLabels only;
        std::vector<std::string> titles;  // shown titles, in tab order
        bool pill;
    };
    // The first row offers ratings, watch, asa but expects Watch, Ratings, Apple Ads: the bar
    // sorts by its own order and not by the order given. In the last row the current section is
    // not among those offered, so no title and no pill may show.
    const Case cases[] = {
        {"all titles", {Section::ratings, Section::watch, Section::asa}, Section::watch, TabLabels::all,
         {"Watch", "Ratings", "Apple Ads"}, true},
        {"the current title only", {Section::ratings, Section::watch, Section::asa}, Section::asa, TabLabels::selected,
         {"Apple Ads"}, true},
        {"icons only", Sections::all(), Section::keywords, TabLabels::none, {}, true},
        {"current not offered", {Section::ratings, Section::watch}, Section::ppo, TabLabels::selected, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TabBar bar({});
        bar.setOnly(c.only);
        // Counts of 12 and 0 are passed in every row. The checks below expect "12 waiting" on
        // Watch, and a plain name on Apple Ads because zero is not announced.
        bar.setState(c.current, c.allowed, {{Section::watch, 12}, {Section::asa, 0}});
        EXPECT_EQ(titlesShown(bar), c.titles);
        EXPECT_EQ(!bar.pill().isEmpty(), c.pill);
        for (SectionTab* tab : bar.tabs()) {
            SCOPED_TRACE(tab->facts().title);
            bool current = c.current == tab->facts().section;
            EXPECT_EQ(tab->isChecked(), current);
            if (current) EXPECT_EQ(bar.pill(), QRectF(tab->geometry()));
        }
        // tabOf gives null for a section that is not offered, as Apple Ads is not in the last row,
        // so both lookups are guarded.
        if (SectionTab* watch = bar.tabOf(Section::watch)) {
            EXPECT_EQ(watch->toolTip(), QString::fromUtf8("Watch · 12 waiting"));
            EXPECT_EQ(watch->accessibleName(), "Watch, 12 waiting");
        }
        if (SectionTab* asa = bar.tabOf(Section::asa)) EXPECT_EQ(asa->accessibleName(), "Apple Ads");
    }
}

// Watch and Ratings share a group and need no header, which leaves the height at one tab plus 4.
// Watch and Apple Ads belong to two groups, and their headers must add more than 3 on top of that.
TEST(TabBarTest, HeadersNeedTwoGroupsAndTakeHeight) {
    KitTestApp::ensure();
    TabBar one({}), two({});
    one.setState(Section::watch, {Section::watch, Section::ratings}, {});
    two.setState(Section::watch, {Section::watch, Section::asa}, {});
    EXPECT_EQ(one.naturalHeight(), TabBar::kTabHeight + 4);
    EXPECT_GT(two.naturalHeight(), TabBar::kTabHeight + 4 + 3);
    EXPECT_EQ(two.groups().size(), 2u);
}

TEST(TabBarTest, NarrowingFallsBackFromAllTitlesToTheCurrentOnlyToIcons) {
    KitTestApp::ensure();
    TabBar bar({});
    bar.setState(Section::discover, Sections::tabOrder(), {});
    bar.show();
    const double all = bar.naturalWidth(TabLabels::all), selected = bar.naturalWidth(TabLabels::selected),
                 none = bar.naturalWidth(TabLabels::none);
    // The widths must differ strictly, or the one-less-than-fits rows below would land in the
    // wrong mode.
    ASSERT_GT(all, selected);
    ASSERT_GT(selected, none);
    struct Case {
        double width;
        TabLabels labels;
    };
    // An exact fit keeps the mode and one unit less drops to the next. Below the icons' own width
    // there is nothing left to drop, so half of it still gives icons.
    const Case cases[] = {{all, TabLabels::all}, {all - 1, TabLabels::selected}, {selected, TabLabels::selected},
                          {selected - 1, TabLabels::none}, {none / 2, TabLabels::none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        bar.resize(int(c.width), 60);
        EXPECT_EQ(bar.labels(), c.labels);
    }
    bar.setOnly(TabLabels::all);  // a fixed mode never changes
    // This width holds only icons, yet the fixed mode must keep all titles.
    bar.resize(int(none), 60);
    EXPECT_EQ(bar.labels(), TabLabels::all);
}

TEST(TabBarTest, AClickChoosesItsSectionAndSlidesThePillUnlessMotionIsReduced) {
    KitTestApp::ensure();
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        std::vector<Section> chosen;
        // The callback needs the bar before its constructor has returned, so it captures this
        // pointer by reference. It is set just below, before any click can run the callback.
        TabBar* bar = nullptr;
        TabBar owned([&](Section section) {
            chosen.push_back(section);
            bar->setState(section, Sections::tabOrder(), {});  // the owner takes the choice
        });
        bar = &owned;
        UiContext context;
        context.reduceMotion = reduce;
        // The context is set before the click, because the choice between sliding and jumping is
        // made then.
        UiContext::set(bar, context);
        bar->setOnly(TabLabels::all);
        bar->setState(Section::keywords, Sections::tabOrder(), {});
        // The bar gets its full size and is shown first, so the tabs have real geometry for the
        // pill to move between.
        bar->resize(bar->sizeHint());
        bar->show();
        bar->tabOf(Section::reviews)->click();
        EXPECT_EQ(chosen, std::vector<Section>{Section::reviews});
        // Read straight after the click, before the event loop can advance the slide. With reduced
        // motion the pill must already be at rest.
        EXPECT_EQ(bar->sliding(), !reduce);
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !bar->sliding(); }));
        EXPECT_EQ(bar->pill(), QRectF(bar->tabOf(Section::reviews)->geometry()));
        // A change made elsewhere moves the pill at once.
        bar->setState(Section::ppo, Sections::tabOrder(), {});
        EXPECT_FALSE(bar->sliding());
        EXPECT_EQ(bar->pill(), QRectF(bar->tabOf(Section::ppo)->geometry()));
    }
}

// The strip is one Tab stop entered on the current tab; the arrows move the
// ringed focus along it without choosing, Return or Space chooses, and one
// Tab or Shift+Tab leaves it.
TEST(TabBarTest, TheStripIsOneTabStopWithTheArrowsInside) {
    KitTestApp::ensure();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        QWidget window;
        UiContext context;
        context.appearance = appearance;
        UiContext::set(&window, context);
        auto* row = new QHBoxLayout(&window);
        auto* before = new QPushButton("Before", &window);
        std::vector<Section> chosen;
        TabBar* bar = nullptr;
        // The window owns the bar as its child and deletes it; the pointer variable exists so that
        // the callback can reach the bar.
        bar = new TabBar(
            [&](Section section) {
                chosen.push_back(section);
                bar->setState(section, Sections::tabOrder(), {});
            },
            &window);
        auto* after = new QPushButton("After", &window);
        row->addWidget(before);
        row->addWidget(bar);
        row->addWidget(after);
        bar->setOnly(TabLabels::all);
        bar->setState(Section::ratings, Sections::tabOrder(), {});
        window.show();
        window.activateWindow();
        // Key focus needs an active window; without it focusWidget() could be null and the key
        // clicks would have no target.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        // Walking on from "Before" must give the current tab and then "After", with none of the
        // other tabs between them.
        const auto stops = FocusWalk::tabStops(before, 10);
        ASSERT_GE(stops.size(), 2u);
        EXPECT_EQ(stops[0], bar->tabOf(Section::ratings));
        EXPECT_EQ(stops[1], after);
        FocusWalk::expectRings({stops[0]}, "tab-strip");

        bar->tabOf(Section::ratings)->setFocus(Qt::TabFocusReason);
        // The focused widget is asked for again at each key, since the key before may have moved
        // the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::aso));
        EXPECT_TRUE(FocusWalk::ringShows(bar->tabOf(Section::aso)));
        // Two steps left from aso pass ratings and end on watch.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::watch));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::keywords));
        // Left on the first tab stays there; the focus does not wrap round to the end.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::keywords));
        // Five keys have moved the focus by now and none of them may have chosen a section.
        EXPECT_TRUE(chosen.empty());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::reviews));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(chosen, std::vector<Section>{Section::reviews});
        // Goes on from reviews, so the focus must have survived the setState call that Return set
        // off.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(chosen, (std::vector<Section>{Section::reviews, Section::decisions}));

        // Moved off the current tab, Tab still leaves at once, and Shift+Tab
        // comes back on the current tab.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left);
        // The focus is now on asa while decisions is the current tab. This gap is what the next
        // steps need: Tab must skip the rest of the strip, and Shift+Tab must enter on decisions,
        // not on asa where the focus was last.
        ASSERT_EQ(QApplication::focusWidget(), bar->tabOf(Section::asa));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), after);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), bar->tabOf(Section::decisions));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), before);
    }
}

}  // namespace
