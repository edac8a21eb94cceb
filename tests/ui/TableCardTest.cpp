// The table card's edge is drawn over the table's rim, yet scrolling the
// table repaints only the rows it uncovers: the edge, and the focus ring along
// it, are painted in the card's rim and corners, never over the rows inside.

#include <gtest/gtest.h>

#include <functional>

#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/KitTestApp.h"
#include "ui/ScrollRepaint.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/TableCard.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

using ScrollRepaint::PaintLog;

struct Card {
    QWidget window;
    TableCard* card;
    QTableView* table;
    QStandardItemModel model{200, 3};
    QWidget* edge = nullptr;

    explicit Card(TableCard::Fit fit = TableCard::Fit::flush)
        : card(new TableCard(&window, fit)), table(new QTableView(card)) {
        for (int row = 0; row < 200; ++row)
            for (int column = 0; column < 3; ++column)
                model.setItem(row, column, new QStandardItem(QString("cell %1.%2").arg(row).arg(column)));
        table->setModel(&model);
        auto* inner = new QVBoxLayout(card);
        inner->setContentsMargins(0, 0, 0, 0);
        inner->addWidget(table);
        auto* outer = new QVBoxLayout(&window);
        outer->addWidget(card);
        window.resize(420, 320);
        window.show();
        settle();
        edge = card->findChild<QWidget*>("cardEdge", Qt::FindDirectChildrenOnly);
    }
    static void settle() { ScrollRepaint::settle(); }
};

TEST(TableCard, ScrollingTheTableLeavesTheEdgeAlone) {
    KitTestApp::ensure();
    Card made;
    ASSERT_NE(made.edge, nullptr);
    ASSERT_EQ(made.edge->geometry(), made.card->rect());
    const QRect inside = made.card->rect().adjusted(12, 12, -12, -12);

    struct Step {
        const char* name;
        std::function<void(QTableView&)> act;
    };
    const Step steps[] = {
        {"one line down", [](QTableView& t) { t.verticalScrollBar()->setValue(t.verticalScrollBar()->value() + 3); }},
        {"a page down", [](QTableView& t) { t.verticalScrollBar()->setValue(t.verticalScrollBar()->value() + 200); }},
        {"back up", [](QTableView& t) { t.verticalScrollBar()->setValue(0); }},
        {"one row changed", [](QTableView& t) { t.update(t.model()->index(1, 1)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        PaintLog edge(made.edge), rows(made.table->viewport());
        step.act(*made.table);
        Card::settle();
        // The rows did repaint, so the edge had its chance to.
        EXPECT_GT(rows.paints, 0);
        EXPECT_TRUE((edge.painted & inside).isEmpty()) << "edge painted over the rows";
    }
}

TEST(TableCard, TheEdgeStillCoversTheRimAndCornersAtEverySize) {
    KitTestApp::ensure();
    Card made;
    for (QSize size : {QSize(420, 320), QSize(260, 90), QSize(600, 500)}) {
        made.window.resize(size);
        Card::settle();
        const QRect area = made.card->rect();
        SCOPED_TRACE(QString("%1x%2").arg(area.width()).arg(area.height()).toStdString());
        EXPECT_EQ(made.edge->geometry(), area);
        const QRegion mask = made.edge->mask();
        // Each side's outer pixel line and each corner's square are kept.
        for (QPoint point : {area.topLeft(), area.topRight(), area.bottomLeft(), area.bottomRight(),
                             QPoint(area.center().x(), 0), QPoint(area.center().x(), area.bottom()),
                             QPoint(0, area.center().y()), QPoint(area.right(), area.center().y()),
                             QPoint(11, 11), QPoint(area.right() - 11, area.bottom() - 11)})
            EXPECT_TRUE(mask.contains(point)) << point.x() << "," << point.y();
        // Between the corners, only the rim.
        EXPECT_TRUE((mask & area.adjusted(2, 12, -2, -12)).isEmpty());
        EXPECT_TRUE((mask & area.adjusted(12, 2, -12, -2)).isEmpty());
    }
}

// With the table clear of the edge nothing the card draws lies over the rows,
// so a scroll copies the rows that stay and repaints only those it uncovers,
// also while the table is focused from the keyboard and the card draws its ring.
TEST(TableCard, ScrollingRepaintsOnlyTheUncoveredRows) {
    KitTestApp::ensure();
    Card made(TableCard::Fit::clear);
    // As a board's table: rows from edge to edge, ringed from the keyboard.
    made.table->verticalHeader()->hide();
    made.table->setFrameShape(QFrame::NoFrame);
    made.table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    FocusRing::oneTabStop(made.table);
    const QImage unfocused = made.card->grab().toImage();
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused) ASSERT_TRUE(ScrollRepaint::focusFromKeyboard(made.table));
        for (int step : {7, 40}) {
            const int repainted = ScrollRepaint::repaintedHeight(made.table, step);
            EXPECT_GT(repainted, 0);
            EXPECT_LE(repainted, step) << "of " << made.table->viewport()->height();
        }
    }
    // The ring shows along the card's edge, beside the rows.
    const QImage ringed = made.card->grab().toImage();
    const double ratio = ringed.devicePixelRatio();
    const QPoint rim(int(1 * ratio), int(made.card->height() / 2 * ratio));
    EXPECT_NE(ringed.pixelColor(rim), unfocused.pixelColor(rim));
}

// A board's table sits on the window's own ground, as the keyword, Discover
// and country tables do, and is told apart by its edge: no white sheet in
// light mode.
TEST(TableCard, TheGroundIsTheWindowsAndTheEdgeShows) {
    KitTestApp::ensure();
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const Theme& theme = Theme::of(appearance);
        SCOPED_TRACE(theme.dark ? "dark" : "light");
        QWidget board;
        UiContext context;
        context.appearance = appearance;
        UiContext::set(&board, context);
        board.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        board.resize(300, 200);
        auto* card = new TableCard(&board);
        card->setGeometry(20, 20, 260, 160);
        board.show();
        const QImage image = card->grab().toImage();
        const double ratio = image.devicePixelRatio();
        EXPECT_EQ(image.pixelColor(int(130 * ratio), int(80 * ratio)), theme.windowBackground)
            << image.pixelColor(int(130 * ratio), int(80 * ratio)).name().toStdString();
        // The 0.5-point edge along the left side, half-way down.
        EXPECT_NE(image.pixelColor(0, int(80 * ratio)), theme.windowBackground);
    }
}

}  // namespace
