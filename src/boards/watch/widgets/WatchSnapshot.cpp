/*
 * Registers two snapshot builders that turn a job into a finished board widget. Each fetches its
 * feed through report and passes it to board, which puts a WatchBody into a holder carrying the
 * job's context. The plain builder uses the request's app and a fixed country, while the state
 * builder reads both from the slug and also loads the rivals' icons.
 */
#include "boards/watch/widgets/WatchSnapshot.h"

#include <QStringList>
#include <QVBoxLayout>

#include "boards/watch/widgets/WatchBody.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"

namespace WatchSnapshot {
namespace {

// The period is fixed at 30 days for both builders; only app and country vary.
WatchFeed report(const std::string& app, const std::string& cc) {
    return Snapshot::feed<WatchFeed>({"watch", app, "--days", "30", "--cc", cc}, "kw_engine.py");
}

std::unique_ptr<QWidget> board(const Snapshot::BuildRequest& request, WatchFeed feed, std::string cc,
                               std::optional<std::string> appID, std::optional<std::vector<RivalAvatar>> avatars,
                               std::function<void()> addRivals) {
    // The context first, so the body is built for the job's width.
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    holder->setAutoFillBackground(true);
    auto* column = new QVBoxLayout(holder.get());
    column->setContentsMargins(0, 0, 0, 0);
    // The holder is the body's parent, so the returned pointer owns the whole tree.
    column->addWidget(new WatchBody(std::move(feed), std::move(cc), std::move(appID), std::move(avatars), false,
                                    std::nullopt, std::move(addRivals), holder.get()));
    return holder;
}

}  // namespace

void install() {
    Snapshot::registerBuilder("Watch", [](const Snapshot::BuildRequest& request) {
        return board(request, report(request.app->id, "us"), "us", std::nullopt, std::nullopt, nullptr);
    });
    Snapshot::registerBuilder("Watch state", [](const Snapshot::BuildRequest& request) {
        // Colon slug: app id, then optionally a country.
        const QStringList pieces = QString::fromStdString(request.job.slug).split(':', Qt::SkipEmptyParts);
        // Empty pieces are dropped, so a slug of ":" ends here too, and pieces after the second
        // are ignored.
        if (pieces.isEmpty()) throw Feed::Failure("Watch state needs an app id, as in 1234567890:us");
        const std::string app = pieces[0].toStdString();
        const std::string cc = pieces.size() > 1 ? pieces[1].toStdString() : std::string("us");
        // The user's apps, as the window knows them, so they go by their stored names.
        Snapshot::apps();
        WatchFeed feed = report(app, cc);
        // Waits for the load to finish, so the board is built with its icons already there.
        std::vector<RivalAvatar> avatars = Snapshot::await(RivalAvatar::load(app, cc));
        return board(request, std::move(feed), cc, app, std::move(avatars), [] {});
    });
}

}  // namespace WatchSnapshot
