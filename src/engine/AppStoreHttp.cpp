// The App Store client's HTTP layer: query encoding, one GET through libcurl,
// the GET that waits out rate limits, the back-off hook and the service hosts.

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "engine/AppStore.h"
#include "engine/Clock.h"
#include "engine/Preferences.h"
#include "engine/Text.h"

namespace Engine {
namespace {

// Answers are small JSON, property-list or HTML documents; anything larger is refused.
constexpr std::size_t kBodyCap = 16 * 1024 * 1024;
// A chain may hold ten redirects: the answer to the eleventh request must be final, or request()
// gives up.
constexpr int kMaxRedirects = 10;

// Changes only A to Z and leaves every other byte alone, so the result does not depend on the
// locale.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isLoopback(const std::string& host) {
    std::string name = lowerAscii(host);
    return name == "localhost" || name == "127.0.0.1";
}

// The pieces of one parsed URL. The port is filled only when the URL names one, and the scheme is
// in lower case so that it can be compared directly.
struct UrlParts {
    std::string url;
    std::string scheme;
    std::string host;
    std::string port;
    std::string path;
    bool extra = false;  // user, password, query or fragment present
};

// Lets libcurl take the text apart, so the checks here and the later request agree on where the
// host ends. Gives nothing when the text does not parse or lacks a scheme or host; a missing port
// or path only leaves its field empty.
std::optional<UrlParts> parseUrl(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), curl_url_cleanup);
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // libcurl answers a missing part with an error code, which becomes nothing here. The string it
    // hands out is the caller's to free, hence the copy before curl_free.
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (curl_url_get(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out = value;
        curl_free(value);
        return out;
    };
    UrlParts parts;
    auto url = part(CURLUPART_URL), scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST);
    if (!url || !scheme || !host) return std::nullopt;
    parts.url = *url;
    parts.scheme = lowerAscii(*scheme);
    parts.host = *host;
    parts.port = part(CURLUPART_PORT).value_or("");
    parts.path = part(CURLUPART_PATH).value_or("");
    parts.extra = part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_QUERY) ||
                  part(CURLUPART_FRAGMENT);
    return parts;
}

// The URL as it will be requested: https, or plain http to a loopback host only.
std::string checkedUrl(const std::string& text) {
    auto parts = parseUrl(text);
    if (!parts) throw Failure("ValueError: invalid URL");
    bool allowed = parts->scheme == "https" || (parts->scheme == "http" && isLoopback(parts->host));
    if (!allowed) throw Failure("ValueError: refusing a request that is not https");
    // Returns the URL as libcurl put it together from the parts just checked, not the caller's
    // text, so what was checked is what is requested.
    return parts->url;
}

// Easy handles are reused so connections stay open between requests; DNS
// answers and TLS sessions are shared among all handles.
class HandlePool {
public:
    // Runs once, on the first call of pool(), so the global set-up comes before any handle exists.
    // The lock functions go in before the shared kinds of data, since several threads use the
    // share at once.
    HandlePool() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        share_ = curl_share_init();
        curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
        curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
        curl_share_setopt(share_, CURLSHOPT_USERDATA, this);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    // Takes the handle released last, or makes a new one when none is idle. The lock covers only
    // the list, so creating a handle does not hold up other threads.
    CURL* acquire() {
        CURL* handle = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                handle = idle_.back();
                idle_.pop_back();
            }
        }
        if (!handle) handle = curl_easy_init();
        if (!handle) throw Failure("URLError: the HTTP client could not start");
        return handle;
    }

    // The reset drops all options, among them pointers to perform()'s local variables, but keeps
    // the open connections. It must come before the handle enters the list, where another thread
    // can take it at once.
    void release(CURL* handle) {
        curl_easy_reset(handle);
        std::lock_guard lock(mutex_);
        // At most 16 idle handles are kept; a further one is closed together with its connections.
        if (idle_.size() < 16) idle_.push_back(handle);
        else curl_easy_cleanup(handle);
    }

    CURLSH* share() const { return share_; }

private:
    // libcurl calls this before it touches shared data. Each kind of data has its own mutex, so a
    // DNS lookup does not wait for a TLS session. The access mode is ignored: readers lock each
    // other out too.
    static void lockShare(CURL*, curl_lock_data data, curl_lock_access, void* pool) {
        static_cast<HandlePool*>(pool)->locks_[static_cast<std::size_t>(data) % kLocks].lock();
    }
    static void unlockShare(CURL*, curl_lock_data data, void* pool) {
        static_cast<HandlePool*>(pool)->locks_[static_cast<std::size_t>(data) % kLocks].unlock();
    }

    static constexpr std::size_t kLocks = CURL_LOCK_DATA_LAST;
    std::mutex mutex_;
    std::vector<CURL*> idle_;
    CURLSH* share_ = nullptr;
    std::array<std::mutex, kLocks> locks_;
};

