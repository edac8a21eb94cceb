// One keystroke in the quick switcher: the search text changes and the
// results are found again over 30 apps, every country and 5,000 tracked
// keywords. The baseline only scans the same lower-cased names and terms for
// the text, so the ratio shows what building the result rows adds.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include <QString>

#include "app/QuickSwitchModel.h"
#include "base/Countries.h"

namespace {

constexpr int kTerms = 5000;
constexpr int kApps = 30;

// What a user types and takes back, one keystroke at a time.
constexpr std::array<const char*, 10> kTyping = {"s", "sl", "sle", "slee", "sleep", "sleep t", "sleep", "sle", "d", "de"};

std::vector<std::string> makeTerms() {
    const std::array<const char*, 8> words = {"sleep", "tracker", "white", "noise", "daily", "planner", "calm", "timer"};
    std::vector<std::string> terms;
    for (int i = 0; i < kTerms; ++i)
        terms.push_back(std::string(words[i % 8]) + " " + words[(i / 8) % 8] + " " + std::to_string(i));
    return terms;
}

std::vector<AppRow> makeApps() {
    std::vector<AppRow> apps;
    for (int i = 0; i < kApps; ++i)
        apps.push_back(AppRow{std::to_string(6700000000 + i), "added", "App " + std::to_string(i) + ": Tools", {}, {}, {}, {}});
    return apps;
}

void BM_PlainScan(benchmark::State& state) {
    std::vector<std::string> terms = makeTerms();
    std::vector<AppRow> apps = makeApps();
    std::vector<std::string> names;
    for (const std::string& code : Countries::codes())
        names.push_back(QString::fromStdString(Countries::name(code)).toLower().toStdString());
    std::size_t keystroke = 0;
    for (auto _ : state) {
        std::string q = QString::fromUtf8(kTyping[keystroke++ % kTyping.size()]).trimmed().toLower().toStdString();
        std::size_t found = 0;
        for (const AppRow& app : apps) found += app.name.find(q) != std::string::npos;
        for (const std::string& name : names) found += name.find(q) != std::string::npos;
        for (const std::string& term : terms) found += term.find(q) != std::string::npos;
        benchmark::DoNotOptimize(found);
    }
    state.counters["countries"] = double(names.size());
}

void BM_Keystroke(benchmark::State& state) {
    std::vector<AppRow> apps = makeApps();
    std::vector<std::string> terms = makeTerms();  // the keyword list as the load leaves it
    std::size_t keystroke = 0;
    for (auto _ : state) {
        // What the model runs on each change of the text.
        std::vector<QuickSwitch::Hit> hits = QuickSwitch::hits(apps, true, terms, "us", kTyping[keystroke++ % kTyping.size()]);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["countries"] = double(Countries::codes().size());
}

}  // namespace

BENCHMARK(BM_PlainScan)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMicrosecond);
