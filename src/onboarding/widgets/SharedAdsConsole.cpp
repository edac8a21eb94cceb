#include "onboarding/widgets/SharedAdsConsole.h"

#include "ads/AdsShared.h"

SharedAdsConsole::SharedAdsConsole(std::function<void()> open, QObject* parent)
    : OnboardingConsole(parent), open_(std::move(open)) {
    follow();
}

std::optional<bool> SharedAdsConsole::connected() const {
    return AdsShared::made() ? AdsShared::console().state().connected : std::nullopt;
}

void SharedAdsConsole::openSignIn() {
    if (open_) open_();
    const bool fresh = !following_;
    follow();
    // The window made the console just now: whatever it knows already is news.
    if (fresh && following_) emit changed();
}

void SharedAdsConsole::follow() {
    if (following_ || !AdsShared::made()) return;
    // The console publishes from whichever thread changed it.
    following_ = connect(&AdsShared::console(), &AdsConsole::changed, this, [this] { emit changed(); },
                         Qt::QueuedConnection);
}
