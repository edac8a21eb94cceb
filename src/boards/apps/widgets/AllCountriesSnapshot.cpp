/*
 * Registers two snapshot builders by name, each turning a build request into a ready widget tree.
 * A builder loads its feed for the requested app, then hands a factory to a shared helper that
 * wraps the content in a margin-free holder carrying the request's context.
 */
#include "boards/apps/widgets/AllCountriesSnapshot.h"

#include <QVBoxLayout>

#include "boards/apps/widgets/AllCountriesBody.h"
#include "boards/apps/widgets/NewCountrySheet.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace CountriesSnapshot {
namespace {

// The context first, so the content is built for the job's width and appearance.
std::unique_ptr<QWidget> holding(const Snapshot::BuildRequest& request, const std::function<QWidget*(QWidget*)>& make) {
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    holder->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The content is created as a child of the holder, so the returned pointer owns the whole
    // tree.
    column->addWidget(make(holder.get()));
    return holder;
}

// The first advertised country, else the first sold one.
std::optional<std::string> preselected(const NewCountryFeed& feed) {
    // An empty list counts as a missing one: with no ads and sold holding "de" then "fr", the
    // result is "de".
    if (feed.ads && !feed.ads->empty()) return feed.ads->front().cc;
    if (feed.sold && !feed.sold->empty()) return feed.sold->front().cc;
    return std::nullopt;
}

}  // namespace

void install() {
    Snapshot::registerBuilder("All countries", [](const Snapshot::BuildRequest& request) {
        auto feed = Snapshot::feed<CountriesFeed>({"countries", request.app->id}, "today.py");
        const AppRow app = *request.app;
        // Capturing by reference is enough here because the factory runs before holding() returns.
        return holding(request, [&](QWidget* parent) { return new AllCountriesBody(app, feed, "us", {}, parent); });
    });
    Snapshot::registerBuilder("New country", [](const Snapshot::BuildRequest& request) {
        auto feed = Snapshot::feed<NewCountryFeed>({"new-country", request.app->id}, "today.py");
        const auto code = preselected(feed);
        std::optional<SeedsFeed> seeds;
        // The seeds key includes the country code, so without a preselected country nothing is
        // loaded and the sheet gets an empty optional.
        if (code) seeds = Snapshot::feed<SeedsFeed>({"seeds", request.app->id, *code}, "today.py");
        const AppRow app = *request.app;
        return holding(request, [&](QWidget* parent) {
            return new NewCountryBody(app, feed, nullptr, nullptr, nullptr, code, seeds, parent);
        });
    });
}

}  // namespace CountriesSnapshot
