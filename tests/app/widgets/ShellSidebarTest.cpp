/*
 * Exercises the sidebar as its owner sees it: rows are given in through setState, and keys, clicks
 * and accessible presses come out as calls to the functions handed to its constructor. The fixture
 * records those calls and never answers them by itself, so a test that wants the selection to move
 * has to call setState again with the new id. Row 0 is "Today", with the id "today", and the apps
 * follow from row 1, which is why row indexes and app ids line up in these tests. Tests that
 * depend on focus wait for it, because activation and focus can arrive after the request.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QAccessible>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/widgets/ShellSidebar.h"
#include "WidgetTestSupport.h"
#include "ui/StockScrollBars.h"

namespace {

using namespace std::chrono_literals;
using WidgetTest::waitUntil;

// The sixth field is the off-sale state. Left out, it stays unset rather than false, and only the
// test of the rows' facts passes true.
AppRow app(const std::string& id, const std::string& name, std::optional<bool> offSale = std::nullopt) {
    return AppRow{id, "added", name, std::nullopt, std::nullopt, offSale, std::nullopt};
}

// A shown sidebar beside a text field that can take the focus away, with
// every call out recorded and a fake clock for type-to-select.
class ShellSidebarTest : public ::testing::Test {
protected:
    ShellSidebarTest() {
        auto* column = new QVBoxLayout(&window);
        // The functions go in by position: select, add, remove, then the clock. The window is the
        // parent of both widgets and deletes them, so the fixture keeps plain pointers.
        sidebar = new ShellSidebar({[this](const std::string& id) { selected.push_back(id); },
                                    [this] { ++adds; },
                                    [this](const AppRow& row) { removed.push_back(row.id); },
                                    [this] { return now; }},
                                   &window);
        field = new QLineEdit(&window);
        column->addWidget(sidebar);
        column->addWidget(field);
        window.resize(240, 400);
    }

    // ASSERT_TRUE returns from the function it stands in, so this helper and focusList() have to
    // return void. The wait matters because a widget has keyboard focus only while its window is
    // the active one.
    void show(std::vector<AppRow> apps, std::optional<std::string> selection = std::nullopt) {
        sidebar->setState({{{"My apps", std::move(apps), false}}, std::move(selection), {}, {}});
        window.show();
        window.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return window.isActiveWindow(); }));
    }
    void focusList() {
        sidebar->list()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(waitUntil([&] { return sidebar->list()->hasFocus(); }));
    }
    // The event goes straight to the list, whatever widget has the focus, and sendEvent returns
    // only after it was handled, so the recorded calls can be compared on the next line. The event
    // may live on the stack because sendEvent does not take ownership.
    void key(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(sidebar->list(), &press);
    }

    // Members are initialised in the order they are declared, so this line has to stay above the
    // window: a QWidget cannot be built before the application object exists.
    bool appReady = (KitTestApp::ensure(), true);  // before the first widget
    QWidget window;
    ShellSidebar* sidebar = nullptr;
    QLineEdit* field = nullptr;
    std::vector<std::string> selected;
    std::vector<std::string> removed;
    int adds = 0;
    // Time stands still unless a test adds to it, so the gaps between typed keys do not depend on
    // how fast the machine runs.
    ShellSidebarModel::Clock::time_point now = ShellSidebarModel::Clock::time_point{} + 10h;
};

TEST_F(ShellSidebarTest, ArrowsAndTypingOfTheFocusedListReachTheOwner) {
    show({app("1", "Alpha"), app("2", "Beta Notes"), app("3", "Bento")});
    focusList();
    // Nothing is selected yet, so Down starts at the first row, "Today".
    key(Qt::Key_Down);
    EXPECT_EQ(selected, (std::vector<std::string>{"today"}));
    // Plays the owner's answer. The sidebar asked for "today" but does not select it by itself, so
    // without this call the next arrows would not start from that row.
    sidebar->setState({{{"My apps", {app("1", "Alpha"), app("2", "Beta Notes"), app("3", "Bento")}, false}}, "today", {}, {}});
    key(Qt::Key_Up);  // the first row: nothing to call
    key(Qt::Key_Down);
    EXPECT_EQ(selected, (std::vector<std::string>{"today", "1"}));

    selected.clear();
    // "b" finds Beta Notes, "be" finds it again and calls the owner a second time, and "ben" no
    // longer fits Beta but fits Bento. That gives "2", "2", "3", before the pause starts a new
    // word.
    key(Qt::Key_B, "b");
    now += 500ms;
    key(Qt::Key_E, "e");
    now += 500ms;
    key(Qt::Key_N, "n");  // "ben", each key within a second of the last
    // Exactly one second already counts as a pause. If the buffer went on to "bena", no app would
    // match and the "1" at the end would be missing.
    now += 1s;
    key(Qt::Key_A, "a");  // a second later: "a" alone
    EXPECT_EQ(selected, (std::vector<std::string>{"2", "2", "3", "1"}));

    // Shortcuts pass on untouched and leave the buffer alone.
    selected.clear();
    // Built by hand instead of through key(), because the test has to read from the event
    // afterwards whether it was accepted.
    QKeyEvent shortcut(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, "b");
    QApplication::sendEvent(sidebar->list(), &shortcut);
    EXPECT_FALSE(shortcut.isAccepted());
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(sidebar->model().typed(), "a");
}

TEST_F(ShellSidebarTest, AClickSelectsAndFocusesTheList) {
    show({app("1", "Alpha"), app("2", "Beta")}, "1");
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return field->hasFocus(); }));
    // Row 1 is the selected one, but it must not look focused while the text field has the focus.
    EXPECT_FALSE(sidebar->rows()[1]->listFocused());

    QTest::mouseClick(sidebar->rows()[2], Qt::LeftButton);
    EXPECT_EQ(selected, (std::vector<std::string>{"2"}));
    EXPECT_TRUE(sidebar->list()->hasFocus());
    // The row keeps showing the owner's choice until the owner changes it.
    EXPECT_TRUE(sidebar->rows()[1]->selected());
    EXPECT_FALSE(sidebar->rows()[2]->selected());
    // The focus look belongs to the selected row and not to the one that was clicked: the list
    // took the focus, and its selection is still "1".
    EXPECT_TRUE(sidebar->rows()[1]->listFocused());

    QTest::mouseClick(sidebar->rows()[0], Qt::LeftButton);
    EXPECT_EQ(selected, (std::vector<std::string>{"2", "today"}));

    field->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(waitUntil([&] { return !sidebar->rows()[1]->listFocused(); }));
}

// A screen reader presses a row as a click does: the owner is asked to
// select it, and only the row the owner chose reads as selected, however
// often the other rows are pressed. The list is one Tab stop.
TEST_F(ShellSidebarTest, AScreenReaderPressesARowToSelectItsApp) {
    show({app("1", "Alpha"), app("2", "Beta"), app("3", "Gamma")}, "1");
    // Asks for the interface anew on each use. Qt owns these objects, so nothing here deletes
    // them.
    auto accessible = [&](std::size_t row) { return QAccessible::queryAccessibleInterface(sidebar->rows()[row]); };
    auto selectedRows = [&] {
        std::vector<bool> out;
        for (std::size_t i = 0; i < sidebar->rows().size(); ++i) out.push_back(accessible(i)->state().selected);
        return out;
    };
    EXPECT_EQ(selectedRows(), (std::vector<bool>{false, true, false, false}));
    // Presses the three rows that are not selected and leaves out row 1. The order 2, 3, 0 shows
    // up in the recorded ids as "2", "3", "today".
    for (std::size_t row : {2u, 3u, 0u}) {
        QAccessibleActionInterface* actions = accessible(row)->actionInterface();
        ASSERT_TRUE(actions);
        EXPECT_EQ(actions->actionNames(), QStringList{QAccessibleActionInterface::pressAction()});
        EXPECT_EQ(accessible(row)->role(), QAccessible::Button);
        // A checkable button could be toggled by the press itself. Here the selected state comes
        // from the owner's state alone.
        EXPECT_FALSE(accessible(row)->state().checkable);
        actions->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(selected, (std::vector<std::string>{"2", "3", "today"}));
    // The owner has not chosen yet: the first app still reads as the selected one.
    EXPECT_EQ(selectedRows(), (std::vector<bool>{false, true, false, false}));
    sidebar->setState({{{"My apps", {app("1", "Alpha"), app("2", "Beta"), app("3", "Gamma")}, false}}, "3", {}, {}});
    EXPECT_EQ(selectedRows(), (std::vector<bool>{false, false, false, true}));

    // The list is one stop and its rows none of their own: Shift+Tab from
    // the next field comes to "Add app" and then to the list, Tab goes back.
    field->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> walk;
    // Each key goes to the widget that has the focus at that moment, so every step starts where
    // the last one ended: field, "Add app", list, "Add app", field.
    for (Qt::Key key : {Qt::Key_Backtab, Qt::Key_Backtab, Qt::Key_Tab, Qt::Key_Tab}) {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        walk.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(walk, (std::vector<QWidget*>{sidebar->addButton(), sidebar->list(), sidebar->addButton(), field}));
}

TEST_F(ShellSidebarTest, ManyAppsScrollWithTheKitsThinBar) {
    std::vector<AppRow> many;
    for (int n = 1; n <= 50; ++n) many.push_back(app(std::to_string(n), "App " + std::to_string(n)));
    show(many);
    // Lets pending layout work finish first, since whether the bar shows depends on the laid-out
    // height of the rows.
    WidgetTest::drain();
    EXPECT_TRUE(sidebar->list()->verticalScrollBar()->isVisible());
    EXPECT_EQ(StockScrollBars::in(*sidebar), "");
}

TEST_F(ShellSidebarTest, TheListScrollsToANewSelectionOnlyWhileFocused) {
    std::vector<AppRow> many;
    for (int n = 1; n <= 50; ++n) many.push_back(app(std::to_string(n), "App " + std::to_string(n)));
    struct Case {
        const char* name;
        bool focused;
        bool scrolls;
    };
    const Case cases[] = {{"focused", true, true}, {"unfocused", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share one sidebar, and the first leaves it scrolled down with "50" selected.
        // Selecting "1" again and setting the bar to 0 give the second case the same start.
        show(many, "1");
        QScrollBar* bar = sidebar->list()->verticalScrollBar();
        bar->setValue(0);
        if (c.focused) focusList();
        else field->setFocus(Qt::OtherFocusReason);
        WidgetTest::drain();
        // Without room to scroll, the unfocused case would pass without showing anything.
        ASSERT_GT(bar->maximum(), 0);
        sidebar->setState({{{"My apps", many, false}}, "50", {}, {}});
        WidgetTest::drain();
        EXPECT_EQ(bar->value() > 0, c.scrolls);
        if (c.scrolls) {
            QWidget* last = sidebar->rows().back();
            // Expressed in viewport coordinates, a row is wholly visible when its top is at 0 or
            // below and its bottom does not pass the viewport's height.
            QPoint top = last->mapTo(sidebar->list()->viewport(), QPoint(0, 0));
            EXPECT_GE(top.y(), 0);
            EXPECT_LE(top.y() + last->height(), sidebar->list()->viewport()->height());
        }
    }
}

TEST_F(ShellSidebarTest, RowsCarryTheirFactsMenuAndAccessibleTexts) {
    show({app("1", "Alpha: Sleep"), app("2", "Beta", true)}, "1");
    // Adds a section without apps, which must produce neither a heading nor a row, and a count of
    // 3 for app "1".
    sidebar->setState({{{"Empty", {}, false}, {"My apps", {app("1", "Alpha: Sleep"), app("2", "Beta", true)}, false}},
                       "1",
                       {{"1", 3}},
                       {}});
    std::vector<QString> headings;
    for (ShellSidebarHeading* heading : sidebar->headings()) headings.push_back(heading->text());
    EXPECT_EQ(headings, (std::vector<QString>{"My apps"}));
    QAccessibleInterface* heading = QAccessible::queryAccessibleInterface(sidebar->headings()[0]);
    ASSERT_TRUE(heading);
    EXPECT_EQ(heading->role(), QAccessible::Heading);
    EXPECT_EQ(heading->text(QAccessible::Name), "My apps");

    auto rows = sidebar->rows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0]->accessibleName(), "Today");
    EXPECT_EQ(rows[0]->accessibleDescription(), "Shortcut Ctrl+Alt+0");
    EXPECT_TRUE(rows[0]->actions().isEmpty());
    // The row shows the name up to the colon, while the accessible name keeps it whole and adds
    // the count.
    EXPECT_EQ(rows[1]->text(), "Alpha");
    EXPECT_EQ(rows[1]->accessibleName(), "Alpha: Sleep, 3 in the top 10");
    EXPECT_EQ(rows[1]->accessibleDescription(), "Shortcut Ctrl+Alt+1");
    EXPECT_EQ(rows[2]->accessibleDescription(), "");  // off sale: no number
    EXPECT_TRUE(rows[2]->app()->offSale);

    // Hovering the figure shows its own text; elsewhere the full name.
    EXPECT_EQ(rows[1]->toolTipAt(QPointF(rows[1]->width() - 10, 16)), "3 keywords in the top 10");
    EXPECT_EQ(rows[1]->toolTipAt(QPointF(60, 16)), "Alpha: Sleep");

    ASSERT_EQ(rows[2]->actions().size(), 1);
    EXPECT_EQ(rows[2]->actions()[0]->text(), "Remove app");
    // Triggering the action calls the owner with the row's app. The fixture only notes the id, so
    // the row itself is still there.
    rows[2]->actions()[0]->trigger();
    EXPECT_EQ(removed, (std::vector<std::string>{"2"}));

    EXPECT_EQ(sidebar->addButton()->accessibleName(), "Add app");
    EXPECT_EQ(sidebar->addButton()->toolTip(), "Add an app: paste its App Store link (Ctrl+N)");
    sidebar->addButton()->click();
    EXPECT_EQ(adds, 1);
}

TEST(ShellSidebarRemoval, RowsOfferNoRemovalWithoutTheAction) {
    KitTestApp::ensure();
    // Does without the fixture, whose constructor always passes a removal function. The third
    // function is empty here, and the app row then has neither the action nor a context menu.
    ShellSidebar sidebar({[](const std::string&) {}, [] {}, {}, {}});
    sidebar.setState({{{"My apps", {app("1", "Alpha")}, false}}, std::nullopt, {}, {}});
    ASSERT_EQ(sidebar.rows().size(), 2u);
    EXPECT_TRUE(sidebar.rows()[1]->actions().isEmpty());
    EXPECT_EQ(sidebar.rows()[1]->contextMenuPolicy(), Qt::NoContextMenu);
}

}  // namespace
