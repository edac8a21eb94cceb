/*
 * Builds one alert, chosen by the request's slug, with no window behind it. alert() makes the box,
 * mostly through the ShellDialogs and SceneWindows factories, and the builder then sets the
 * request's UI context on it and returns it to the renderer.
 */
#include "app/widgets/DialogSnapshotState.h"

#include "app/AdsSession.h"
#include "app/MoveToApplications.h"
#include "app/RootModel.h"
#include "app/Updater.h"
#include "app/widgets/SceneWindows.h"
#include "app/widgets/ShellDialogs.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"

namespace DialogSnapshotState {

namespace {

// The boxes get no parent, so the returned pointer is their only owner. Slugs match exactly:
// "Sign-out" or an empty slug reaches the throw.
std::unique_ptr<AlertDialog> alert(const std::string& slug) {
    if (slug == "remove")
        return ShellDialogs::removalBox("Remove Sky Notes: Daily Journal?", RootModel::kRemovalText, nullptr);
    if (slug == "error")
        return AlertDialog::informing("Sky Notes wasn't removed", "The keyword database is busy. Try again in a moment.",
                                      nullptr);
    if (slug == "about") return ShellDialogs::aboutBox(ShellLinks::About::current(), nullptr);
    // The place is fixed here, so where the renderer itself runs from doesn't choose the prompt.
    if (slug == "move") return ShellDialogs::moveBox(MoveToApplications::prompt(ShellRestore::Place::appImage), nullptr);
    if (slug == "sign-out") return SceneWindows::signOutBox(AdsSession::kQuestion, AdsSession::kExplanation, nullptr);
    if (slug == "updates") return AlertDialog::informing(PackageManagerUpdater::kReason, {}, nullptr);
    throw Feed::Failure("the Dialog snapshot needs one of remove, error, about, move, sign-out, updates");
}

}  // namespace

void install() {
    Snapshot::registerBuilder("Dialog", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        std::unique_ptr<AlertDialog> dialog = alert(request.job.slug);
        UiContext::set(dialog.get(), request.context);
        return dialog;
    });
}

}  // namespace DialogSnapshotState
