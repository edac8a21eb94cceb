// The table card's edge is drawn over the table, yet scrolling the table
// repaints only the rows: the edge is painted along the card's rim and in its
// corners, never over the rows inside.

#include <gtest/gtest.h>

#include <functional>

#include <QEvent>
#include <QHeaderView>
#include <QImage>
#include <QPaintEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "ui/KitTestApp.h"
#include "ui/kit/TableCard.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// The regions a widget was asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

struct Card {
    QWidget window;
    TableCard* card = new TableCard(&window);
    QTableView* table = new QTableView(card);
    QStandardItemModel model{200, 3};
    QWidget* edge = nullptr;

    Card() {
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
    static void settle() {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    }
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
        // Between the corners, only that outer line.
        EXPECT_TRUE((mask & area.adjusted(1, 12, -1, -12)).isEmpty());
        EXPECT_TRUE((mask & area.adjusted(12, 1, -12, -1)).isEmpty());
    }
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
