/*
 * Sends a request through the shared libcurl transport and follows redirects itself, so that every
 * new address passes the URL check and credentials can be dropped between hops. send() repeats
 * perform() with the current address and header list until an answer is not to be followed. The
 * other functions decide which loopback and service addresses clients may use.
 */
#include "http/HttpRequest.h"

#include <memory>

#include "base/Preferences.h"
#include "base/Text.h"
#include "http/HttpTransport.h"

namespace Engine {

using namespace HttpTransport;

HttpAnswer send(const std::string& method, const std::string& url, const Headers& headers,
                const std::optional<std::string>& body, double timeout, std::stop_token stop,
                std::size_t maxBytes) {
    std::string current = checkedUrl(url);
    Headers sent = headers;
    auto list = std::make_unique<SList>(sent);
    for (int redirects = 0;; ++redirects) {
        Answer answer = perform(method, current, list->list, body, timeout, stop, maxBytes);
        // Only a GET is repeated at a new address; a change is never resent elsewhere.
        if (method == "GET" && !body && isRedirect(answer.status) && answer.location) {
            // Tested before following, so exactly kMaxRedirects hops are made and one more
            // redirect throws.
            if (redirects == kMaxRedirects) throw Failure("URLError: too many HTTP redirects");
            std::string next = checkedUrl(*answer.location);
            // Credentials were given for one origin; another host never sees them,
            // not even when a later redirect leads back.
            if (!sameOrigin(current, next) && std::erase_if(sent, [](const auto& header) {
                    std::string name = lowerAscii(header.first);
                    return name == "authorization" || name == "cookie";
                }))
                list = std::make_unique<SList>(sent);
            current = next;
            continue;
        }
        return {answer.status, std::move(answer.headers), std::move(answer.body)};
    }
}

std::optional<std::string> loopbackEndpoint(const char* variable) { return loopbackBase(variable); }

bool isLoopbackUrl(const std::string& url) {
    auto parts = parseUrl(url);
    return parts && (parts->scheme == "http" || parts->scheme == "https") &&
           (parts->host == "localhost" || parts->host == "127.0.0.1");
}

// A blank preference counts as unset. The name check also covers the fallback, and it refuses "/"
// and "@", so the value cannot add a path or user name to the address.
std::string serviceBase(const std::string& key, const std::string& fallback) {
    std::string name = Text::trim(Preferences::text(key).value_or(""));
    if (name.empty()) name = fallback;
    if (!isHostName(name)) throw Failure("ValueError: the preference " + key + " is not a host name");
    return "https://" + name;
}

}  // namespace Engine
