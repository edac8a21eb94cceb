// The reviews board at 10,000 reviews: recomputing every derived value the
// board draws (visible list, app groups, tiles, topic counts, detail), and a
// full layout and paint of the review list; and counting the characters of
// a 100,000-character paste into the reply editor. The list measures its
// rows a batch at a time and remembers them, as it does on screen.
// Baselines: one plain pass over the same reviews, a list of plain text
// rows, and the paste's UTF-8 conversion.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QListWidget>

#include "base/Text.h"
#include "boards/ratings/ReviewsModel.h"
#include "boards/ratings/widgets/ReviewList.h"

namespace {

constexpr int kReviews = 10000;

// Runs its setup once, however many benchmarks call it. The platform must be in the environment
// before QApplication is constructed, and argc and argv are static because Qt keeps referring to
// them. The application is never deleted, so it outlives every widget made here.
void ensureApplication() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "reviews-board-bench";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    (void)application;
}

// The same reviews on every call: each field cycles with its own period, so runs are comparable
// and the values mix in many combinations.
std::vector<Review> makeReviews() {
    static const char* topics[] = {"price", "content", "bug", "praise", "other", "mystery"};
    std::vector<Review> reviews;
    for (int i = 0; i < kReviews; ++i) {
        Review r;
        r.id = "r" + std::to_string(i);
        r.appId = std::to_string(1000 + i % 12);
        r.app = "App number " + std::to_string(i % 12) + ": tracker";
        // Every ninth review, from the first on, keeps the stars that Review starts with; the
        // others cycle through 1 to 5.
        if (i % 9 != 0) r.stars = 1 + i % 5;
        r.title = i % 7 == 0 ? "" : "Title of review " + std::to_string(i);
        r.body = "The body of a review that runs long enough to wrap over two lines in the list, number " +
                 std::to_string(i) + ", with a few more words to read.";
        r.cc = i % 3 ? "us" : "de";
        // Days run from 10 to 27, so they need no zero padding and exist in both months. Even i
        // gives 10 to 26 December, odd i 11 to 27 November.
        r.date = "2026-" + std::string(i % 2 ? "11" : "12") + "-" + std::to_string(10 + i % 18);
        r.topic = topics[i % 6];
        // A quarter of the reviews, 2,500, are answered, which leaves 7,500 without a reply.
        if (i % 4 == 0) r.reply = "Thanks!";
        reviews.push_back(std::move(r));
    }
    return reviews;
}

void BM_ReviewsRecompute(benchmark::State& state) {
    ensureApplication();
    ReviewsModel model;
    model.setReviews(makeReviews());
    model.setFilter(ReplyFilter::need);
    // A fixed day close to the generated dates keeps the tiles the same whenever the benchmark
    // runs.
    const QDate today(2026, 12, 17);
    for (auto _ : state) {
        ReviewRefs visible = model.visible();
        auto groups = model.groups();
        auto tints = ReviewsRules::tints(groups);
        ReviewTiles tiles = model.tiles(today);
        auto counts = ReviewsRules::topicCounts(model.scope());
        const Review* detail = model.detail();
        // Every result feeds a value the optimizer must keep, so none of the computations can be
        // dropped as unused.
        benchmark::DoNotOptimize(visible.size() + groups.size() + tints.size() + tiles.needing.size() + counts[0]);
        benchmark::DoNotOptimize(detail);
    }
}
BENCHMARK(BM_ReviewsRecompute)->Unit(benchmark::kMillisecond);

void BM_ReviewsRecomputeBaseline(benchmark::State& state) {
    const std::vector<Review> reviews = makeReviews();
    for (auto _ : state) {
        std::size_t unanswered = 0;
        // Reads one field per review and ends at 7,500: about the least work a pass over this data
        // can be.
        for (const Review& r : reviews) unanswered += r.reply ? 0 : 1;
        benchmark::DoNotOptimize(unanswered);
    }
}
BENCHMARK(BM_ReviewsRecomputeBaseline)->Unit(benchmark::kMillisecond);

void BM_ReviewListLayoutAndPaint(benchmark::State& state) {
    ensureApplication();
    ReviewsModel model;
    model.setReviews(makeReviews());
    // The list lives across iterations, so what it remembers about its rows carries over;
    // BM_ReviewListFirstShow covers the opposite case. The model is declared first because the
    // list is built on it and must go before it.
    ReviewList list(model);
    list.resize(700, 820);
    for (auto _ : state) {
        list.refresh();
        // grab() lays out and paints the widget without it being shown.
        QImage image = list.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReviewListLayoutAndPaint)->Unit(benchmark::kMillisecond);

// A fresh list each time: no row measured yet.
void BM_ReviewListFirstShow(benchmark::State& state) {
    ensureApplication();
    ReviewsModel model;
    model.setReviews(makeReviews());
    for (auto _ : state) {
        // Construction and destruction of the list fall inside the timed loop, while the model is
        // built once outside it.
        ReviewList list(model);
        list.resize(700, 820);
        QImage image = list.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReviewListFirstShow)->Unit(benchmark::kMillisecond);

void BM_ReviewListBaseline(benchmark::State& state) {
    ensureApplication();
    const std::vector<Review> reviews = makeReviews();
    QListWidget list;
    list.resize(700, 820);
    for (auto _ : state) {
        // Refilling is timed along with painting. Reviews with an empty title still add a row.
        list.clear();
        for (const Review& r : reviews) list.addItem(QString::fromStdString(r.title));
        QImage image = list.grab().toImage();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ReviewListBaseline)->Unit(benchmark::kMillisecond);

std::string paste() {
    std::string text;
    const std::string pieces[] = {"Thanks for the review! ", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7",
                                  "e\xCC\x81", "\n", "\xE6\x97\xA5\xE6\x9C\xAC"};
    // Characters of each piece: none joins its neighbours.
    const std::size_t counts[] = {23, 1, 1, 1, 2};
    // One round of the five pieces is 28 characters. After 3,571 rounds the sum is 99,988, and the
    // next piece brings it to 100,011, where the loop stops. A change to `pieces` needs the
    // matching change in `counts`.
    std::size_t characters = 0;
    for (int i = 0; characters < 100000; ++i) {
        text += pieces[i % 5];
        characters += counts[i % 5];
    }
    return text;
}

void BM_GraphemesOfAPaste(benchmark::State& state) {
    const std::string text = paste();
    for (auto _ : state) benchmark::DoNotOptimize(Text::graphemes(text));
    // Counted once more outside the timed loop, to be compared with the 100,011 that paste() adds
    // up.
    state.counters["characters"] = double(Text::graphemes(text));
}
BENCHMARK(BM_GraphemesOfAPaste)->Unit(benchmark::kMicrosecond);

void BM_GraphemesBaseline(benchmark::State& state) {
    const QString text = QString::fromStdString(paste());
    // The QString is built before the loop, so only the conversion back to UTF-8 is timed.
    for (auto _ : state) benchmark::DoNotOptimize(text.toStdString().size());
}
BENCHMARK(BM_GraphemesBaseline)->Unit(benchmark::kMicrosecond);

}  // namespace
