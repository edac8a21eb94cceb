/*
 * Registers a builder that draws the reviews board for a still picture. The builder reads the
 * reviews feed, fills a model with it and puts the board over that model in a margin-free host
 * widget.
 */
#include "boards/ratings/widgets/ReviewsSnapshot.h"

#include <QVBoxLayout>

#include "boards/ratings/widgets/ReviewsBody.h"
#include "feeds/ListingRecords.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace ReviewsSnapshot {

void install() {
    Snapshot::registerBuilder("Reviews", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        ReviewsFeed feed = Snapshot::feed<ReviewsFeed>({"reviews"}, "feed.py");
        auto view = std::make_unique<QWidget>();
        UiContext::set(view.get(), request.context);
        view->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(view.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The picture's board keeps its model; nothing is sent from a picture.
        auto* model = new ReviewsModel(nullptr, {}, view.get());
        // A feed without a reviews or errors list counts as having empty ones, so the board gets
        // built in that case too.
        model->setFeed(feed.reviews.value_or(std::vector<Review>{}), feed.errors.value_or(std::vector<std::string>{}));
        layout->addWidget(new ReviewsBody(*model, request.context, view.get()));
        return view;
    });
}

}  // namespace ReviewsSnapshot