// The one pool of the process. The static makes its creation happen once even when several threads
// ask first at the same time.
HandlePool& pool() {
    // Never destroyed: requests on other threads may still be running at exit.
    static HandlePool* shared = new HandlePool();
    return *shared;
}

// What the two libcurl callbacks share with perform() during one request. libcurl holds only its
// address, so it must stay in place until curl_easy_perform returns.
struct Transfer {
    std::string body;
    bool tooLarge = false;
    std::stop_token stop;
};

// Collects the body piece by piece. Returning fewer bytes than offered makes libcurl end the
// transfer, and tooLarge records why. With 16,777,000 bytes stored, a piece of 216 still fits
// exactly, while one of 300 is refused whole.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > kBodyCap) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// A result other than zero makes libcurl abort. It calls this about once a second even when no
// data moves, so a stop request can also end a stalled transfer.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

// Borrows a pool handle for one scope, so it goes back on every way out of perform(), exceptions
// included. It cannot be copied, since two owners would release the same handle twice.
class Handle {
public:
    Handle() : handle_(pool().acquire()) {}
    ~Handle() { pool().release(handle_); }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    CURL* get() const { return handle_; }

private:
    CURL* handle_;
};

struct SList {
    curl_slist* list = nullptr;
    ~SList() { curl_slist_free_all(list); }
};

struct Answer {
    long status = 0;
    std::string body;
    std::optional<std::string> location;
};

// Makes one request without following redirects. Any HTTP status is returned as an answer; only a
// stop, an oversized body or a failed transfer throws.
Answer perform(const std::string& url, const curl_slist* headers, double timeout, std::stop_token stop) {
    if (stop.stop_requested()) throw Cancelled();
    Handle handle;
    CURL* curl = handle.get();
    Transfer transfer;
    transfer.stop = stop;
    char error[CURL_ERROR_SIZE] = {0};
    // Seconds become whole milliseconds, at least one, because libcurl reads zero as no limit: 30
    // gives 30000 and 0 gives 1. The limit covers the entire transfer, not just connecting.
    auto millis = static_cast<long>(std::lround(std::max(timeout, 0.001) * 1000));

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    // libcurl does not copy this list, so it must outlive the transfer; request() owns it.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, millis);
    // Keeps libcurl from using signals for its timeouts, which would not work with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // Refuses an answer by its announced length before the body is read; receive() keeps count for
    // answers that announce none.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kBodyCap));
    curl_easy_setopt(curl, CURLOPT_SHARE, pool().share());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, receive);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);

    CURLcode code = curl_easy_perform(curl);
    // The stop is looked at before any other result, so a cancelled request ends as Cancelled even
    // if its answer had just arrived or another error came first.
    if (code == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) throw Cancelled();
    // Must come before the general check: a body cut off by receive() reaches this point as an
    // ordinary write error.
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw Failure("URLError: the answer is larger than 16 MiB");
    // The buffer holds the more exact message, but libcurl may leave it empty; then the general
    // text for the code is used.
    if (code != CURLE_OK) throw Failure(std::string("URLError: ") + (error[0] ? error : curl_easy_strerror(code)));

    Answer answer;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    char* location = nullptr;
    // This is the absolute target, with a relative Location already resolved against the current
    // URL. The string belongs to the handle and must be copied before the handle returns to the
    // pool.
    if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        answer.location = location;
    answer.body = std::move(transfer.body);
    return answer;
}

// 300 and 304 are left out, so request() reports them as failures.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A host preference is a name with an optional port, nothing that could add a path.
bool isHostName(const std::string& text) {
    // Colon and brackets are allowed for a port and for IPv6, as in [::1]:8443. A slash, an @ or a
    // question mark is refused.
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

}  // namespace

HTTPFailure::HTTPFailure(std::int64_t status)
    : Failure("HTTPError: HTTP Error " + std::to_string(status) + ": " + reason(status)), status_(status) {}

std::string HTTPFailure::description() const {
    return "HTTP Error " + std::to_string(status_) + ": " + reason(status_);
}

// Codes outside the table get the name of their class: 299 is "Success" and 499 "Client Error".
// Whatever is left, including numbers below 100, ends as "Server Error".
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

// Copies the hook under the lock and calls it outside, so a hook may install another one without a
// deadlock. A hook just replaced can therefore still get a call that had already begun. Without a
// hook nothing happens.
void BackoffHook::operator()(std::int64_t change) const {
    std::function<void(std::int64_t)> hook;
    {
        std::lock_guard lock(mutex_);
        hook = hook_;
    }
    if (hook) hook(change);
}

