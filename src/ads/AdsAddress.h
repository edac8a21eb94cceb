#pragma once
// An address of the ads console's page taken apart, and the host rules the
// console shares: matching a configured "host[:port]", loopback names, and
// which scheme a host must be reached over.

#include <optional>
#include <string>

struct AdsAddress {
    std::string scheme;  // lower case
    std::string host;    // lower case, without the port; empty for "about:" and the like
    int port = -1;       // -1 when the address names none
    std::string path;

    // Nothing for an empty or unreadable address.
    static std::optional<AdsAddress> parse(const std::string& url);

    // True when this address is on a configured host ("name" or "name:port").
    bool on(const std::string& configured) const;
    // https, or plain http for a loopback host.
    bool secureEnough() const;
    // Scheme, host and path only: queries of sign-in pages carry tokens.
    std::string forLog() const;
};

// localhost, any *.localhost name and 127.0.0.1.
bool loopbackHost(const std::string& host);
// The host name of a configured "name[:port]", lower-cased.
std::string configuredHostName(const std::string& configured);
// Whether a host or cookie domain is the parent domain or lies under it
// (exact and case-sensitive; "notapple.com" is not under "apple.com").
// Inline, for the web page library, which links nothing of the program.
inline bool inDomain(const std::string& host, const std::string& parent) {
    return !parent.empty() && (host == parent || host.ends_with("." + parent));
}
