/*
 * Registers two snapshot builders that each put a Discover board into a bare holder widget. Both
 * go through one helper and differ in the app row, the cc value and the preset; install() has to
 * run before either name can be looked up.
 */
#include "boards/discover/widgets/DiscoverSnapshot.h"

#include <QVBoxLayout>

#include "boards/discover/widgets/DiscoverView.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/kit/UiContext.h"

namespace DiscoverSnapshot {
namespace {

std::unique_ptr<QWidget> board(const Snapshot::BuildRequest& request, AppRow app, std::string cc,
                               std::optional<DiscoverModel::Preset> preset) {
    // The context first, so the board is built for the job's width.
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    holder->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The holder is the parent of both layout and view, so the returned pointer owns the whole
    // tree.
    column->addWidget(new DiscoverView(std::move(app), std::move(cc), std::move(preset), DiscoverModel::Deps{}, {},
                                       holder.get()));
    return holder;
}

}  // namespace

void install() {
    Snapshot::registerBuilder("Discover state", [](const Snapshot::BuildRequest& request) {
        return board(request, AppRow{"sample", "sample", "Gearline"}, "fr",
                     DiscoverModel::Preset::sample(request.job.slug));
    });
    Snapshot::registerBuilder("Discover", [](const Snapshot::BuildRequest& request) {
        // The app is read straight from the request, so a request for this name must carry one.
        return board(request, *request.app, "us", std::nullopt);
    });
}

}  // namespace DiscoverSnapshot
