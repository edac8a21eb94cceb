// The Discover screen's frozen sample states for the snapshot renderer.

#include "boards/discover/DiscoverModel.h"

namespace {

// Builds the fixed states that the model's constructor copies in place of loading. One ten-row
// table serves both the full state and "noads", which cuts it down. The other named keys carry no
// feed, only a text, a phase and, for "empty", the seeds.
std::vector<DiscoverRow> sampleRows() {
    auto row = [](const char* term, std::optional<std::int64_t> pop, std::optional<double> difficulty, bool tracked,
                  std::optional<std::int64_t> rank) { return DiscoverRow{term, pop, difficulty, tracked, rank}; };
    return {
        row("bird call", 55, 50, true, 9),
        row("bird call free", 41, 47, true, 12),
        row("bird call app 2026", 38, 23, true, 21),
        row("bird call free 2026", 23, 47, true, 5),
        row("bird call app 2026 free", 5, 30, true, 21),
        row("bird call uk", 5, 42, true, 9),
        row("bird call app \u2013 songs of uk birds", std::nullopt, std::nullopt, false, std::nullopt),
        row("bird call app", 5, 19, true, 6),
        row("bird call 2026", 5, 43, true, 9),
        row("bird call app 2025", 5, 19, true, 6),
    };
}

}  // namespace

DiscoverModel::Preset DiscoverModel::Preset::sample(const std::string& key) {
    using Kind = Phase::Kind;
    const std::string prefix = "bird call";
    if (key == "empty") return {"", std::nullopt, {}, std::nullopt, {"bird songs", "call app", "bird guide"}};
    if (key == "loading") return {"bird ca", std::nullopt, {Kind::Loading, {}}, std::nullopt, {}};
    // This message contains "-1009" and "offline", so Discover::isOffline() accepts it; the
    // "failed" message below matches none of its markers.
    if (key == "error")
        return {prefix, std::nullopt,
                Phase::failed("NSURLErrorDomain -1009: The Internet connection appears to be offline."), std::nullopt, {}};
    if (key == "failed")
        return {prefix, std::nullopt,
                Phase::failed("Discover read no suggestions: the App Store answered 503 for this storefront."),
                std::nullopt, {}};
    std::vector<DiscoverRow> rows = sampleRows();
    if (key == "noads") {
        // Four rows without a popularity make noPopularity() true.
        rows.resize(4);
        for (auto& row : rows) row.pop.reset();
        return {prefix, DiscoverFeed{true, std::nullopt, prefix, rows}, {Kind::Loaded, {}}, std::set<std::string>{}, {}};
    }
    // With no picks given, the constructor ticks automatically at minimum 0, which selects the
    // single untracked row: its missing popularity passes.
    return {prefix, DiscoverFeed{true, std::nullopt, prefix, rows}, {Kind::Loaded, {}}, std::nullopt, {}};
}
