#include "boards/today/widgets/TodaySnapshot.h"

#include <QVBoxLayout>

#include "boards/today/widgets/TodayBoard.h"
#include "feeds/DecisionRecords.h"
#include "feeds/ListingRecords.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace TodaySnapshot {
namespace {

std::unique_ptr<QWidget> holder(const Snapshot::BuildRequest& request) {
    auto view = std::make_unique<QWidget>();
    UiContext::set(view.get(), request.context);
    view->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(view.get());
    layout->setContentsMargins(0, 0, 0, 0);
    return view;
}

}  // namespace

void install() {
    Snapshot::registerBuilder("Today", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        // The counters are a picture's extras: a feed that does not answer
        // leaves its counter empty and the picture is drawn all the same.
        std::optional<std::int64_t> waiting, needReply;
        try {
            waiting = TodayCounts::waiting(Snapshot::feed<DecisionsFeed>({"decisions"}, "team.py"));
        } catch (...) {
            // No waiting count: the picture shows the overview without it.
        }
        try {
            needReply = TodayCounts::needReply(Snapshot::feed<ReviewsFeed>({"reviews"}, "feed.py"));
        } catch (...) {
            // No reply count: the picture shows the overview without it.
        }
        TodayFeed feed = Snapshot::feed<TodayFeed>({"today"}, "today.py");
        auto view = holder(request);
        view->layout()->addWidget(new TodayBody(feed, {}, waiting, needReply, {}, std::nullopt, {}, view.get()));
        return view;
    });
    Snapshot::registerBuilder("Today state", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        auto view = holder(request);
        view->layout()->addWidget(new TodayView({}, 4, 0, TodaySample::state(request.job.slug), {}, view.get()));
        return view;
    });
}

}  // namespace TodaySnapshot
