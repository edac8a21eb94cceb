/*
 * Turns a colon slug into the inputs of a ShellSnapshot. The registered builder parses the slug,
 * collects the added apps, looks up the chosen app, reads its counts and popularity status, and
 * returns the finished widget. Nothing is kept between requests, so each build reads its data
 * afresh.
 */
#include "app/widgets/ShellSnapshotState.h"

#include <algorithm>

#include "ads/AdsShared.h"
#include "app/PopularityStatus.h"
#include "shell/Section.h"
#include "app/TopTen.h"
#include "app/widgets/ShellSnapshot.h"
#include "base/Clock.h"
#include "engine/EngineDatabase.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace ShellSnapshotState {

// Traced on "a::us:": "a" is kept, the empty piece at 2 is dropped, "us" is kept, and the empty
// tail at 6 is dropped. An empty slug yields no pieces.
std::vector<std::string> pieces(const std::string& slug) {
    std::vector<std::string> out;
    std::size_t begin = 0;
    while (begin <= slug.size()) {
        std::size_t end = slug.find(':', begin);
        if (end == std::string::npos) end = slug.size();
        if (end > begin) out.push_back(slug.substr(begin, end - begin));
        // When no colon is left, end is the slug's size, so this steps past it and ends the loop.
        begin = end + 1;
    }
    return out;
}

// Pieces count by position after the empty ones are gone: "x:de:measured" sets both, while
// "x::measured" reads "measured" as the country and leaves the flag off.
std::optional<Choice> choice(const std::string& slug) {
    std::vector<std::string> parts = pieces(slug);
    if (parts.empty()) return std::nullopt;
    Choice chosen{parts[0]};
    if (parts.size() > 1) chosen.cc = parts[1];
    // The min keeps the start inside the vector: with one piece the search begins at the end and
    // finds nothing. Other flags are ignored.
    chosen.measured = std::find(parts.begin() + std::min<std::size_t>(2, parts.size()), parts.end(), "measured") !=
                      parts.end();
    return chosen;
}

void install() {
    Snapshot::registerBuilder("Shell", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        std::optional<Choice> chosen = choice(request.job.slug);
        if (!chosen) throw Feed::Failure("the Shell snapshot needs an app in its slug, as APP[:COUNTRY[:measured]]");
        std::vector<AppRow> added;
        for (const AppRow& app : Snapshot::apps())
            if (app.slug == "added") added.push_back(app);
        // Looked up among all the apps, not just the added ones listed in the sidebar.
        AppRow app = Snapshot::boardApp(Snapshot::apps(), chosen->app);

        std::vector<std::string> ids;
        for (const AppRow& row : added) ids.push_back(row.id);
        std::map<std::string, int> counts;
        for (const auto& [id, count] : TopTen::counts(ids, {{app.id, chosen->cc}}, EngineDatabase::defaultURL()))
            counts[id] = int(count);
        // Asked of the session only when this process has one: a snapshot
        // never starts the web engine for it.
        std::optional<bool> connected;
        if (AdsShared::made()) connected = AdsShared::console().state().connected;
        PopularityStatus status = PopularityStatus::read(connected, false, Clock::current().now());

        ShellSnapshot::Inputs inputs;
        inputs.apps = added;
        inputs.app = app;
        inputs.cc = chosen->cc;
        // The section is fixed to keywords and `live` is set below, which together ask for the
        // real board instead of the skeleton.
        inputs.section = Sections::title(Section::keywords);
        for (Section section : Sections::all()) inputs.sections.push_back(Sections::title(section));
        inputs.counts = counts;
        inputs.status = status;
        inputs.live = true;
        inputs.measured = chosen->measured;
        inputs.width = request.job.width;
        inputs.feeds = &Snapshot::runner();
        return std::make_unique<ShellSnapshot>(inputs, request.context);
    });
}

}  // namespace ShellSnapshotState
