#include "app/widgets/AdsSignOut.h"

#include "ads/AdsShared.h"
#include "ads/CookieVault.h"
#include "ads/WebAdsPage.h"
#include "settings/UserSettings.h"

namespace AdsSignOut {

std::string domain() {
    return AdsShared::made() ? AdsShared::console().hosts().parentDomain : AdsHosts::fromPreferences().parentDomain;
}

AdsSession::Steps steps(SecretStore& store) {
    return steps(store, AdsShared::forgetSession, AdsShared::releaseSession);
}

AdsSession::Steps steps(SecretStore& store, std::function<void()> forgetSession,
                        std::function<void()> releaseSession) {
    AdsSession::Steps steps;
    steps.deleteSession = [&store, forget = std::move(forgetSession)] {
        // First, so no save of the page's cookies can bring the item back after it is gone.
        forget();
        return CookieVault::remove(store);
    };
    steps.log = [](const std::string& line) { CookieVault::log(line); };
    steps.forgetProbeApp = [] { UserSettings::setText("adsProbeApp", ""); };
    steps.removeWebData = [](const std::string& domain) {
        if (AdsShared::made()) AdsShared::page().removeSiteData(domain);
    };
    steps.markSignedOut = [] {
        if (AdsShared::made()) AdsShared::console().markSignedOut();
    };
    // A check under way during the sign-out may still prove the old session.
    steps.finish = std::move(releaseSession);
    return steps;
}

}  // namespace AdsSignOut
