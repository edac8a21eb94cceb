// The window benchmarks' baseline: the least a Qt Widgets program does to
// show a keyword table (a stock table over a standard item model, filled
// before the window shows). Given a database and an app, it reads that app's
// tracked keywords with their last 30 days of ranks and their tags through
// the SQLite C API, as the desktop reads its board; without, it shows 2,000
// made-up rows. It notes its first paint the way the desktop does, in the
// file OSTRALYN_MARKS names, and "rows" with it: its rows are in that frame.

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>

#include <sqlite3.h>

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
            QTimer::singleShot(0, parent(), [] {
                Marks::note("first-paint");
                Marks::note("rows");
            });
        }
        return false;
    }
};

// Each keyword's newest rank, its change over the 30 days read and its
// tags, one statement each, as a stock program would write them.
bool readBoard(const char* path, const char* appId, QStandardItemModel& model) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path, &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) return false;
    auto text = [](sqlite3_stmt* statement, int column) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        return QString::fromUtf8(bytes ? bytes : "");
    };
    QHash<QString, QList<int>> ranks;
    QHash<QString, QStringList> tags;
    QStringList terms;
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT t.term, r.rank FROM tracked t JOIN ranks r ON r.rowid IN (SELECT x.rowid FROM ranks x "
                       "WHERE x.app_id=t.app_id AND x.cc=t.cc AND x.term=t.term ORDER BY x.day DESC LIMIT 30) "
                       "WHERE t.app_id=?1 AND t.cc='us' ORDER BY t.term, r.day DESC",
                       -1, &statement, nullptr);
    sqlite3_bind_text(statement, 1, appId, -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QString term = text(statement, 0);
        if (terms.isEmpty() || terms.back() != term) terms.push_back(term);
        ranks[term].push_back(sqlite3_column_int(statement, 1));
    }
    sqlite3_finalize(statement);
    sqlite3_prepare_v2(db, "SELECT term, tag FROM tags WHERE app_id=?1 AND cc='us' ORDER BY term, tag", -1, &statement,
                       nullptr);
    sqlite3_bind_text(statement, 1, appId, -1, SQLITE_STATIC);
    while (sqlite3_step(statement) == SQLITE_ROW) tags[text(statement, 0)].push_back(text(statement, 1));
    sqlite3_finalize(statement);
    sqlite3_close(db);

    model.setRowCount(int(terms.size()));
    for (int row = 0; row < terms.size(); ++row) {
        const QList<int>& history = ranks[terms[row]];
        model.setItem(row, 0, new QStandardItem(terms[row]));
        model.setItem(row, 1, new QStandardItem(QString::number(history.front())));
        model.setItem(row, 2, new QStandardItem(QString::number(history.back() - history.front())));
        model.setItem(row, 3, new QStandardItem(QString::number(history.size())));
        model.setItem(row, 4, new QStandardItem(""));
        model.setItem(row, 5, new QStandardItem(tags.value(terms[row]).join(", ")));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int rows = 2000;
    QStandardItemModel model(0, 6);
    if (argc == 3) {
        model.setHorizontalHeaderLabels({"Keyword", "Rank", "Change", "Days", "Difficulty", "Tags"});
        if (!readBoard(argv[1], argv[2], model)) return 1;
    } else {
        model.setHorizontalHeaderLabels({"Keyword", "Rank", "Change", "Popularity", "Difficulty", "Tags"});
        model.setRowCount(rows);
    }
    for (int row = 0; argc != 3 && row < rows; ++row) {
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
