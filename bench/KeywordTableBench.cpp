// Frames of the keywords screen's table over a 5,000-keyword board, each
// timed beside the same frame of a text-only table of the same rows (the same
// view with a plain delegate drawing each cell's text), so the ratio shows
// what the drawn cells add. A scrolling frame moves the view by three rows and
// lets the window repaint as its event loop would: the viewport keeps what
// stays and paints what the scroll exposed. A full repaint draws every
// visible row into an image, as after a resize or a change of theme.
// A carded scrolling frame does the same with the drawn table inside a rounded
// card, whose edge and focus ring lie around the table, against the bare
// text-only table (target: at most 1.3 times it): the kit's card, and the
// keywords screen's own card around its table, each also with the table
// focused from the keyboard, its ring showing.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWindow>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/widgets/KeywordsPlaceholders.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "ui/kit/TableCard.h"

namespace {

constexpr int kKeywords = 5000;
constexpr double kTargetRatio = 1.5;
constexpr double kCardedTargetRatio = 1.3;

void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // The table reads its column choices from the preferences file.
        static QTemporaryDir config;
        setenv("XDG_CONFIG_HOME", config.path().toLocal8Bit().constData(), 1);
        static int argc = 1;
        static char name[] = "keyword-table-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// Either delegate, counting the cells it paints.
template <typename Delegate>
class Counting : public Delegate {
public:
    using Delegate::Delegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++cells;
        Delegate::paint(painter, option, index);
    }
    mutable long long cells = 0;
};

const KWDerived& board() {
    static const KWDerived derived(KWSample::board(kKeywords, false));
    return derived;
}

// How the drawn table is shown: alone, or inside a card in a window of its
// own, the kit's or the keywords screen's, with or without the keyboard focus.
struct Look {
    enum Card { none, kit, board } card = none;
    bool focused = false;
};

// A table shown alone, or inside a card in a window of its own.
struct Shown {
    std::unique_ptr<QWidget> window;
    KeywordTable* table = nullptr;
};

