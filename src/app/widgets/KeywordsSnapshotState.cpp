/*
 * Registers the snapshot builders that picture the keywords board. They differ in where the app,
 * the country and the preview come from, and all end in board(), which puts a KeywordsView into a
 * holder carrying the job's context. For the live variant, live() first reads the job's slug into
 * a choice of app, country and panel. install() has to run before a snapshot asks for one of these
 * names.
 */
#include "app/widgets/KeywordsSnapshotState.h"

#include <algorithm>

#include <QVBoxLayout>

#include "app/widgets/ShellSnapshotState.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace KeywordsSnapshotState {
namespace {

// The caller owns the holder, and the view goes with it as its child. An empty preview is handed
// on as it is.
std::unique_ptr<QWidget> board(const Snapshot::BuildRequest& request, AppRow app, std::string cc,
                               std::optional<KeywordsPreview> preview) {
    // The context first, so the board is built for the job's width.
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    holder->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    // Only the feed runner is set; the other dependencies keep their defaults.
    KeywordsView::Deps deps;
    deps.controller.feeds = &Snapshot::runner();
    column->addWidget(new KeywordsView(std::move(app), std::move(cc), "", std::move(preview), deps, holder.get()));
    return holder;
}

}  // namespace

// The first piece names the app and the second, if there is one, the country. The pieces
// "gearline", "fr" and "inspector" choose that app in "fr" with the panel open; "gearline" alone
// leaves the country and the panel at their defaults. No pieces give no choice.
std::optional<LiveChoice> live(const std::string& slug) {
    const std::vector<std::string> parts = ShellSnapshotState::pieces(slug);
    if (parts.empty()) return std::nullopt;
    LiveChoice choice{parts[0]};
    if (parts.size() > 1) choice.cc = parts[1];
    // Live data in every field: nothing frozen, only the panel chosen.
    choice.preview.live = true;
    choice.preview.board.reset();
    choice.preview.rating.reset();
    choice.preview.connected.reset();
    if (std::find(parts.begin(), parts.end(), "inspector") != parts.end()) choice.preview.inspector = true;
    return choice;
}

void install() {
    Snapshot::registerBuilder("Keywords state", [](const Snapshot::BuildRequest& request) {
        return board(request, AppRow{"6700000002", "gearline", "Gearline"}, "fr",
                     KeywordsPreview::state(request.job.slug));
    });
    Snapshot::registerBuilder("Keywords live", [](const Snapshot::BuildRequest& request) {
        std::optional<LiveChoice> choice = live(request.job.slug);
        // Taken out here because the failure message below needs a name even when there is no
        // choice.
        const std::string first = choice ? choice->app : std::string();
        // Kept in a local because `match` points into it until the board is built.
        const std::vector<AppRow> apps = Snapshot::apps();
        // Slugs are searched through all the apps before ids are, so a slug wins over another
        // app's equal id.
        auto match = std::find_if(apps.begin(), apps.end(), [&](const AppRow& a) { return a.slug == first; });
        if (match == apps.end())
            match = std::find_if(apps.begin(), apps.end(), [&](const AppRow& a) { return a.id == first; });
        // Has to come before `match` and `choice` are dereferenced below. Throwing ends this build
        // with a message naming the app asked for.
        if (!choice || match == apps.end()) throw Feed::Failure("no app " + first);
        return board(request, *match, choice->cc, choice->preview);
    });
    Snapshot::registerBuilder("Keywords", [](const Snapshot::BuildRequest& request) {
        // Needs a request that carries an app, as it is dereferenced without a test.
        return board(request, *request.app, "us", std::nullopt);
    });
}

}  // namespace KeywordsSnapshotState
