// One ↓ in the decisions inbox and the board's repaint, with 50 and with
// 5,000 waiting items. The step and the painted rows should not grow with
// the list: the ratio of the two times is the figure to watch.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include <QApplication>
#include <QPixmap>
#include <QVBoxLayout>

#include "boards/decisions/widgets/DecisionsBoard.h"

namespace {

// QApplication keeps references to argc and argv for its whole life, so both are static along with
// the application itself. It is built on the first call and never deleted.
QApplication& application() {
    static QApplication* app = [] {
        // The platform plugin is chosen inside the constructor, so this has to be set first.
        // Offscreen lets the benchmark run without a display.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "decisions-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *app;
}

// The fields repeat with different periods, so neighbouring items differ while a given count
// always yields the same feed. Item 10, for example, gets app-3, kind "keep", proposer "seo team"
// and age 10, and no prediction since 10 % 3 is 1.
DecisionsFeed makeFeed(int count) {
    const char* kinds[] = {"money", "dead", "opp", "fix", "keep", "grow"};
    const char* proposers[] = {"growth", "rule", "seo team", ""};
    DecisionsFeed feed;
    feed.ok = true;
    feed.items.emplace();
    for (int i = 0; i < count; ++i) {
        DecisionItem item;
        item.id = "item-" + std::to_string(i);
        item.app = "app-" + std::to_string(i % 7);
        item.kind = kinds[i % 6];
        item.from = proposers[i % 4];
        item.title = "Proposal number " + std::to_string(i);
        item.date = "2026-11-01";
        item.cost = "$" + std::to_string(i % 90) + " a day; cap $200";
        item.age = i % 40;
        item.found = std::vector<std::string>{"Evidence line for " + std::to_string(i)};
        if (i % 3 == 0) item.prediction = Prediction{"approve", 2, 3, "similar calls"};
        feed.items->push_back(std::move(item));
    }
    return feed;
}

void BM_StepAndRepaint(benchmark::State& state) {
    application();
    QWidget host;
    UiContext context;
    context.snapshot = true;
    context.boardWidth = 1400;
    UiContext::set(&host, context);
    host.resize(1400, 820);
    auto* layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    DecisionsInbox inbox(makeFeed(int(state.range(0))), {nullptr, [] {}});
    auto* body = new DecisionsBody(&inbox, &host);
    layout->addWidget(body);
    host.show();
    // Handles the pending show and layout events now, so that the first timed frame doesn't pay
    // for them.
    QApplication::processEvents();
    inbox.select("item-10");
    int direction = 1;
    for (auto _ : state) {
        inbox.step(direction);
        // The direction alternates between 1 and -1, so the selection doesn't wander down the list
        // however many iterations run.
        direction = -direction;
        // grab() paints synchronously, which puts the repaint inside the timed loop without an
        // event loop turn.
        QPixmap frame = body->grab();
        benchmark::DoNotOptimize(frame.cacheKey());
    }
    state.counters["items"] = double(state.range(0));
}

}  // namespace

BENCHMARK(BM_StepAndRepaint)->Arg(50)->Arg(5000)->Unit(benchmark::kMillisecond);
