// URL checks and one libcurl transfer on a pooled handle, shared by the
// engine's HTTP clients.

#include "http/HttpTransport.h"


#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "base/RuntimeLibrary.h"
#include "base/Text.h"

namespace Engine::HttpTransport {
namespace {

// libcurl is loaded on the first request, not at start: most engine commands
// never send one, and libcurl brings TLS, Kerberos, LDAP and SSH libraries
// whose loading every start would pay.
struct Curl {
    // Each pointer takes its type from libcurl's own declaration, so calls through it are checked
    // like direct ones. A new function needs a field here and a bind in lib().
    decltype(&curl_global_init) globalInit = nullptr;
    decltype(&curl_share_init) shareInit = nullptr;
    decltype(&curl_share_setopt) shareSetopt = nullptr;
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_reset) easyReset = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_url) url = nullptr;
    decltype(&curl_url_cleanup) urlCleanup = nullptr;
    decltype(&curl_url_set) urlSet = nullptr;
    decltype(&curl_url_get) urlGet = nullptr;
    decltype(&curl_free) free = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_slist_append) slistAppend = nullptr;
    decltype(&curl_slist_free_all) slistFreeAll = nullptr;
};

// The result is kept for the life of the process, including a failed load: later calls then throw
// at once without trying again.
const Curl& lib() {
    static const std::optional<Curl> loaded = RuntimeLibrary::load<Curl>("libcurl.so.4", [](void* library, Curl& calls) {
        using RuntimeLibrary::bind;
        // The chain stops at the first symbol that is missing and reports the whole binding as
        // failed.
        return bind(library, calls.globalInit, "curl_global_init") && bind(library, calls.shareInit, "curl_share_init") &&
               bind(library, calls.shareSetopt, "curl_share_setopt") && bind(library, calls.easyInit, "curl_easy_init") &&
               bind(library, calls.easyReset, "curl_easy_reset") && bind(library, calls.easyCleanup, "curl_easy_cleanup") &&
               bind(library, calls.url, "curl_url") && bind(library, calls.urlCleanup, "curl_url_cleanup") &&
               bind(library, calls.urlSet, "curl_url_set") && bind(library, calls.urlGet, "curl_url_get") &&
               bind(library, calls.free, "curl_free") && bind(library, calls.easySetopt, "curl_easy_setopt") &&
               bind(library, calls.easyPerform, "curl_easy_perform") &&
               bind(library, calls.easyStrerror, "curl_easy_strerror") &&
               bind(library, calls.easyGetinfo, "curl_easy_getinfo") &&
               bind(library, calls.slistAppend, "curl_slist_append") &&
               bind(library, calls.slistFreeAll, "curl_slist_free_all");
    });
    if (!loaded) throw Failure("URLError: the HTTP client could not start");
    return *loaded;
}

// Easy handles are reused so connections stay open between requests; DNS
// answers and TLS sessions are shared among all handles.
class HandlePool {
public:
    // Runs once, inside the static in pool(), so two threads cannot start it together. The lock
    // callbacks are set before any handle uses the share, because libcurl does no locking of
    // shared data by itself.
    HandlePool() {
        lib().globalInit(CURL_GLOBAL_DEFAULT);
        share_ = lib().shareInit();
        lib().shareSetopt(share_, CURLSHOPT_LOCKFUNC, lockShare);
        lib().shareSetopt(share_, CURLSHOPT_UNLOCKFUNC, unlockShare);
        lib().shareSetopt(share_, CURLSHOPT_USERDATA, this);
        lib().shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        lib().shareSetopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    }

    CURL* acquire() {
        CURL* handle = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (!idle_.empty()) {
                // The handle returned last is taken first, as its connections are the likeliest to
                // be still open.
                handle = idle_.back();
                idle_.pop_back();
            }
        }
        // Created outside the lock, so other threads can take and return handles meanwhile.
        if (!handle) handle = lib().easyInit();
        if (!handle) throw Failure("URLError: the HTTP client could not start");
        return handle;
    }

    void release(CURL* handle) {
        // Reset drops the options, which point into the finished perform() call's stack, but keeps
        // open connections. It must come before the handle is visible to other threads.
        lib().easyReset(handle);
        std::lock_guard lock(mutex_);
        // This caps idle handles only; any number may be in use, and those returned beyond 16 are
        // closed with their connections.
        if (idle_.size() < 16) idle_.push_back(handle);
        else lib().easyCleanup(handle);
    }

    CURLSH* share() const { return share_; }

private:
    // There is one mutex for each kind of shared data, so a DNS lookup does not wait for a TLS
    // session. The access kind is ignored: readers lock exclusively too. unlockShare must compute
    // the same index.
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

