/*
 * Takes page addresses apart with QUrl and compares them with hosts from the configuration. Scheme
 * and host are lower-cased on parsing, and configured text is trimmed and lower-cased on
 * splitting, so the plain string comparisons between them ignore case. A port of -1 means "none
 * named" on both sides, and the scheme's default then decides.
 */
#include "ads/AdsAddress.h"

#include <QUrl>

#include "base/Text.h"

namespace {

int defaultPort(const std::string& scheme) {
    if (scheme == "https") return 443;
    if (scheme == "http") return 80;
    return -1;
}

// "name:port" split at the last colon when what follows is all digits.
std::pair<std::string, int> splitConfigured(const std::string& configured) {
    std::string text = Text::lower(Text::trim(configured));
    auto colon = text.rfind(':');
    // At most five characters may follow the colon, which keeps std::stoi in range.
    // "localhost:8080" has its colon at 9 and size 14, so it splits; six digits or a trailing
    // colon leave the text whole, with port -1.
    if (colon == std::string::npos || colon + 1 == text.size() || colon + 6 < text.size()) return {text, -1};
    for (std::size_t i = colon + 1; i < text.size(); ++i)
        if (text[i] < '0' || text[i] > '9') return {text, -1};
    return {text.substr(0, colon), std::stoi(text.substr(colon + 1))};
}

}  // namespace

std::optional<AdsAddress> AdsAddress::parse(const std::string& url) {
    if (url.empty()) return std::nullopt;
    QUrl parsed(QString::fromStdString(url));
    if (!parsed.isValid() || parsed.scheme().isEmpty()) return std::nullopt;
    AdsAddress address;
    address.scheme = Text::lower(parsed.scheme().toStdString());
    address.host = Text::lower(parsed.host().toStdString());
    address.port = parsed.port();
    address.path = parsed.path(QUrl::FullyEncoded).toStdString();
    return address;
}

bool AdsAddress::on(const std::string& configured) const {
    auto [name, wanted] = splitConfigured(configured);
    if (name.empty() || host != name) return false;
    int given = port == -1 ? defaultPort(scheme) : port;
    // Without a configured port, the address must use its scheme's default: https with no port or
    // 443 matches, 8443 does not.
    if (wanted == -1) return port == -1 || port == defaultPort(scheme);
    return given == wanted;
}

bool AdsAddress::secureEnough() const { return scheme == "https" || (scheme == "http" && loopbackHost(host)); }

std::string AdsAddress::forLog() const {
    if (host.empty()) return scheme + ":" + path;
    std::string out = scheme + "://" + host;
    if (port != -1) out += ":" + std::to_string(port);
    return out + path;
}

bool loopbackHost(const std::string& host) {
    const std::string suffix = ".localhost";
    return host == "localhost" || host == "127.0.0.1" ||
           (host.size() > suffix.size() && host.compare(host.size() - suffix.size(), suffix.size(), suffix) == 0);
}

std::string configuredHostName(const std::string& configured) { return splitConfigured(configured).first; }
