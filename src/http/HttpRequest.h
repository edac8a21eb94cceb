#pragma once
// One HTTP exchange of any method for the engine's clients of outside
// services: https only (plain http to a loopback host), TLS verified, a
// time-out and a cap on the answer (16 MiB unless the caller gives a smaller
// one). Any status is an answer.

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>

#include "base/Failure.h"
#include "http/HttpHeaders.h"

namespace Engine {

// Answers are small documents; anything larger is refused.
inline constexpr std::size_t kAnswerCap = 16 * 1024 * 1024;

struct HttpAnswer {
    long status = 0;
    Headers headers;  // names lower-cased
    std::string body;
};

// Sends the request; a GET follows up to ten redirects, each checked like
// the first URL, other methods return a redirect as their answer. Transport
// errors throw Failure ("URLError: …"), a stop request Cancelled; an answer
// longer than `maxBytes` is a failure, and no more of it is read.
HttpAnswer send(const std::string& method, const std::string& url, const Headers& headers,
                const std::optional<std::string>& body, double timeout, std::stop_token stop = {},
                std::size_t maxBytes = kAnswerCap);

// "scheme://host[:port]" of a loopback test endpoint in the environment
// variable, or nothing when it is unset or not loopback.
std::optional<std::string> loopbackEndpoint(const char* variable);
// True when the URL parses, its scheme is http or https and its host is
// exactly "localhost" or "127.0.0.1".
bool isLoopbackUrl(const std::string& url);
// The desktop Safari user agent, for services that answer browsers only.
inline constexpr const char* kBrowserUserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 "
    "Safari/605.1.15";
// "https://" + the services preference (a host with an optional port), or the fallback host.
std::string serviceBase(const std::string& key, const std::string& fallback);

}  // namespace Engine
