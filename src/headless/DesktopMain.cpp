// The entry of `ostralyn-desktop`: the modes that draw or browse (the windowed
// application, the snapshot renderer, the Apple Ads session), which `ostralyn`
// hands over with the same arguments. Run directly, it runs the light modes too.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsHeadless.h"
#include "app/widgets/AdsLeadInSnapshotState.h"
#include "app/widgets/CountryMenuSnapshotState.h"
#include "app/widgets/KeywordsSnapshotState.h"
#include "app/widgets/DesktopApp.h"
#include "app/widgets/QuickSwitch.h"
#include "app/widgets/DialogSnapshotState.h"
#include "app/widgets/SettingsSnapshotState.h"
#include "app/widgets/ShellSnapshotState.h"
#include "app/widgets/StatusSnapshotState.h"
#include "boards/ads/widgets/AdsSnapshot.h"
#include "boards/discover/widgets/DiscoverSnapshot.h"
#include "boards/listing/widgets/ListingSnapshot.h"
#include "boards/decisions/widgets/DecisionsSnapshot.h"
#include "boards/ratings/widgets/ReviewsSnapshot.h"
#include "boards/today/widgets/TodaySnapshot.h"
#include "boards/watch/widgets/WatchSnapshot.h"
#include "boards/ratings/widgets/RatingsSnapshot.h"
#include "boards/apps/widgets/AllCountriesSnapshot.h"
#include "headless/Entry.h"
#include "settings/UserSettings.h"
#include "ui/kit/UserMessage.h"
#include "onboarding/widgets/OnboardingSnapshot.h"
#include "import/widgets/AstroSnapshot.h"
#include "onboarding/widgets/StartView.h"
#include "connect/SecretStore.h"
#include "snapshot/SnapshotCatalog.h"
#include "snapshot/SnapshotMode.h"

namespace {

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// A "--pop-request" run leading its own process group (as the tool server
// starts it) takes the group along when it is told to end: the web engine's
// helper processes would otherwise live on without it.
void endGroupOnTerm() {
    if (::getpgrp() != ::getpid()) return;
    struct sigaction action {};
    action.sa_handler = [](int) { ::kill(0, SIGKILL); };
    ::sigaction(SIGTERM, &action, nullptr);
}

// A popularity mode: the ads console's page needs the event loop, so the
// mode runs beside it; it ends with 0 whatever its outcome.
int popularityMode(const std::function<void(const AdsHeadless::Surroundings&)>& mode) {
    return AdsHeadless::withEventLoop([&mode] {
        mode(AdsHeadless::process());
        return 0;
    });
}

// The headless mode that the arguments ask for, or none for the windowed application.
std::optional<Entry::Task> headlessMode(const std::vector<std::string>& arguments) {
    if (auto task = Entry::light(arguments)) return task;
    // A switch with a value counts only at its first occurrence, and only with a value after it.
    auto pop = std::find(arguments.begin(), arguments.end(), "--pop-request");
    if (pop != arguments.end() && pop + 1 != arguments.end()) {
        std::string path = *(pop + 1);
        return [path] {
            endGroupOnTerm();
            // A bad request file gets its answer before the console loads,
            // whose first check would otherwise reach the console for nothing.
            if (!AdsHeadless::popRequestReadable(path)) {
                AdsHeadless::popRequest({}, path);
                return 0;
            }
            return popularityMode([&path](const AdsHeadless::Surroundings& around) { AdsHeadless::popRequest(around, path); });
        };
    }
    if (has(arguments, "--keep-alive")) return [] { return popularityMode(AdsHeadless::keepAlive); };
    if (has(arguments, "--refresh-popularity")) return [] { return popularityMode(AdsHeadless::refreshAll); };
    if (has(arguments, "--snapshot-sections")) return [] { return SnapshotMode::sections(); };
    // Snapshots run with nobody there to answer a keyring prompt.
    auto batch = std::find(arguments.begin(), arguments.end(), "--snapshot-batch");
    if (batch != arguments.end() && batch + 1 != arguments.end()) {
        std::string file = *(batch + 1);
        return [arguments, file] {
            SecretStore::neverPrompt();
            return SnapshotMode::batch(arguments, file);
        };
    }
    if (auto job = Snapshot::jobFromArguments(arguments))
        return [arguments, job = *job] {
            SecretStore::neverPrompt();
            return SnapshotMode::single(arguments, job);
        };
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv, argv + argc);
    auto task = headlessMode(arguments);
    Entry::useCore({UserSettings::text, static_cast<std::string (*)(std::exception_ptr)>(UserMessage::plain)});
    Entry::prepare(task.has_value());
    // The snapshot renderer draws the window shell from the application's own pieces.
    ShellSnapshotState::install();
    SettingsSnapshotState::install();
    DialogSnapshotState::install();
    StatusSnapshotState::install();
    QuickSwitch::installSnapshot();
    CountryMenuSnapshotState::install();
    AdsLeadInSnapshotState::install();
    DiscoverSnapshot::install();
    KeywordsSnapshotState::install();
    ListingSnapshot::install();
    TodaySnapshot::install();
    WatchSnapshot::install();
    AdsSnapshot::install();
    DecisionsSnapshot::install();
    RatingsSnapshot::install();
    ReviewsSnapshot::install();
    CountriesSnapshot::install();
    OnboardingSnapshot::install();
    AstroSnapshot::install();
    StartView::installSnapshot();
    if (task) return (*task)();
    return DesktopApp::run(arguments);
}