// Joins the pairs in their given order, form-encoded: the pair term and "a b&c" becomes
// term=a+b%26c. No pairs give an empty text.
std::string query(const QueryPairs& pairs) {
    static const char kHex[] = "0123456789ABCDEF";
    auto encode = [](std::string& out, const std::string& text) {
        // Works on bytes, so é in UTF-8 becomes %C3%A9. They must be unsigned: a negative value
        // would index outside kHex.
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

// Returns the body of a 2xx answer and throws HTTPFailure for any other final status. The timeout
// applies to each hop anew, so a chain of redirects can take several times as long.
std::string request(const std::string& url, const Headers& headers, double timeout, std::stop_token stop) {
    std::string current = checkedUrl(url);
    SList list;
    for (const auto& [name, value] : headers) {
        std::string field = name + ": " + value;
        // On failure curl_slist_append returns null and leaves the old list as it was, so
        // list.list is replaced only after success and its destructor still frees everything.
        curl_slist* grown = curl_slist_append(list.list, field.c_str());
        if (!grown) throw Failure("URLError: the HTTP client could not start");
        list.list = grown;
    }
    // Redirects are followed here, not by libcurl, so each target passes the https check.
    for (int redirects = 0;; ++redirects) {
        Answer answer = perform(current, list.list, timeout, stop);
        // A redirect status without a target falls through and is thrown as an HTTPFailure.
        if (isRedirect(answer.status) && answer.location) {
            if (redirects == kMaxRedirects) throw Failure("URLError: too many HTTP redirects");
            current = checkedUrl(*answer.location);
            continue;
        }
        if (answer.status < 200 || answer.status > 299) throw HTTPFailure(answer.status);
        return std::move(answer.body);
    }
}

// Sends up to three requests with 30 seconds between them, so the waits alone can take a minute.
// Only 403, 429 and 503 are tried again; other failures, and the third of these, go to the caller.
std::string get(const std::string& url, const Headers& headers, std::stop_token stop) {
    for (int attempt = 0;; ++attempt) {
        try {
            return request(url, headers, 30, stop);
        } catch (const HTTPFailure& failure) {
            auto status = failure.status();
            if ((status != 403 && status != 429 && status != 503) || attempt == 2) throw;
        }
        // Every +1 is matched by one -1, even when the wait is cancelled.
        struct Report {
            Report() { onBackoff(+1); }
            ~Report() { onBackoff(-1); }
        };
        // Declared outside the block so that the -1 is reported before Cancelled is thrown or the
        // next request starts.
        bool stopped;
        {
            Report report;
            stopped = Clock::current().sleep(std::chrono::seconds(30), stop);
        }
        if (stopped) throw Cancelled();
    }
}

// Narrower than the retry in get(): 503 is waited out there but does not count here.
bool isThrottle(const std::exception& error) {
    auto* failure = dynamic_cast<const HTTPFailure*>(&error);
    return failure && (failure->status() == 403 || failure->status() == 429);
}

// Returns scheme and host without a slash at the end, so the caller's path must bring its own.
std::string storeBase(StoreService service) {
    // A loopback test endpoint replaces scheme, host and port of every App Store service.
    if (const char* endpoint = std::getenv("VT_STORE_ENDPOINT"); endpoint && *endpoint) {
        auto parts = parseUrl(endpoint);
        if (parts && (parts->scheme == "http" || parts->scheme == "https") && isLoopback(parts->host) &&
            !parts->extra && (parts->path.empty() || parts->path == "/"))
            return parts->scheme + "://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port);
    }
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
    const Host& host = hosts.at(service);
    // A missing or blank preference falls back to the built-in host, but a filled-in one that is
    // no host name is an error.
    std::string name = Text::trim(Preferences::text(host.key).value_or(""));
    if (name.empty()) name = host.fallback;
    if (!isHostName(name))
        throw Failure("ValueError: the preference " + std::string(host.key) + " is not a host name");
    return "https://" + name;
}

// Valid JSON that is not an object, such as a list, fails as well, so callers can look up members
// without checking.
Value jsonObject(const std::string& body) {
    Value parsed;
    try {
        parsed = Value::parse(Text::validUtf8(body));
    } catch (const Value::parse_error&) {
        throw Failure("The data couldn’t be read because it isn’t in the correct format.");
    }
    if (!parsed.is_object()) throw Failure("TypeError: expected a JSON object");
    return parsed;
}

// Gives a whole number the same text however the JSON wrote it: 123 and 123.0 both become "123".
// Null, booleans, lists and objects become "None".
std::string idText(const Value& member) {
    if (member.is_string()) return member.get<std::string>();
    // Asked first because an unsigned number also counts as an integer, and one above the signed
    // range would come out wrong below.
    if (member.is_number_unsigned()) return std::to_string(member.get<std::uint64_t>());
    if (member.is_number_integer()) return std::to_string(member.get<std::int64_t>());
    if (member.is_number_float()) {
        double value = member.get<double>();
        // The bound lies under the largest 64-bit integer, about 9.2e18, so the cast cannot
        // overflow. Fractions and larger values get the shortest text that reads back as the same
        // number.
        if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e18)
            return std::to_string(static_cast<std::int64_t>(value));
        char buffer[64];
        auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
        return std::string(buffer, end);
    }
    return "None";
}

}  // namespace Engine
