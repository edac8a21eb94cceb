// The App Store client's HTTP layer: query encoding, one GET through libcurl,
// the GET that waits out rate limits, the back-off hook and the service hosts.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

#include "base/Clock.h"
#include "base/JsonReader.h"
#include "base/Preferences.h"
#include "base/Text.h"
#include "http/HttpTransport.h"
#include "store/AppStore.h"

namespace Engine {

using namespace HttpTransport;

// The base class is built before status_ is set, so the text is made from the parameter.
HTTPFailure::HTTPFailure(std::int64_t status)
    : Failure("HTTPError: HTTP Error " + std::to_string(status) + ": " + reason(status)), status_(status) {}

std::string HTTPFailure::description() const {
    return "HTTP Error " + std::to_string(status_) + ": " + reason(status_);
}

std::string HTTPFailure::reason(std::int64_t status) {
    static const std::map<std::int64_t, std::string> phrases = {
        {100, "Continue"},
        {101, "Switching Protocols"},
        {200, "OK"},
        {201, "Created"},
        {202, "Accepted"},
        {204, "No Content"},
        {206, "Partial Content"},
        {300, "Multiple Choices"},
        {301, "Moved Permanently"},
        {302, "Found"},
        {303, "See Other"},
        {304, "Not Modified"},
        {307, "Temporary Redirect"},
        {308, "Permanent Redirect"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {402, "Payment Required"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {405, "Method Not Allowed"},
        {406, "Not Acceptable"},
        {407, "Proxy Authentication Required"},
        {408, "Request Timeout"},
        {409, "Conflict"},
        {410, "Gone"},
        {411, "Length Required"},
        {412, "Precondition Failed"},
        {413, "Payload Too Large"},
        {414, "URI Too Long"},
        {415, "Unsupported Media Type"},
        {416, "Range Not Satisfiable"},
        {417, "Expectation Failed"},
        {418, "I'm a Teapot"},
        {421, "Misdirected Request"},
        {422, "Unprocessable Content"},
        {425, "Too Early"},
        {426, "Upgrade Required"},
        {428, "Precondition Required"},
        {429, "Too Many Requests"},
        {431, "Request Header Fields Too Large"},
        {451, "Unavailable For Legal Reasons"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
        {505, "HTTP Version Not Supported"},
        {511, "Network Authentication Required"},
    };
    // A status without its own phrase takes the name of its class: 299 gives "Success" and 499
    // "Client Error". Whatever is left, including numbers below 100, gives "Server Error".
    if (auto it = phrases.find(status); it != phrases.end()) return it->second;
    if (status >= 100 && status < 200) return "Informational";
    if (status >= 200 && status < 300) return "Success";
    if (status >= 300 && status < 400) return "Redirection";
    if (status >= 400 && status < 500) return "Client Error";
    return "Server Error";
}

BackoffHook onBackoff;

void BackoffHook::install(std::function<void(std::int64_t)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

void BackoffHook::operator()(std::int64_t change) const {
    // The function is copied under the lock and called after it is released, so a hook may call
    // install itself without a deadlock, and a slow one does not hold up other threads. A hook
    // that is being replaced can therefore still receive a call already under way.
    std::function<void(std::int64_t)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) hook(change);
}

// Keys and values are both encoded, so "&" and "=" inside them cannot split a pair: the pair q,
// "a&b c" becomes "q=a%26b+c". No pairs give an empty text.
std::string query(const QueryPairs& pairs) {
    static const char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& text) {
        // The byte must be unsigned: a UTF-8 byte above 0x7F could otherwise be negative and index
        // kHex out of range. For 0xC3 the high half 12 gives "C" and the low half gives "3", so
        // "%C3".
        for (unsigned char byte : text) {
            bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
                         byte == '-' || byte == '.' || byte == '_' || byte == '~';
            if (byte == ' ') {
                out += '+';
            } else if (plain) {
                out += static_cast<char>(byte);
            } else {
                out += '%';
                out += kHex[byte >> 4];
                out += kHex[byte & 0x0F];
            }
        }
    };
    std::string out;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        if (i) out += '&';
        encode(out, pairs[i].first);
        out += '=';
        encode(out, pairs[i].second);
    }
    return out;
}

std::string request(const std::string& url, const Headers& headers, double timeout, std::stop_token stop) {
    std::string current = checkedUrl(url);
    // The list owns the header lines that perform is given, so it lives outside the loop and
    // serves each hop.
    SList list(headers);
    // Redirects are followed here, not by libcurl, so each target passes the https check.
    for (int redirects = 0;; ++redirects) {
        Answer answer = perform("GET", current, list.list, std::nullopt, timeout, stop);
        // A redirect status without a location is not followed; it falls through to the range
        // check and throws HTTPFailure.
        if (isRedirect(answer.status) && answer.location) {
            // The count is checked before following, so kMaxRedirects redirects are followed and
            // the next one fails. The time-out applies to each hop, not to the whole chain.
            if (redirects == kMaxRedirects) throw Failure("URLError: too many HTTP redirects");
            current = checkedUrl(*answer.location);
            continue;
        }
        if (answer.status < 200 || answer.status > 299) throw HTTPFailure(answer.status);
        return std::move(answer.body);
    }
}

// At most three requests with two waits between them, so a persistent 429 reaches the caller after
// 60 s of waiting plus the requests.
std::string get(const std::string& url, const Headers& headers, std::stop_token stop) {
    for (int attempt = 0;; ++attempt) {
        try {
            return request(url, headers, kStoreTimeout, stop);
        } catch (const HTTPFailure& failure) {
            auto status = failure.status();
            // Other statuses, and the third failure in a row, go straight to the caller. Failures
            // that are not an HTTPFailure are not caught here and so are never retried.
            if ((status != 403 && status != 429 && status != 503) || attempt == 2) throw;
        }
        // Every +1 is matched by one -1, even when the wait is cancelled.
        struct Report {
            Report() { onBackoff(+1); }
            ~Report() { onBackoff(-1); }
        };
        bool stopped;
        {
            // The inner block ends the report as soon as the wait is over, so neither the next
            // request nor the throw below counts as waiting.
            Report report;
            stopped = Clock::current().sleep(std::chrono::seconds(30), stop);
        }
        if (stopped) throw Cancelled();
    }
}

// 503 is left out although get waits for it too: a service that is unavailable is not a refusal
// for asking too often. The pointer form of the cast gives null for other exception types.
bool isThrottle(const std::exception& error) {
    auto* failure = dynamic_cast<const HTTPFailure*>(&error);
    return failure && (failure->status() == 403 || failure->status() == 429);
}

std::string storeBase(StoreService service) {
    // A loopback test endpoint replaces scheme, host and port of every App Store service.
    if (auto base = loopbackBase("VT_STORE_ENDPOINT")) return *base;
    struct Host {
        const char* key;
        const char* fallback;
    };
    static const std::map<StoreService, Host> hosts = {
        {StoreService::search, {"services/appStoreSearch", "search.itunes.apple.com"}},
        {StoreService::web, {"services/appStoreWeb", "apps.apple.com"}},
        {StoreService::lookup, {"services/appStoreLookup", "itunes.apple.com"}},
        {StoreService::lockup, {"services/appStoreLockup", "uclient-api.itunes.apple.com"}},
    };
    // at() throws for a missing key, so a new StoreService value needs an entry in the table.
    const Host& host = hosts.at(service);
    // A preference that is absent, empty or only blanks selects the default host. Text that is
    // there but is no host name fails below instead of falling back.
    std::string name = Text::trim(Preferences::text(host.key).value_or(""));
    if (name.empty()) name = host.fallback;
    if (!isHostName(name))
        throw Failure("ValueError: the preference " + std::string(host.key) + " is not a host name");
    return "https://" + name;
}

Value jsonObject(const std::string& body) {
    Value parsed = JsonReader::parse(Text::validUtf8(body));
    // Tested before the object check, because a discarded value is not an object either and would
    // get the wrong message.
    if (parsed.is_discarded()) throw Failure("The data couldn’t be read because it isn’t in the correct format.");
    if (!parsed.is_object()) throw Failure("TypeError: expected a JSON object");
    return parsed;
}

}  // namespace Engine
