// The keyboard's column header: the Tab stop just before its table's rows,
// wherever the table is moved, and keys that walk the shown columns in the
// order the user sees them and click the current one.

#include <gtest/gtest.h>

#include <vector>

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include "ui/KitTestApp.h"
#include "ui/kit/KeyboardHeader.h"

namespace {

// A field, a table of four columns with this header, built apart as a board
// builds its page and then put in the window, and another field.
struct HeaderWindow {
    bool application = (KitTestApp::ensure(), true);  // before any widget
    QWidget window;
    QLineEdit* before = new QLineEdit(&window);
    QWidget* page = new QWidget;
    QTableView* table = new QTableView(page);
    KeyboardHeader* header = new KeyboardHeader(table);
    QLineEdit* after = nullptr;
    QStandardItemModel model{3, 4};

    HeaderWindow() {
        table->setHorizontalHeader(header);
        table->setModel(&model);
        table->setTabKeyNavigation(false);
        new QVBoxLayout(page);
        page->layout()->addWidget(table);
        auto* column = new QVBoxLayout(&window);
        column->addWidget(before);
        column->addWidget(page);
        after = new QLineEdit(&window);
        column->addWidget(after);
        window.resize(500, 300);
        window.show();
        window.activateWindow();
    }

    // Where one Tab (or Shift+Tab) from each stop leads, from `start`.
    std::vector<QWidget*> walk(QWidget* start, Qt::Key key) {
        std::vector<QWidget*> stops;
        start->setFocus(Qt::TabFocusReason);
        const Qt::KeyboardModifiers shift = key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, shift);
            stops.push_back(QApplication::focusWidget());
        }
        return stops;
    }
};

TEST(KeyboardHeader, IsTheStopJustBeforeTheRowsWhereverTheTableGoes) {
    HeaderWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    EXPECT_EQ(w.walk(w.before, Qt::Key_Tab), (std::vector<QWidget*>{w.header, w.table, w.after}));
    EXPECT_EQ(w.walk(w.after, Qt::Key_Backtab), (std::vector<QWidget*>{w.table, w.header, w.before}));
    // A click on a column leaves the focus with the rows.
    w.table->setFocus(Qt::TabFocusReason);
    QTest::mouseClick(w.header->viewport(), Qt::LeftButton, {},
                      QPoint(w.header->sectionViewportPosition(2) + 10, w.header->height() / 2));
    EXPECT_EQ(QApplication::focusWidget(), w.table);

    // Built again apart and put at the window's end, as a board rebuilds its page.
    auto* rebuilt = new QWidget;
    new QVBoxLayout(rebuilt);
    rebuilt->layout()->addWidget(w.table);
    w.window.layout()->addWidget(rebuilt);
    rebuilt->show();
    QApplication::processEvents();
    EXPECT_EQ(w.walk(w.after, Qt::Key_Tab), (std::vector<QWidget*>{w.header, w.table, w.before}));
}

TEST(KeyboardHeader, KeysWalkTheShownColumnsAsSeenAndClickTheCurrentOne) {
    HeaderWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    // Seen in the order 3, 0, 1, 2, with 1 hidden.
    w.header->moveSection(3, 0);
    w.header->setSectionHidden(1, true);
    w.header->setSortIndicator(2, Qt::AscendingOrder);
    w.table->selectRow(2);
    QSignalSpy clicked(w.header, &QHeaderView::sectionClicked);
    w.header->setFocus(Qt::TabFocusReason);

    struct Step {
        Qt::Key key;
        int current;
    };
    // It starts on the column the table is sorted by.
    EXPECT_EQ(w.header->currentSection(), 2);
    const Step steps[] = {{Qt::Key_Home, 3}, {Qt::Key_Left, 3}, {Qt::Key_Right, 0}, {Qt::Key_Right, 2},
                          {Qt::Key_Right, 2}, {Qt::Key_Home, 3}, {Qt::Key_End, 2},  {Qt::Key_Left, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(w.header, step.key);
        EXPECT_EQ(w.header->currentSection(), step.current) << QTest::toString(step.key);
    }
    EXPECT_EQ(clicked.count(), 0);
    QTest::keyClick(w.header, Qt::Key_Space);
    QTest::keyClick(w.header, Qt::Key_Return);
    ASSERT_EQ(clicked.count(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toInt(), 0);
    EXPECT_EQ(clicked.at(1).at(0).toInt(), 0);
    // Letters and the rows' own keys leave the rows alone: no search, no move, no editor.
    for (Qt::Key key : {Qt::Key_A, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_F2})
        QTest::keyClick(w.header, key);
    EXPECT_EQ(w.table->selectionModel()->selectedRows().size(), 1);
    EXPECT_TRUE(w.table->selectionModel()->isRowSelected(2));
    EXPECT_EQ(QApplication::focusWidget(), w.header);
}

// Reached with the keys, the header is heard as the title of the column the
// keys are on, an element of the table's tree, since the header itself is none.
TEST(KeyboardHeader, IsHeardAsTheColumnTheKeysAreOn) {
    HeaderWindow w;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    w.model.setHorizontalHeaderLabels({"Keyword", "Popularity", "Rank", "Note"});
    w.header->setSortIndicator(1, Qt::AscendingOrder);
    w.table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(w.table, Qt::Key_Backtab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), w.header);
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(w.table);
    struct Step {
        Qt::Key key;
        const char* heard;
    };
    const Step steps[] = {{Qt::Key_unknown, "Popularity"}, {Qt::Key_Right, "Rank"}, {Qt::Key_Home, "Keyword"}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.heard);
        if (step.key != Qt::Key_unknown) QTest::keyClick(w.header, step.key);
        QAccessibleInterface* heard = w.header->heardAs();
        ASSERT_NE(heard, nullptr);
        EXPECT_EQ(heard->role(), QAccessible::ColumnHeader);
        EXPECT_EQ(heard->text(QAccessible::Name), step.heard);
        EXPECT_EQ(heard->parent(), table);
    }
}

}  // namespace
