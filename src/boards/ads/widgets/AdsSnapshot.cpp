/*
 * Registers a builder under the name "Apple Ads" that reads the app's "adsboard" feed and hosts an
 * AdsBody directly, without AdsView's loading. The host owns its layout and the body through Qt
 * parenting, and the caller owns the host.
 */
#include "boards/ads/widgets/AdsSnapshot.h"

#include <QVBoxLayout>

#include "boards/ads/widgets/AdsBoard.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace AdsSnapshot {

void install() {
    Snapshot::registerBuilder("Apple Ads", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        AdsBoardFeed feed = Snapshot::feed<AdsBoardFeed>({"adsboard", request.app->id}, "feed.py");
        // The context first, so the body is built for the job's width.
        auto view = std::make_unique<QWidget>();
        UiContext::set(view.get(), request.context);
        view->setAutoFillBackground(true);
        auto* column = new QVBoxLayout(view.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new AdsBody(std::move(feed), view.get()));
        return view;
    });
}

}  // namespace AdsSnapshot
