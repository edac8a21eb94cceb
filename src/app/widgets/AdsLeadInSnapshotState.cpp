#include "app/widgets/AdsLeadInSnapshotState.h"

#include "ads/AdsConsole.h"
#include "ads/AdsLoginView.h"
#include "snapshot/SnapshotBuilders.h"

namespace AdsLeadInSnapshotState {

void install() {
    Snapshot::registerBuilder("Ads lead-in", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        // The hosts come from the preferences as the console would read them;
        // the console itself would load its page and probe the session.
        const QString createAccount = QString::fromStdString(AdsHosts::fromPreferences().createAccount());
        auto view = std::make_unique<AdsLeadIn>([] {}, createAccount, nullptr, [](const QUrl&) {});
        UiContext::set(view.get(), request.context);
        return view;
    });
}

}  // namespace AdsLeadInSnapshotState
