// App Store search: the search service as an iPhone sees it, and the public
// web search page while the service is blocked after throttling us.


#include <algorithm>
#include <memory>
#include <unordered_set>

#include "base/AppId.h"
#include "base/Clock.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "http/HttpRequest.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

// Counted from the refusal that starts it: a 429 at 12:00 keeps every search on the web page until
// 12:20.
constexpr auto kBlock = std::chrono::seconds(1200);

// A list of objects, or nothing when the value is not one (one non-object element spoils it).
const Value* objectList(const Value& parent, const char* key) {
    if (!parent.is_object()) return nullptr;
    auto it = parent.find(key);
    if (it == parent.end() || !it->is_array()) return nullptr;
    for (const auto& element : *it)
        if (!element.is_object()) return nullptr;
    return &*it;
}

// Ids come out in answer order, duplicates included. A missing page or bubble list means no hits
// and a bubble without a proper result list is skipped, but a result without an id fails the whole
// search.
std::vector<std::string> searchIDs(const Value& answer) {
    std::vector<std::string> ids;
    auto pageData = answer.find("pageData");
    if (pageData == answer.end() || !pageData->is_object()) return ids;
    const Value* bubbles = objectList(*pageData, "bubbles");
    if (!bubbles) return ids;
    for (const auto& bubble : *bubbles) {
        const Value* results = objectList(bubble, "results");
        if (!results) continue;
        for (const auto& result : *results) {
            auto id = result.find("id");
            if (id == result.end()) throw Failure("KeyError: 'id'");
            ids.push_back(AppId::text(*id));
        }
    }
    return ids;
}

bool isTwoLetters(const std::string& code) {
    return code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'a' && c <= 'z'; });
}

}  // namespace

// The earliest possible time lets the first search through to the service. Being atomic, the
// deadline can be shared by searches on several threads without a lock.
std::atomic<std::chrono::system_clock::time_point> storeSearchBlockedUntil{
    std::chrono::system_clock::time_point::min()};

SearchAnswer storeSearch(const std::string& country, const std::string& term, std::stop_token stop) {
    if (Clock::current().now() >= storeSearchBlockedUntil.load()) {
        std::string url = storeBase(StoreService::search) + "/WebObjects/MZStore.woa/wa/search?" +
                          query({{"clientApplication", "Software"}, {"media", "software"}, {"term", term}});
        Headers headers = {{"X-Apple-Store-Front", storefront(country) + ",29"}, {"User-Agent", kPhoneAgent}};
        try {
            // The second field tells the caller where the ids came from: false for the service,
            // true for the web page.
            return {searchIDs(jsonObject(request(url, headers, kStoreTimeout, stop))), false};
        } catch (const HTTPFailure& failure) {
            auto status = failure.status();
            // Just these three statuses count as throttling. Any other failure goes to the caller
            // and leaves the deadline alone.
            if (status != 403 && status != 429 && status != 503) throw;
            // Control then falls out of the handler to the web search below, so the refused call
            // still gets an answer.
            storeSearchBlockedUntil.store(Clock::current().now() + kBlock);
        }
    }
    return {webSearchIDs(country, term, stop), true};
}

std::vector<std::string> webSearchIDs(const std::string& country, const std::string& term, std::stop_token stop) {
    // The country goes into the path unencoded, so only two letters may pass.
    std::string code = Text::lower(country);
    if (!isTwoLetters(code))
        throw Failure("Ostralyn doesn't support the " + Text::upper(country) + " App Store yet (no storefront id).");
    std::string url = storeBase(StoreService::web) + "/" + code + "/iphone/search?" + query({{"term", term}});
    Headers headers = {{"User-Agent", kBrowserUserAgent}, {"Accept", "text/html"}};
    const std::string page = Text::validUtf8(get(url, headers, stop));
    // A link such as /app/some-name/id12345 yields 12345. The name part excludes quotes and
    // slashes, which keeps a match inside one path segment of one attribute. Being static, the
    // pattern is compiled once.
    static const Text::Regex pattern("/app/[^\"'/]+/id([0-9]+)");
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    // A page may link an app repeatedly; the first link fixes its place. The set must copy the id
    // before the move empties it.
    for (auto& match : pattern.all(page))
        if (seen.insert(match[1]).second) ids.push_back(std::move(match[1]));
    return ids;
}

}  // namespace Engine
