#pragma once
// Internal to the engine's HTTP clients: URL checks and one libcurl transfer
// on a pooled handle. Not for use outside src/http and the App Store client.

#include <optional>
#include <stop_token>
#include <string>

#include <curl/curl.h>

#include "base/Failure.h"
#include "http/HttpHeaders.h"
#include "http/HttpRequest.h"

namespace Engine::HttpTransport {

inline constexpr int kMaxRedirects = 10;

std::string lowerAscii(std::string text);
bool isLoopback(const std::string& host);

struct UrlParts {
    std::string url;
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
    bool extra = false;  // user, password, query or fragment present
};
std::optional<UrlParts> parseUrl(const std::string& text);

// The URL as it will be requested: https, or plain http to a loopback host only.
std::string checkedUrl(const std::string& text);

// A host preference is a name with an optional port, nothing that could add a path.
bool isHostName(const std::string& text);

// "scheme://host[:port]" of a loopback test endpoint in the variable, or nothing
// when it is unset or names any other host, a path, a query or user data.
std::optional<std::string> loopbackBase(const char* variable);

bool isRedirect(long status);
// Same scheme, host and port (a missing port is the scheme's default).
bool sameOrigin(const std::string& first, const std::string& second);

struct SList {
    curl_slist* list = nullptr;
    SList() = default;
    explicit SList(const Headers& headers);
    SList(const SList&) = delete;
    SList& operator=(const SList&) = delete;
    ~SList();
};

struct Answer {
    long status = 0;
    std::string body;
    std::optional<std::string> location;
    Headers headers;  // names lower-cased; the last value of a repeated name
};

// One transfer, no redirects followed. A body is sent only when given; the
// method is sent as is. Transport errors throw Failure ("URLError: …"), a
// stop request throws Cancelled. The transfer stops as soon as the answer
// passes `maxBytes`.
Answer perform(const std::string& method, const std::string& url, const curl_slist* headers,
               const std::optional<std::string>& body, double timeout, std::stop_token stop,
               std::size_t maxBytes = kAnswerCap);

}  // namespace Engine::HttpTransport
