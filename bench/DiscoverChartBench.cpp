// The Discover chart at 10, 50 and 200 phrases: the label placement alone
// (text widths measured with the chart's font) and the whole plot painted
// into an image. The baseline paints the same dots without labels, so the
// ratio shows what the placement and the labels cost.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "boards/discover/DiscoverChartLayout.h"
#include "boards/discover/widgets/DiscoverChartView.h"
#include "ui/kit/Theme.h"

namespace {

const QSizeF kArea(560, 300);

void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "discover-chart-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// Spread and clustered phrases, some sharing a point, of varied lengths.
std::vector<DiscoverRow> makeRows(int count) {
    std::vector<DiscoverRow> rows;
    for (int i = 0; i < count; ++i) {
        std::string term = "bird call " + std::string(static_cast<std::size_t>(i % 4), 'x') + " " + std::to_string(i);
        rows.push_back(DiscoverRow{term, (i * 37) % 101, static_cast<double>((i * 53) % 101), i % 3 == 0, std::nullopt});
    }
    return rows;
}

void BM_Layout(benchmark::State& state) {
    ensureApplication();
    auto rows = makeRows(static_cast<int>(state.range(0)));
    auto scales = DiscoverChart::scales(kArea);
    DiscoverChart::Measure measure = [](const std::string& phrase) { return DiscoverChartView::labelWidth(phrase); };
    for (auto _ : state) benchmark::DoNotOptimize(DiscoverChart::layout(rows, scales, {rows.front().term}, measure));
}
BENCHMARK(BM_Layout)->Arg(10)->Arg(50)->Arg(200);

void BM_Paint(benchmark::State& state) {
    ensureApplication();
    auto rows = makeRows(static_cast<int>(state.range(0)));
    QImage image(kArea.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    const Theme& theme = Theme::of(Appearance::light);
    for (auto _ : state) {
        QPainter painter(&image);
        DiscoverChartView::paintPlot(painter, kArea, rows, 20, {rows.front().term}, theme);
    }
}
BENCHMARK(BM_Paint)->Arg(10)->Arg(50)->Arg(200);

// Baseline: the dots alone, at the same scale.
void BM_DotsOnly(benchmark::State& state) {
    ensureApplication();
    auto rows = makeRows(static_cast<int>(state.range(0)));
    auto scales = DiscoverChart::scales(kArea);
    QImage image(kArea.toSize() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0x008FF1));
        for (const auto& row : rows)
            painter.drawEllipse(QPointF(scales.x(*row.difficulty), scales.y(static_cast<double>(*row.pop))), 4.5, 4.5);
    }
}
BENCHMARK(BM_DotsOnly)->Arg(10)->Arg(50)->Arg(200);

}  // namespace
