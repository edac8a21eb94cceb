#pragma once
// The client of Apple's public App Store services: HTTP with rate-limit
// back-off, storefront tables, search with its web-page fallback, lookups,
// lockups and search hints. Every call blocks the calling thread; a stop
// token cancels back-off waits, pauses and transfers.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "base/Failure.h"
#include "base/Value.h"
#include "http/HttpHeaders.h"

namespace Engine {

// An answer whose status is outside 200-299. what() is the user-facing
// text a reply shows: "HTTPError: HTTP Error 429: Too Many Requests".
class HTTPFailure : public Failure {
public:
    explicit HTTPFailure(std::int64_t status);
    std::int64_t status() const { return status_; }
    // "HTTP Error 429: Too Many Requests".
    std::string description() const;
    // The reason phrase of a status ("Too Many Requests").
    static std::string reason(std::int64_t status);

private:
    std::int64_t status_;
};

// Query pairs in the order they are sent.
using QueryPairs = std::vector<std::pair<std::string, std::string>>;

// The seam through which back-off waits are reported (+1 before a wait, -1
// after it). The rate-limit wait counter of the windowed application installs
// its function; until then waits are not reported. Safe from any thread.
class BackoffHook {
public:
    void install(std::function<void(std::int64_t)> hook);
    // Calls the installed function, if any; it must return at once.
    void operator()(std::int64_t change) const;

private:
    mutable std::mutex mutex_;
    std::function<void(std::int64_t)> hook_;
};
extern BackoffHook onBackoff;

// The pairs encoded as a query text (no leading "?"): space as "+", letters,
// digits and "-._~" unchanged, every other UTF-8 byte as "%XX".
std::string query(const QueryPairs& pairs);
// The time-out of one request to an App Store service, in seconds.
inline constexpr double kStoreTimeout = 30;
// One GET; a status outside 200-299 throws HTTPFailure. Returns the body.
std::string request(const std::string& url, const Headers& headers, double timeout, std::stop_token stop = {});
// GET with a 30 s time-out that waits out 403, 429 and 503 up to twice, 30 s each.
std::string get(const std::string& url, const Headers& headers, std::stop_token stop = {});
// True for an HTTPFailure with status 403 or 429.
bool isThrottle(const std::exception& error);

// The User-Agent of the App Store app on an iPhone, sent to search and lockups.
inline constexpr const char* kPhoneAgent =
    "AppStore/3.0 iOS/18.0 model/iPhone16,2 hwp/t8130 build/22A3354 (6; dt:300)";

// The App Store services by host; search hints share the search host.
enum class StoreService { search, web, lookup, lockup };
// "https://host" from the services preferences (defaults: Apple's public
// hosts), or the scheme, host and port of a loopback VT_STORE_ENDPOINT.
std::string storeBase(StoreService service);

// The body parsed as JSON (invalid UTF-8 repaired first); a top level that is
// not an object fails with "TypeError: expected a JSON object".
Value jsonObject(const std::string& body);

// Country code to storefront id: every storefront, and the 28 whose search
// hints the engine uses.
const std::map<std::string, std::string>& storefronts();
const std::map<std::string, std::string>& hintStorefronts();
// The storefront id of a code in any letter case; fails for an unknown one.
std::string storefront(const std::string& code);

// Result app ids of a search; shallow when they come from the web page.
struct SearchAnswer {
    std::vector<std::string> ids;
    bool shallow = false;
    bool operator==(const SearchAnswer&) const = default;
};
// Until this instant the search service is not asked; the web page answers.
extern std::atomic<std::chrono::system_clock::time_point> storeSearchBlockedUntil;
// Searches the App Store; a throttling answer blocks the service for 1200 s
// and this and later searches read the public web page instead.
SearchAnswer storeSearch(const std::string& country, const std::string& term, std::stop_token stop = {});
// The app ids linked from the public web search page, each once, first order.
std::vector<std::string> webSearchIDs(const std::string& country, const std::string& term,
                                      std::stop_token stop = {});

// The lookup service's records for the ids, in its order; one request.
std::vector<Value> lookupResults(const std::string& country, const std::vector<std::string>& ids,
                                 std::stop_token stop = {});
struct LookupDetails {
    std::map<std::string, Value> apps;  // record id text to lookup record
    std::int64_t calls = 0;             // lookup requests made
};
// Lookups of the distinct ids in batches of 150, keyed by record id text.
LookupDetails detailsByID(const std::string& country, const std::vector<std::string>& ids,
                          std::stop_token stop = {});
// The lookup records in the order of the ids given (unknown ids skipped); one request.
std::vector<Value> details(const std::string& country, const std::vector<std::string>& ids,
                           std::stop_token stop = {});
// Lockup records (name, subtitle) by app id; ids that are not digits are left out.
std::map<std::string, Value> lockups(const std::string& country, const std::vector<std::string>& ids,
                                     std::stop_token stop = {});
// The five-key top records ("id", "name", "ratings", "rating", "seller") of the first 10 records.
Value topRecords(const std::vector<Value>& records);

// Completions of a prefix from the search hints service (hint countries only).
// After three failed tries the answer is one entry "ERROR: " + the failure.
std::vector<std::string> hintTerms(const std::string& country, const std::string& prefix,
                                   std::stop_token stop = {});

}  // namespace Engine
