// One frame of the keywords screen's table while scrolling a 5,000-keyword
// board: the view scrolls by three rows and its viewport repaints into an
// image, through the model, the delegate and the kit's cells. The baseline
// is the same view with a plain delegate drawing each cell's text, so the
// ratio shows what the drawn cells add to a frame.

#include <benchmark/benchmark.h>

#include <cstdlib>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTemporaryDir>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/widgets/KeywordTable.h"

namespace {

constexpr int kKeywords = 5000;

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

const KWDerived& board() {
    static const KWDerived derived(KWSample::board(kKeywords, false));
    return derived;
}

// The table of the full column set, every other keyword flashed, popularity
// being fetched for the waiting ones.
void paintFrames(benchmark::State& state, bool cells) {
    ensureApplication();
    KeywordTable table("1", "us");
    if (!cells) table.setItemDelegate(new QStyledItemDelegate(&table));
    table.setTableWidth(1400);
    table.resize(1400, 900);
    table.setRows(board().rows);
    table.setAllRows(board().rows);
    std::map<std::string, bool> flashes;
    for (std::size_t i = 0; i < board().rows.size(); i += 2) flashes[board().rows[i].id] = i % 4 == 0;
    table.setFlashes(flashes);
    table.setResolving(true);
    table.show();
    QImage frame(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* scroll = table.verticalScrollBar();
    int step = 3 * KeywordTable::kRowHeight;
    for (auto _ : state) {
        int next = scroll->value() + step;
        scroll->setValue(next > scroll->maximum() ? 0 : next);
        QPainter painter(&frame);
        table.viewport()->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = static_cast<double>(table.tableModel().rowCount());
}

void BM_TableFrameWhileScrolling(benchmark::State& state) { paintFrames(state, true); }
void BM_TableFrameTextOnlyBaseline(benchmark::State& state) { paintFrames(state, false); }

BENCHMARK(BM_TableFrameWhileScrolling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableFrameTextOnlyBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
