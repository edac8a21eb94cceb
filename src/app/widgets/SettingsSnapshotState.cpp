/*
 * Registers a builder that turns a slug into a settings view with canned session and keep-alive
 * states, while the popularity status is still read through the ordinary path. Callbacks left
 * unset, such as sign-in and sign-out, make their buttons do nothing.
 */
#include "app/widgets/SettingsSnapshotState.h"

#include "app/ShellLinks.h"
#include "app/Updater.h"
#include "app/widgets/SettingsView.h"
#include "app/widgets/ShellSnapshotState.h"
#include "base/Clock.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"

namespace SettingsSnapshotState {

void install() {
    Snapshot::registerBuilder("Settings", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        std::vector<std::string> parts = ShellSnapshotState::pieces(request.job.slug);
        std::optional<SettingsTab> tab = parts.empty() ? std::nullopt : SettingsTabs::fromRaw(parts[0]);
        if (!tab) throw Feed::Failure("the Settings snapshot needs a tab in its slug: ads, updates or general");
        std::optional<bool> connected;
        // "updates:signed-in" gives the updates tab with connected true; a missing or unknown
        // second piece leaves it unset.
        if (parts.size() > 1 && parts[1] == "signed-in") connected = true;
        if (parts.size() > 1 && parts[1] == "signed-out") connected = false;

        // Static because the view keeps a bare pointer to it and outlives this call.
        static PackageManagerUpdater updater;
        SettingsView::Deps deps;
        deps.connected = [connected] { return connected; };
        deps.popularity = [](std::optional<bool> connected) {
            return PopularityStatus::read(connected, false, Clock::current().now());
        };
        deps.keepAlive = [connected] {
            return KeepAliveStatus{connected == true ? KeepAliveStatus::Kind::enabled
                                                     : KeepAliveStatus::Kind::notRegistered};
        };
        deps.updater = &updater;
        const ShellLinks::About about = ShellLinks::About::current();
        deps.version = about.version;
        deps.build = about.build;
        // A fixed tab wins over the stored choice, and clicks on other tabs are then not stored.
        deps.fixedTab = tab;
        auto view = std::make_unique<SettingsView>(std::move(deps));
        UiContext::set(view.get(), request.context);
        // The constructor already refreshed once, before the context was set, so the states and
        // colours are applied again under it.
        view->refresh();
        return view;
    });
}

}  // namespace SettingsSnapshotState
