/*
 * Checks how the tab row adapts to its width: which variant it picks, where tabs and keyword
 * controls end up, how the scrolling strip follows the selection and how a chosen section gets
 * back to the owner. Each test gets a shown row from the fixture, which passes one width to both
 * the inputs and the widget and collects the choices in a list. Choosing a tab or a menu item only
 * reports it, and the row changes when setInputs is called again. The bridge belongs to the
 * fixture, and the row only points to it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "shell/KeywordsBridge.h"
#include "app/widgets/KeywordsControls.h"
#include "app/widgets/ShellTabRow.h"
#include "app/widgets/TabBar.h"
#include "app/widgets/WidgetTestSupport.h"

namespace {

using TabRow::Variant;

class ShellTabRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        KeywordsBridge::State state;
        state.checked = "Checked today";
        state.canCheck = true;
        bridge.attach(QUuid::createUuid(), {}, state);
    }

    // A shown row of `width` over the board width `width`.
    std::unique_ptr<ShellTabRow> row(double width, Section section, std::vector<Section> allowed = Sections::tabOrder(),
                                     bool withBridge = true) {
        // Clicks on tabs and choices from the menu both arrive here, in the order they were made.
        auto made = std::make_unique<ShellTabRow>([this](Section chosen) { picked.push_back(chosen); });
        made->setInputs({section, allowed, {{Section::reviews, 3}}, withBridge ? &bridge : nullptr, width});
        // The height is asked for after the inputs are set, so it fits the content the row now
        // has.
        made->resize(int(width), made->sizeHint().height());
        made->show();
        WidgetTest::drain();
        return made;
    }

    KeywordsBridge bridge;
    std::vector<Section> picked;
};

TEST_F(ShellTabRowTest, NarrowerRowsFallBackThroughTheVariantsInOrderAndWhatIsShownFits) {
    struct Case {
        double width;
        Variant variant;
    };
    // Keywords selected with the controls, all eleven tabs.
    const Case cases[] = {{1400, Variant::allTitles},
                          {900, Variant::selectedTitle},
                          {700, Variant::selectedCompact},
                          {560, Variant::iconsCompact},
                          {420, Variant::scrolling}};
    // The enum runs from the roomiest variant to the tightest, so its number must not fall as the
    // widths shrink.
    int last = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        auto shown = row(c.width, Section::keywords);
        EXPECT_EQ(shown->variant(), c.variant);
        EXPECT_GE(int(shown->variant()), last);
        last = int(shown->variant());
        KeywordsControls* controls = shown->controls();
        ASSERT_TRUE(controls) << "the Keywords section carries its controls in every variant";
        EXPECT_EQ(controls->compact(), TabRow::shape(c.variant).compactControls);
        const double padding = TabRow::padding(c.width);
        // The controls sit inside other widgets, so their position is mapped to the row before it
        // is compared with the row's padding.
        QRect placed(controls->mapTo(shown.get(), QPoint()), controls->size());
        EXPECT_LE(placed.right(), c.width - padding);
        if (c.variant == Variant::scrolling) {
            EXPECT_FALSE(shown->bar()->isVisibleTo(shown.get()));
            EXPECT_TRUE(shown->menu()->isVisibleTo(shown.get()));
            // Here the plain bar is hidden, so its labels and position say nothing and the checks
            // below do not apply.
            continue;
        }
        EXPECT_EQ(shown->bar()->labels(), TabRow::shape(c.variant).labels);
        QRect bar(shown->bar()->mapTo(shown.get(), QPoint()), shown->bar()->size());
        EXPECT_EQ(bar.left(), int(padding));
        EXPECT_LT(bar.right(), placed.left()) << "tabs and controls do not overlap";
        EXPECT_FALSE(shown->menu()->isVisibleTo(shown.get()));
    }
}

TEST_F(ShellTabRowTest, PaddingAndTheDateChangeAt760) {
    // Two tabs fit with full titles at both widths, so the variant stays the same and only the
    // padding and the date can differ.
    const std::vector<Section> two{Section::keywords, Section::discover};
    struct Case {
        double width;
        int padding;
        bool date;
    };
    for (const Case& c : {Case{759, 16, false}, Case{760, 22, true}}) {
        SCOPED_TRACE(c.width);
        auto shown = row(c.width, Section::keywords, two);
        ASSERT_EQ(shown->variant(), Variant::allTitles);
        EXPECT_EQ(shown->bar()->mapTo(shown.get(), QPoint()).x(), c.padding);
        ASSERT_TRUE(shown->controls());
        EXPECT_EQ(shown->controls()->date()->isVisibleTo(shown.get()), c.date);
        EXPECT_EQ(shown->controls()->date()->text(), c.date ? "Checked today" : "");
    }
}

TEST_F(ShellTabRowTest, ControlsNeedTheKeywordsSectionAndABridge) {
    for (double width : {1400.0, 700.0, 300.0}) {
        SCOPED_TRACE(width);
        // One condition is missing at a time: first the section is wrong though the bridge is
        // there, then the section is right but has no bridge.
        EXPECT_EQ(row(width, Section::ratings)->controls(), nullptr);
        EXPECT_EQ(row(width, Section::keywords, Sections::tabOrder(), false)->controls(), nullptr);
    }
}

TEST_F(ShellTabRowTest, TheScrollingStripCentresTheCurrentTab) {
    auto shown = row(300, Section::keywords);
    ASSERT_EQ(shown->variant(), Variant::scrolling);
    QScrollBar* scroll = shown->scroller()->horizontalScrollBar();
    EXPECT_EQ(scroll->value(), 0);  // the first tab cannot be centred further
    ASSERT_GT(scroll->maximum(), 0);

    // Starts from the row's current inputs and changes one field, so a later difference can only
    // come from that field.
    ShellTabRow::Inputs inputs = shown->inputs();
    inputs.section = Section::aso;
    shown->setInputs(inputs);
    SectionTab* tab = shown->scrollingBar()->tabOf(Section::aso);
    int centre = tab->mapTo(shown->scroller()->widget(), tab->rect().center()).x();
    // The tab's centre less the scroll position is where it appears in the viewport. With a
    // viewport of 200 and a centre at 340, a scroll value of 240 puts it at 100, the middle. The
    // tolerance of 1 covers whole-pixel rounding.
    EXPECT_NEAR(centre - scroll->value(), shown->scroller()->viewport()->width() / 2, 1);

    inputs.section = Section::reviews;  // the last tab: as far as the strip goes
    shown->setInputs(inputs);
    EXPECT_EQ(scroll->value(), scroll->maximum());

    scroll->setValue(10);  // the user scrolls; an update of the badges leaves it there
    inputs.badges = {{Section::decisions, 4}};
    // The section is the same as before, so the strip must not be centred again. Had it been, the
    // bar would be back at its maximum for the last tab.
    shown->setInputs(inputs);
    EXPECT_EQ(scroll->value(), 10);
}

TEST_F(ShellTabRowTest, TheFindKeywordsKeyReachesTheBridgeOnceInEveryVariant) {
    int toggles = 0;
    KeywordsBridge::State state;
    // Attaches again with a function that counts, in place of the empty ones from SetUp.
    bridge.attach(QUuid::createUuid(), {{}, {}, [&] { ++toggles; }}, state);
    for (double width : {1400.0, 300.0}) {
        SCOPED_TRACE(width);
        auto shown = row(width, Section::keywords);
        shown->activateWindow();
        // Qt matches shortcuts only for the active window, so the key would do nothing before
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(shown.get()));
        int before = toggles;
        QTest::keyClick(shown.get(), Qt::Key_I, Qt::ControlModifier | Qt::AltModifier);
        // Two matching shortcuts would not count twice: Qt treats them as ambiguous and does not
        // emit the normal activated signal, so the count would not move.
        EXPECT_EQ(toggles, before + 1) << "the hidden variant's controls hold no second shortcut";
    }
}

TEST_F(ShellTabRowTest, TabsAndTheSectionsMenuHandTheChoiceBack) {
    auto shown = row(300, Section::reviews);
    shown->scrollingBar()->tabOf(Section::watch)->click();
    // Still names Reviews after the click on another tab, because the inputs have not changed.
    EXPECT_EQ(shown->menu()->accessibleName(), "All sections, Reviews selected");
    EXPECT_EQ(shown->menu()->toolTip(), "All sections");
    // Built without a parent, so the unique_ptr is the menu's only owner.
    std::unique_ptr<QMenu> menu(shown->menu()->buildMenu(nullptr));
    QList<QAction*> items = menu->actions();
    ASSERT_EQ(items.size(), 11);
    std::vector<QString> checked;
    for (QAction* item : items)
        if (item->isChecked()) checked.push_back(item->text());
    // The 3 is the badge that row() gives to Reviews.
    EXPECT_EQ(checked, std::vector<QString>{"Reviews (3)"});
    EXPECT_EQ(items[0]->text(), "Keywords");
    items[4]->trigger();  // Listing
    EXPECT_EQ(picked, (std::vector<Section>{Section::watch, Section::aso}));
}

}  // namespace
