/*
 * Registers the builder that puts a RatingsBody, filled from the app's "us" rivals feed, into a
 * holder widget for the snapshot renderer. The holder is returned to the caller and owns the body
 * as its parent.
 */
#include "boards/ratings/widgets/RatingsSnapshot.h"

#include <QVBoxLayout>

#include "boards/ratings/RatingsRules.h"
#include "boards/ratings/widgets/RatingsBody.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace RatingsSnapshot {

void install() {
    Snapshot::registerBuilder("Ratings", [](const Snapshot::BuildRequest& request) {
        const RivalsFeed feed = Snapshot::feed<RivalsFeed>({"rivals", request.app->id, "us"}, "kw_engine.py");
        // The context first, so the body is built for the job's width.
        auto holder = std::make_unique<QWidget>();
        UiContext::set(holder.get(), request.context);
        holder->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(holder.get());
        column->setContentsMargins(0, 0, 0, 0);
        // A feed without rows becomes an empty list, and passing nullopt for the avatars leaves
        // the icon loading to the body.
        column->addWidget(new RatingsBody(RatingsRules::counted(feed.rows.value_or(std::vector<RivalRow>{})), "us",
                                          std::nullopt, RatingsRules::today(),
                                          holder.get()));
        return holder;
    });
}

}  // namespace RatingsSnapshot