HandlePool& pool() {
    // Never destroyed: requests on other threads may still be running at exit.
    static HandlePool* shared = new HandlePool();
    return *shared;
}

// State of one transfer, living on perform()'s stack and handed to the callbacks as a plain
// pointer. libcurl calls them on the thread that runs the transfer, so it needs no lock.
struct Transfer {
    std::size_t maxBytes = 0;
    std::string body;
    bool tooLarge = false;
    std::stop_token stop;
    Headers headers;
};

// Returning fewer bytes than were offered makes libcurl fail the transfer, and tooLarge tells
// perform() why. With a cap of 10 and 8 bytes held, a piece of 2 is taken and a piece of 3 is
// refused whole. This also covers answers that announce no length.
std::size_t receive(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t bytes = size * count;
    if (transfer->body.size() + bytes > transfer->maxBytes) {
        transfer->tooLarge = true;
        return 0;  // ends the transfer here: nothing more is read
    }
    transfer->body.append(data, bytes);
    return bytes;
}

// Called once for each header line. Lines without a colon, such as the blank last one, are
// skipped, and a repeated name keeps its latest value. Past 200 names further fields are ignored,
// but the transfer goes on since the full size is still returned.
std::size_t receiveHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    std::size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
    // A new status line starts the headers of the next answer (after a 100 Continue).
    if (line.rfind("HTTP/", 0) == 0) transfer->headers.clear();
    auto colon = line.find(':');
    if (colon != std::string::npos && transfer->headers.size() < 200) {
        std::string value = line.substr(colon + 1);
        auto first = value.find_first_not_of(" \t");
        value = first == std::string::npos ? "" : value.substr(first);
        transfer->headers[lowerAscii(line.substr(0, colon))] = value;
    }
    return bytes;
}

// A nonzero result makes libcurl end the transfer with CURLE_ABORTED_BY_CALLBACK. libcurl calls
// this only from time to time, so a stop may take a moment to act.
int progress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(context)->stop.stop_requested() ? 1 : 0;
}

// Returns the handle to the pool on every way out of perform(), including a throw. A copy would
// return the same handle twice.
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

}  // namespace

// Changes only A to Z, whatever the locale, and leaves the bytes of UTF-8 letters alone.
std::string lowerAscii(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool isLoopback(const std::string& host) {
    std::string name = lowerAscii(host);
    return name == "localhost" || name == "127.0.0.1";
}

std::optional<UrlParts> parseUrl(const std::string& text) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(lib().url(), lib().urlCleanup);
    // Without flags libcurl guesses no scheme, so "example.com/a" is refused.
    if (!handle || lib().urlSet(handle.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) return std::nullopt;
    // A part the URL lacks gives nothing. libcurl allocates the text, so it is copied and then
    // released with libcurl's own free.
    auto part = [&](CURLUPart which) -> std::optional<std::string> {
        char* value = nullptr;
        if (lib().urlGet(handle.get(), which, &value, 0) != CURLUE_OK || !value) return std::nullopt;
        std::string out = value;
        lib().free(value);
        return out;
    };
    UrlParts parts;
    auto url = part(CURLUPART_URL), scheme = part(CURLUPART_SCHEME), host = part(CURLUPART_HOST);
    if (!url || !scheme || !host) return std::nullopt;
    parts.url = *url;
    parts.scheme = lowerAscii(*scheme);
    parts.host = *host;
    // Stays empty when the URL names no port; sameOrigin fills in the default itself.
    parts.port = part(CURLUPART_PORT).value_or("");
    parts.path = part(CURLUPART_PATH).value_or("");
    parts.extra = part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_QUERY) ||
                  part(CURLUPART_FRAGMENT);
    return parts;
}

std::string checkedUrl(const std::string& text) {
    auto parts = parseUrl(text);
    if (!parts) throw Failure("ValueError: invalid URL");
    bool allowed = parts->scheme == "https" || (parts->scheme == "http" && isLoopback(parts->host));
    if (!allowed) throw Failure("ValueError: refusing a request that is not https");
    return parts->url;
}

// Checks characters, not structure: colon and brackets are let in for ports and IPv6 addresses,
// while anything that could end the host part of a URL, such as "/", "?" or "@", is refused.
bool isHostName(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text) {
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                  c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return false;
    }
    return true;
}

std::optional<std::string> loopbackBase(const char* variable) {
    const char* endpoint = std::getenv(variable);
    if (!endpoint || !*endpoint) return std::nullopt;
    auto parts = parseUrl(endpoint);
    if (parts && (parts->scheme == "http" || parts->scheme == "https") && isLoopback(parts->host) &&
        !parts->extra && (parts->path.empty() || parts->path == "/"))
        return parts->scheme + "://" + parts->host + (parts->port.empty() ? "" : ":" + parts->port);
    return std::nullopt;
}