// The table of the full column set, every other keyword flashed, popularity
// being fetched for the waiting ones, shown and painted once.
Shown shownTable(bool cells, const long long*& painted, Look look = {}) {
    Shown shown;
    auto table = std::make_unique<KeywordTable>("1", "us");
    if (cells) {
        auto* delegate = new Counting<KeywordCellDelegate>(table.get());
        painted = &delegate->cells;
        table->setItemDelegate(delegate);
    } else {
        auto* delegate = new Counting<QStyledItemDelegate>(table.get());
        painted = &delegate->cells;
        table->setItemDelegate(delegate);
    }
    table->setTableWidth(1400);
    table->resize(1400, 900);
    table->setRows(board().rows);
    table->setAllRows(board().rows);
    std::map<std::string, bool> flashes;
    for (std::size_t i = 0; i < board().rows.size(); i += 2) flashes[board().rows[i].id] = i % 4 == 0;
    table->setFlashes(flashes);
    table->setResolving(true);
    shown.table = table.get();
    if (look.card != Look::none) {
        shown.window = std::make_unique<QWidget>();
        QWidget* card = nullptr;
        if (look.card == Look::board) {
            card = new KeywordTableArea(table.release(), "us", shown.window.get());
        } else {
            card = new TableCard(shown.window.get(), TableCard::Fit::clear);
            auto* inCard = new QVBoxLayout(card);
            inCard->setContentsMargins(0, 0, 0, 0);
            inCard->addWidget(table.release());
        }
        auto* around = new QVBoxLayout(shown.window.get());
        around->setContentsMargins(16, 16, 16, 16);
        around->addWidget(card);
        shown.window->resize(1432, 932);
    } else {
        shown.window = std::move(table);
    }
    shown.window->show();
    // Until the window can be painted: before that, nothing draws.
    for (int i = 0; i < 1000 && !(shown.window->windowHandle() && shown.window->windowHandle()->isExposed()); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCoreApplication::processEvents();
    return shown;
}

// As a Tab press into the table leaves it: focused, its window marked for the
// ring; whether it took the focus.
bool focusFromKeyboard(KeywordTable& table) {
    QApplication::setActiveWindow(table.window());
    // The window hands the table the focus when it opens, without a ring.
    table.clearFocus();
    QCoreApplication::processEvents();
    table.window()->setAttribute(Qt::WA_KeyboardFocusChange);
    table.setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    return table.hasFocus();
}

void scrollOn(KeywordTable& table) {
    QScrollBar* scroll = table.verticalScrollBar();
    int next = scroll->value() + 3 * KeywordTable::kRowHeight;
    scroll->setValue(next > scroll->maximum() ? 0 : next);
}

void scrollingFrame(KeywordTable& table, QImage&) {
    scrollOn(table);
    // The repaint the scroll asked for, run now as the event loop would run
    // it next; timers stay out of it, so both tables do the same work.
    QCoreApplication::sendPostedEvents();
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(table.window(), &request);
}

void fullFrame(KeywordTable& table, QImage& frame) {
    scrollOn(table);
    QPainter painter(&frame);
    table.viewport()->render(&painter);
}

using Frame = void (*)(KeywordTable&, QImage&);

// Times `frame` on the drawn table and on the text-only one in turn; the
// benchmark's time is the drawn table's frame.
void compare(benchmark::State& state, Frame frame, Look look = {}) {
    ensureApplication();
    const long long *cellsPainted = nullptr, *textPainted = nullptr;
    Shown cellsShown = shownTable(true, cellsPainted, look), textShown = shownTable(false, textPainted);
    KeywordTable* cells = cellsShown.table;
    KeywordTable* text = textShown.table;
    if (look.focused && !focusFromKeyboard(*cells)) {
        state.SkipWithError("the table did not take the focus");
        return;
    }
    const long long cellsBefore = *cellsPainted, textBefore = *textPainted;
    QImage image(cells->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    double cellsNs = 0, textNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        frame(*cells, image);
        const qint64 drawn = clock.nsecsElapsed();
        frame(*text, image);
        const qint64 plain = clock.nsecsElapsed() - drawn;
        benchmark::DoNotOptimize(image.constBits());
        cellsNs += static_cast<double>(drawn);
        textNs += static_cast<double>(plain);
        state.SetIterationTime(static_cast<double>(drawn) / 1e9);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["cells_ms"] = cellsNs / frames / 1e6;
    state.counters["text_only_ms"] = textNs / frames / 1e6;
    state.counters["ratio"] = textNs > 0 ? cellsNs / textNs : 0;
    state.counters["target_ratio"] = look.card != Look::none ? kCardedTargetRatio : kTargetRatio;
    state.counters["rows"] = static_cast<double>(cells->tableModel().rowCount());
    // The same cells painted in both, only those a frame shows anew.
    state.counters["cells_painted"] = static_cast<double>(*cellsPainted - cellsBefore) / frames;
    state.counters["text_cells_painted"] = static_cast<double>(*textPainted - textBefore) / frames;
}

void BM_TableFrameWhileScrolling(benchmark::State& state) { compare(state, scrollingFrame); }
void BM_TableFullRepaint(benchmark::State& state) { compare(state, fullFrame); }
void BM_CardedTableFrameWhileScrolling(benchmark::State& state) { compare(state, scrollingFrame, {Look::kit}); }
void BM_FocusedCardedTableFrameWhileScrolling(benchmark::State& state) {
    compare(state, scrollingFrame, {Look::kit, true});
}
void BM_BoardCardTableFrameWhileScrolling(benchmark::State& state) { compare(state, scrollingFrame, {Look::board}); }
void BM_FocusedBoardCardTableFrameWhileScrolling(benchmark::State& state) {
    compare(state, scrollingFrame, {Look::board, true});
}

BENCHMARK(BM_TableFrameWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFullRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardedTableFrameWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusedCardedTableFrameWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BoardCardTableFrameWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FocusedBoardCardTableFrameWhileScrolling)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
