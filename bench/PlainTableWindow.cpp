// The window benchmarks' baseline: the least a Qt Widgets program does to
// show a keyword table of 2,000 rows (a stock table over a standard item
// model, filled before the window shows). It notes its first paint the way
// the desktop does, in the file OSTRALYN_MARKS names.

#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include "base/Marks.h"

namespace {

// The desktop's first-paint moment: the turn of the loop after the window's
// first paint or update request.
class FirstPaint : public QObject {
public:
    explicit FirstPaint(QWidget* window) : QObject(window) { window->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), [] { Marks::note("first-paint"); });
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = 2000;
    QStandardItemModel model(rows, 6);
    model.setHorizontalHeaderLabels({"Keyword", "Rank", "Change", "Popularity", "Difficulty", "Tags"});
    for (int row = 0; row < rows; ++row) {
        model.setItem(row, 0, new QStandardItem(QString("keyword %1").arg(row)));
        model.setItem(row, 1, new QStandardItem(QString::number(1 + row % 200)));
        model.setItem(row, 2, new QStandardItem(QString::number(row % 11 - 5)));
        model.setItem(row, 3, new QStandardItem(QString::number(row % 100)));
        model.setItem(row, 4, new QStandardItem(QString::number((row * 7) % 100)));
        model.setItem(row, 5, new QStandardItem(row % 3 == 0 ? "focus" : ""));
    }
    QTableView table;
    table.setModel(&model);
    table.verticalHeader()->hide();
    table.resize(1280, 800);
    new FirstPaint(&table);
    table.show();
    return app.exec();
}
