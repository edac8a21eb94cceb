/*
 * Registers a builder under "Listing" that loads two feeds for the requested app and lays a
 * ListingBody out edge to edge in a plain holder. The context is set on the holder before the body
 * is created as its child.
 */
#include "boards/listing/widgets/ListingSnapshot.h"

#include <QVBoxLayout>

#include "boards/listing/widgets/ListingBoard.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace ListingSnapshot {

void install() {
    Snapshot::registerBuilder("Listing", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        const std::string& id = request.app->id;
        ASOFeed feed = Snapshot::feed<ASOFeed>({"aso", id}, "feed.py");
        KWList list = Snapshot::feed<KWList>({"list", id, "us"}, "kw_engine.py");
        auto holder = std::make_unique<QWidget>();
        UiContext::set(holder.get(), request.context);
        holder->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(holder.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // A reply without terms counts as an empty list.
        layout->addWidget(new ListingBody(feed, list.terms.value_or(std::vector<TrackedTerm>{}), holder.get()));
        return holder;
    });
}

}  // namespace ListingSnapshot
