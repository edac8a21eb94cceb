/*
 * Turns a job into a widget with its canvas size and settle times. make finds the section's row,
 * resolves an app when the row needs one, then calls the builder registered under the row's
 * section name, so registration must come before make. Rows and builders sit in function-local
 * statics, created on first use, so code that registers during static initialisation finds them
 * ready.
 */
#include "snapshot/SnapshotBuilders.h"

#include <map>

#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotData.h"

namespace Snapshot {
namespace {

// Not const because addSection appends. An append may move the rows, so a pointer from find must
// not be kept across one.
std::vector<SectionRow>& table() {
    // section, fixed width, default height, settle min/max, board width, needs apps
    static std::vector<SectionRow> rows = {
        {"Onboarding", std::nullopt, 680, {1.5, 1.5}, false, false},
        {"Ads lead-in", std::nullopt, 680, {1.5, 6}, false, false},
        {"Astro", 420.0, 250, {0.6, 4}, false, false},
        {"Settings", 520.0, 400, {0.6, 4}, false, false},
        {"Dialog", 420.0, 220, {0.3, 2}, false, false},
        {"Today state", std::nullopt, 820, {0.8, 4}, true, false},
        {"Discover state", std::nullopt, 820, {1.2, 4}, true, false},
        {"Watch state", std::nullopt, 820, {1.5, 6}, true, false},
        {"Keywords state", std::nullopt, 820, {1.2, 4}, true, false},
        {"Keywords live", std::nullopt, 820, {5, 16}, true, false},
        {"Start", std::nullopt, 820, {0.8, 4}, true, false},
        {"Shell", std::nullopt, 820, {5, 16}, true, false},
        {"Keywords", std::nullopt, 820, {5, 16}, true, true},
        {"Discover", std::nullopt, 820, {20, 40}, true, true},
        {"Listing", std::nullopt, 820, {0.6, 4}, true, true},
        {"Decisions", std::nullopt, 820, {0.6, 4}, true, true},
        {"Apple Ads", std::nullopt, 820, {0.6, 4}, true, true},
        {"Today", std::nullopt, 820, {0.6, 4}, true, true},
        {"Ratings", std::nullopt, 820, {0.6, 4}, true, true},
        {"Watch", std::nullopt, 820, {0.6, 4}, true, true},
        {"Reviews", std::nullopt, 820, {0.6, 4}, true, true},
        {"All countries", std::nullopt, 820, {0.6, 4}, true, true},
        {"Quick", 460.0, 360, {0.6, 4}, false, true},
        {"New country", 380.0, 610, {0.6, 4}, false, true},
        {"Countries", 340.0, 520, {0.6, 4}, false, true},
        {"Popularity button", 260.0, 52, {0.2, 2}, false, false},
        {"Popularity popover", 300.0, 220, {0.2, 2}, false, false},
        {"Catch-up status", 240.0, 160, {0.2, 2}, false, false},
    };
    return rows;
}

std::map<std::string, Builder>& builders() {
    static std::map<std::string, Builder> map;
    return map;
}

// The first row with both this name and this needsApps value wins, so an added row cannot replace
// a table row that has the same two.
const SectionRow* find(const std::string& section, bool needsApps) {
    for (const SectionRow& row : table())
        if (row.needsApps == needsApps && row.section == section) return &row;
    return nullptr;
}

}  // namespace

const std::vector<SectionRow>& sections() { return table(); }

// Registering a section again replaces its earlier builder.
void registerBuilder(const std::string& section, Builder builder) { builders()[section] = std::move(builder); }

void addSection(SectionRow row, Builder builder) {
    // The builder is registered first because it is stored under row.section, and the next step
    // moves row away.
    registerBuilder(row.section, std::move(builder));
    table().push_back(std::move(row));
}

// A fixed width beats the job's, but the job's height beats the default: with width 1400 and no
// height, "Astro" gets 420 by 250 and "Keywords" 1400 by 820.
QSizeF canvasSize(const SectionRow& row, const Job& job) {
    return {row.fixedWidth.value_or(job.width), job.height.value_or(row.defaultHeight)};
}

AppRow boardApp(const std::vector<AppRow>& apps, const std::string& slug) {
    for (const AppRow& app : apps)
        if (app.slug == slug || app.id == slug) return app;
    // Reached only after no slug or id matched; with an empty list even "*" fails.
    if (slug == "*" && !apps.empty()) return apps.front();
    throw Feed::Failure("no app " + slug);
}

std::optional<Screen> make(const Job& job) {
    // Sections drawn without the app list match first; every other section
    // resolves the board app before it is matched, so an unknown section
    // whose slug names no app fails for the app.
    const SectionRow* row = find(job.section, false);
    std::optional<AppRow> app;
    if (!row) {
        app = boardApp(apps(), job.slug);
        row = find(job.section, true);
    }
    if (!row) return std::nullopt;
    auto builder = builders().find(row->section);
    if (builder == builders().end()) return std::nullopt;

    UiContext context = UiContext::fallback();
    context.snapshot = true;
    // Inside this namespace the plain name Appearance means the job's own enum, so the context's
    // global one needs the leading "::".
    context.appearance = job.appearance == Appearance::light ? ::Appearance::light : ::Appearance::dark;
    if (row->boardWidth) context.boardWidth = job.width;
    // The app pointer leads into this function's local optional, which is gone once make returns,
    // so a builder must copy what its view needs later.
    std::unique_ptr<QWidget> view = builder->second(BuildRequest{job, app ? &*app : nullptr, context});
    if (!view) return std::nullopt;
    // The builder received only a copy of the context; this puts it on the finished view.
    UiContext::set(view.get(), context);
    return Screen{std::move(view), canvasSize(*row, job), row->settle};
}

}  // namespace Snapshot

