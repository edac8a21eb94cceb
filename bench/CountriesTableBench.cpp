// One frame of the all-countries table while scrolling: the scroll area moves
// by three rows and its viewport repaints into an image. The baseline is a
// list of 25 countries, about one screen; a list of 250 should cost a frame
// about as much, since only the rows on screen are drawn (drawing every row
// made it grow with the list).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include "boards/apps/widgets/AllCountriesBody.h"
#include "feeds/FeedRecord.h"
#include "ui/kit/UiContext.h"

namespace {

void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "countries-table-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

CountriesFeed feed(int countries) {
    std::string json = R"({"ok":true,"rank_day":"2025-03-05","rows":[)";
    for (int i = 0; i < countries; ++i) {
        if (i) json += ",";
        json += R"({"cc":"c)" + std::to_string(i) + R"(","keywords":)" + std::to_string(900 - i) +
                R"(,"top10":)" + std::to_string(i % 40) + R"(,"entered":)" + std::to_string(i % 5) +
                R"(,"left":)" + std::to_string(i % 3) + R"(,"stars":4.4,"ratings":)" + std::to_string(100 + i) + "}";
    }
    return FeedRecord::decodeJson<CountriesFeed>(json + "]}");
}

struct Board {
    QWidget host;
    AllCountriesBody* body;
    QScrollArea* scroller = nullptr;
    QWidget* list = nullptr;

    explicit Board(int countries) {
        UiContext::set(&host, UiContext{});
        body = new AllCountriesBody(AppRow{"1", "sky", "Sky"}, feed(countries), "c10", {}, &host);
        host.resize(1400, 820);
        body->resize(1400, 820);
        host.show();
        list = body->findChild<QWidget*>("countryRows");
        for (QWidget* up = list->parentWidget(); up && !scroller; up = up->parentWidget())
            scroller = qobject_cast<QScrollArea*>(up);
    }
};

void scrollFrames(benchmark::State& state, int countries) {
    ensureApplication();
    Board board(countries);
    QImage frame(board.scroller->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    QScrollBar* scroll = board.scroller->verticalScrollBar();
    for (auto _ : state) {
        int next = scroll->value() + 3 * 31;
        scroll->setValue(next > scroll->maximum() ? 0 : next);
        QPainter painter(&frame);
        board.scroller->viewport()->render(&painter);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["rows"] = countries;
}

void BM_CountriesFrameWhileScrolling(benchmark::State& state) { scrollFrames(state, 250); }
void BM_CountriesFrameOneScreenBaseline(benchmark::State& state) { scrollFrames(state, 25); }

BENCHMARK(BM_CountriesFrameWhileScrolling)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountriesFrameOneScreenBaseline)->Unit(benchmark::kMillisecond);

}  // namespace
