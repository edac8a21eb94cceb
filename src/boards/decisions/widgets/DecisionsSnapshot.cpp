/*
 * Registers a builder that draws the decisions board outside the running app. Each request loads a
 * feed, wraps it in an inbox and hands back a plain host widget with the board body filling it.
 */
#include "boards/decisions/widgets/DecisionsSnapshot.h"

#include <QVBoxLayout>

#include "boards/decisions/widgets/DecisionsBoard.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace DecisionsSnapshot {

void install() {
    Snapshot::registerBuilder("Decisions", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        DecisionsFeed feed = Snapshot::feed<DecisionsFeed>({"decisions"}, "team.py");
        auto view = std::make_unique<QWidget>();
        // The context is attached to the host before the inbox and body are created under it.
        UiContext::set(view.get(), request.context);
        view->setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(view.get());
        layout->setContentsMargins(0, 0, 0, 0);
        auto* inbox = new DecisionsInbox(std::move(feed), {nullptr, [] {}}, view.get());
        layout->addWidget(new DecisionsBody(inbox, view.get()));
        return view;
    });
}

}  // namespace DecisionsSnapshot
