// Painting the visible area of a keyword table, 40 rows × 7 columns of cells,
// into an image, as a board's delegates would on a full repaint. The baseline
// paints only each cell's text in the same grid, so the ratio shows what the
// bars, sparklines, gauges and chips add; the last benchmark times the two in
// turn and gives their ratio.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include "ui/KeywordTableSample.h"
#include "ui/kit/KeywordCells.h"

namespace {

using KeywordTableSample::Row;

// Sets the number of sample rows, the image height and the item count together, so a change here
// keeps them in step.
constexpr int kRows = 40;
constexpr double kRowHeight = 28;

// Measuring and drawing text needs an application object, so each benchmark calls this before it
// does anything else.
void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "keyword-cells-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// Varied rows: every popularity state, gaps in the history, flashed rows.
std::vector<Row> makeRows() {
    std::vector<Row> rows;
    for (int i = 0; i < kRows; ++i) {
        Row row;
        row.keyword = QStringLiteral("keyword phrase %1").arg(i);
        // In each group of five rows, the fourth has no data, the fifth is waiting and the others
        // have a value from 0 to 100; row 15 gets 105 % 101 = 4.
        row.pop = i % 5 == 3 ? PopState::noData() : i % 5 == 4 ? PopState::waiting() : PopState::value(i * 7 % 101);
        row.resolving = i % 2 == 0;
        if (i % 6 != 5) row.rank = 1 + i * 13 % 180;
        // Gives rises, falls and zeros between -6 and 6: row 1 gets -4, row 8 gets 2 and row 10
        // gets 0. Every fourth row has no delta.
        if (i % 4 != 3) row.delta = (i % 7 - 3) * (i % 2 ? 2 : -1);
        for (int day = 0; day < 30; ++day) {
            int rank = 1 + (i * 11 + day * 3) % 120;
            // Maps rank 1 to 0 and rank 100 or worse to 1, so rank 16 becomes 15 / 99, about 0.15.
            // Every ninth day is a gap, shifted by one day from row to row.
            row.spark.push_back((day + i) % 9 == 8 ? std::nullopt : std::optional<double>((std::min(rank, 100) - 1) / 99.0));
        }
        if (i % 8 != 7) row.difficulty = i * 17 % 100 + 0.4;
        row.tag = i % 3 == 0 ? QStringLiteral("core") : QStringLiteral("seasonal");
        // Rows 2 and 22 get true, rows 12 and 32 get false, and the rest keep the default.
        if (i % 10 == 2) row.flash = i % 20 == 2;
        rows.push_back(std::move(row));
    }
    return rows;
}

// Twice as many pixels as logical units each way. With the device pixel ratio set to match, the
// painters keep using logical sizes: 40 rows of 28 make 1,120 units, or 2,240 pixels.
QImage tableImage() {
    double width = 0;
    for (double w : KeywordTableSample::kWidths) width += w;
    QImage image(int(width * 2), int(kRows * kRowHeight * 2), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    return image;
}

// Walks the grid with forEachCell, using the same origin, rows and row height as the full cells,
// so only the content differs. The image is filled first here and in paintCells, so both times
// include the clearing.
void paintTextOnly(QImage& image, const std::vector<Row>& rows, const Theme& theme) {
    image.fill(theme.windowBackground);
    QPainter painter(&image);
    KeywordTableSample::forEachCell(painter, {0, 0}, rows, kRowHeight,
                                    [&](QPainter& p, const QRectF& inner, const Row& row, int column) {
        p.setFont(Theme::asBody());
        p.setPen(theme.primary);
        QString text;
        switch (column) {
        case 0: text = row.keyword; break;
        case 1: text = row.pop.kind == PopState::Kind::value ? QString::number(row.pop.n) : "no data"; break;
        case 2: text = rankText(row.rank); break;
        case 3: text = row.delta ? QString::number(*row.delta) : "–"; break;
        case 4: text = rankHistoryLabel(""); break;
        case 5: text = Theme::display(row.difficulty, 0); break;
        case 6: text = row.tag; break;
        }
        p.drawText(inner, Qt::AlignRight | Qt::AlignVCenter, text);
    });
    // The painter has to finish before the pixels are read.
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
}

// The shimmer moves a tenth on at every frame.
void paintCells(QImage& image, const std::vector<Row>& rows, const Theme& theme, double& phase) {
    UiContext context;  // moving: the shimmer takes its phase
    // The phase belongs to the caller and carries over between frames. Starting from -1, the first
    // frame is painted at -0.9, and after about twenty steps it returns to -1.
    phase = phase >= 1 ? -1 : phase + 0.1;
    image.fill(theme.windowBackground);
    QPainter painter(&image);
    KeywordTableSample::paintTable(painter, {0, 0}, rows, kRowHeight, phase, theme, context);
    painter.end();
    benchmark::DoNotOptimize(image.constBits());
}

void BM_TableTextOnly(benchmark::State& state) {
    ensureApplication();
    std::vector<Row> rows = makeRows();
    const Theme& theme = Theme::of(Appearance::light);
    QImage image = tableImage();
    for (auto _ : state) paintTextOnly(image, rows, theme);
    // Counts cells: 40 rows of 7 make 280 per iteration.
    state.SetItemsProcessed(state.iterations() * kRows * 7);
}

void BM_TableCells(benchmark::State& state) {
    ensureApplication();
    std::vector<Row> rows = makeRows();
    const Theme& theme = Theme::of(Appearance::light);
    QImage image = tableImage();
    double phase = -1;
    for (auto _ : state) paintCells(image, rows, theme, phase);
    state.SetItemsProcessed(state.iterations() * kRows * 7);
}

// Both in turn; the benchmark's time is the cells'.
void BM_TableCellsAgainstTextOnly(benchmark::State& state) {
    // Alternating the two paints within one iteration exposes both to the same changes in machine
    // load, which makes their ratio steadier than one taken from two separate benchmarks.
    ensureApplication();
    std::vector<Row> rows = makeRows();
    const Theme& theme = Theme::of(Appearance::light);
    QImage image = tableImage();
    double phase = -1, cellsNs = 0, textNs = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        paintCells(image, rows, theme, phase);
        const qint64 cells = clock.nsecsElapsed();
        paintTextOnly(image, rows, theme);
        cellsNs += static_cast<double>(cells);
        // The clock isn't restarted, so the text's share is the total less the cells' time: 4 ms
        // in all with 3 ms for the cells leaves 1 ms.
        textNs += static_cast<double>(clock.nsecsElapsed() - cells);
        // Takes seconds, and has effect only because the benchmark is registered with
        // UseManualTime.
        state.SetIterationTime(static_cast<double>(cells) / 1e9);
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["cells_ms"] = cellsNs / frames / 1e6;
    state.counters["text_only_ms"] = textNs / frames / 1e6;
    // Avoids dividing by zero when no text time was recorded.
    state.counters["ratio"] = textNs > 0 ? cellsNs / textNs : 0;
}

}  // namespace

BENCHMARK(BM_TableTextOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableCellsAgainstTextOnly)->UseManualTime()->Unit(benchmark::kMillisecond);