// 304 is left out because it points to a cached copy, not to a new address.
bool isRedirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool sameOrigin(const std::string& first, const std::string& second) {
    auto a = parseUrl(first), b = parseUrl(second);
    if (!a || !b) return false;
    auto port = [](const UrlParts& parts) {
        if (!parts.port.empty()) return parts.port;
        return std::string(parts.scheme == "https" ? "443" : "80");
    };
    return a->scheme == b->scheme && lowerAscii(a->host) == lowerAscii(b->host) && port(*a) == port(*b);
}

SList::~SList() {
    if (list) lib().slistFreeAll(list);
}

SList::SList(const Headers& headers) {
    for (const auto& [name, value] : headers) {
        std::string field = name + ": " + value;
        // libcurl copies the text, so the local string may go. An empty map leaves the list null,
        // which means no extra headers.
        curl_slist* grown = lib().slistAppend(list, field.c_str());
        if (!grown) throw Failure("URLError: the HTTP client could not start");
        list = grown;
    }
}

// Makes a single exchange and returns any status, redirects included. The URL, headers and body
// are borrowed and must stay alive until it returns.
Answer perform(const std::string& method, const std::string& url, const curl_slist* headers,
               const std::optional<std::string>& body, double timeout, std::stop_token stop,
               std::size_t maxBytes) {
    // A request that is already cancelled takes no handle and opens no connection.
    if (stop.stop_requested()) throw Cancelled();
    Handle handle;
    CURL* curl = handle.get();
    Transfer transfer;
    transfer.maxBytes = maxBytes;
    transfer.stop = stop;
    char error[CURL_ERROR_SIZE] = {0};
    // The timeout is in seconds: 2.5 becomes 2500. The floor turns 0 or less into 1 ms, because
    // libcurl reads 0 as no limit at all.
    auto millis = static_cast<long>(std::lround(std::max(timeout, 0.001) * 1000));

    lib().easySetopt(curl, CURLOPT_URL, url.c_str());
    if (method == "GET" && !body) {
        lib().easySetopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
        if (body) {
            // The explicit size lets a body contain zero bytes. libcurl keeps only the pointer
            // given next, without copying. Setting a body also selects POST, which the custom
            // method name below then replaces.
            lib().easySetopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size()));
            lib().easySetopt(curl, CURLOPT_POSTFIELDS, body->data());
        }
        lib().easySetopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    lib().easySetopt(curl, CURLOPT_HTTPHEADER, headers);
    lib().easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // send() must see each redirect to check its address and remove credentials, so libcurl may
    // not follow any itself.
    lib().easySetopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    lib().easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    lib().easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    lib().easySetopt(curl, CURLOPT_TIMEOUT_MS, millis);
    // Keeps libcurl from using signals for time-outs, which would be unsafe with requests on
    // several threads.
    lib().easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib().easySetopt(curl, CURLOPT_ACCEPT_ENCODING, "");
    // An announced length over the cap is refused before the body is read.
    lib().easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes));
    lib().easySetopt(curl, CURLOPT_SHARE, pool().share());
    lib().easySetopt(curl, CURLOPT_WRITEFUNCTION, receive);
    lib().easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    lib().easySetopt(curl, CURLOPT_HEADERFUNCTION, receiveHeader);
    lib().easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    // Progress reports are off by default; without this line progress() would not run and a stop
    // request would go unnoticed during the transfer.
    lib().easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    lib().easySetopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    lib().easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    lib().easySetopt(curl, CURLOPT_ERRORBUFFER, error);

    CURLcode code = lib().easyPerform(curl);
    // The stop is tested first, so a cancelled request throws Cancelled even if the transfer
    // finished or failed meanwhile. The size test must precede the general one, or a refused piece
    // would be reported as a plain write error.
    if (code == CURLE_ABORTED_BY_CALLBACK || stop.stop_requested()) throw Cancelled();
    if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
        throw Failure("URLError: the answer is larger than " + Text::sizeText(maxBytes));
    // The buffer starts empty, so its detailed message is used only if libcurl wrote one.
    if (code != CURLE_OK) throw Failure(std::string("URLError: ") + (error[0] ? error : lib().easyStrerror(code)));

    Answer answer;
    lib().easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
    char* location = nullptr;
    if (lib().easyGetinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location)
        answer.location = location;
    answer.body = std::move(transfer.body);
    answer.headers = std::move(transfer.headers);
    return answer;
}

}  // namespace Engine::HttpTransport
