#include <gtest/gtest.h>

#include "app/widgets/TabBar.h"
#include "app/widgets/WidgetTestSupport.h"
#include "ui/kit/UiContext.h"

namespace {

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
        bar.setState(c.current, c.allowed, {{Section::watch, 12}, {Section::asa, 0}});
        EXPECT_EQ(titlesShown(bar), c.titles);
        EXPECT_EQ(!bar.pill().isEmpty(), c.pill);
        for (SectionTab* tab : bar.tabs()) {
            SCOPED_TRACE(tab->facts().title);
            bool current = c.current == tab->facts().section;
            EXPECT_EQ(tab->isChecked(), current);
            if (current) EXPECT_EQ(bar.pill(), QRectF(tab->geometry()));
        }
        if (SectionTab* watch = bar.tabOf(Section::watch)) {
            EXPECT_EQ(watch->toolTip(), QString::fromUtf8("Watch · 12 waiting"));
            EXPECT_EQ(watch->accessibleName(), "Watch, 12 waiting");
        }
        if (SectionTab* asa = bar.tabOf(Section::asa)) EXPECT_EQ(asa->accessibleName(), "Apple Ads");
    }
}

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
    ASSERT_GT(all, selected);
    ASSERT_GT(selected, none);
    struct Case {
        double width;
        TabLabels labels;
    };
    const Case cases[] = {{all, TabLabels::all}, {all - 1, TabLabels::selected}, {selected, TabLabels::selected},
                          {selected - 1, TabLabels::none}, {none / 2, TabLabels::none}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        bar.resize(int(c.width), 60);
        EXPECT_EQ(bar.labels(), c.labels);
    }
    bar.setOnly(TabLabels::all);  // a fixed mode never changes
    bar.resize(int(none), 60);
    EXPECT_EQ(bar.labels(), TabLabels::all);
}

TEST(TabBarTest, AClickChoosesItsSectionAndSlidesThePillUnlessMotionIsReduced) {
    KitTestApp::ensure();
    for (bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "motion");
        std::vector<Section> chosen;
        TabBar* bar = nullptr;
        TabBar owned([&](Section section) {
            chosen.push_back(section);
            bar->setState(section, Sections::tabOrder(), {});  // the owner takes the choice
        });
        bar = &owned;
        UiContext context;
        context.reduceMotion = reduce;
        UiContext::set(bar, context);
        bar->setOnly(TabLabels::all);
        bar->setState(Section::keywords, Sections::tabOrder(), {});
        bar->resize(bar->sizeHint());
        bar->show();
        bar->tabOf(Section::reviews)->click();
        EXPECT_EQ(chosen, std::vector<Section>{Section::reviews});
        EXPECT_EQ(bar->sliding(), !reduce);
        ASSERT_TRUE(WidgetTest::waitUntil([&] { return !bar->sliding(); }));
        EXPECT_EQ(bar->pill(), QRectF(bar->tabOf(Section::reviews)->geometry()));
        // A change made elsewhere moves the pill at once.
        bar->setState(Section::ppo, Sections::tabOrder(), {});
        EXPECT_FALSE(bar->sliding());
        EXPECT_EQ(bar->pill(), QRectF(bar->tabOf(Section::ppo)->geometry()));
    }
}

}  // namespace
