/*
 * Builds the console's addresses from preferences over built-in defaults, and decides whether a
 * navigation stays in the page, goes to the desktop or is dropped.
 */
#include "ads/AdsAddress.h"
#include "ads/AdsConsole.h"
#include "base/Preferences.h"
#include "base/Text.h"

namespace {

std::string schemeFor(const std::string& configured) {
    return loopbackHost(configuredHostName(configured)) ? "http" : "https";
}

}  // namespace

AdsHosts AdsHosts::fromPreferences() {
    AdsHosts hosts;
    auto read = [](const char* key, std::string& into) {
        std::string value = Text::trim(Preferences::text(key).value_or(""));
        // A key that is missing or blank after trimming leaves the default in place.
        if (!value.empty()) into = value;
    };
    read("services/adsConsole", hosts.console);
    read("services/adsSignIn", hosts.signIn);
    read("services/adsSignUp", hosts.signUp);
    read("services/adsParentDomain", hosts.parentDomain);
    return hosts;
}

std::string AdsHosts::scheme() const { return schemeFor(console); }
std::string AdsHosts::home() const { return scheme() + "://" + console + "/cm/app"; }
std::string AdsHosts::createAccount() const { return schemeFor(signUp) + "://" + signUp + "/app-store"; }

AdsNavigation decideNavigation(const std::string& url, AdsFrame frame, const AdsHosts& hosts) {
    auto address = AdsAddress::parse(url);
    // An address that does not parse is neither loaded nor handed on.
    if (!address) return {};
    if (address->scheme == "about") return {true, false};
    // An http address in the parent domain that fails secureEnough() falls through, so from a main
    // frame it opens externally.
    if (inDomain(address->host, configuredHostName(hosts.parentDomain)) && address->secureEnough()) return {true, false};
    // Only web addresses leave for the desktop; a sub-frame never opens anything.
    bool web = address->scheme == "http" || address->scheme == "https";
    return {false, frame != AdsFrame::sub && web};
}
