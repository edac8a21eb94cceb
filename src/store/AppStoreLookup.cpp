// App facts from the lookup service (full records) and the store platform
// lockup service (name and subtitle), and the top records of a result page.

#include <algorithm>

#include "base/AppId.h"
#include "base/Text.h"
#include "base/Unique.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

constexpr std::size_t kBatch = 150;

// A record without "trackId" is passed on as null. The record must be an object, since value()
// throws on other types; lookupResults lets only objects through.
std::string recordID(const Value& record) {
    return AppId::text(record.value("trackId", Value()));
}

// An empty text is refused too; all_of alone would accept it.
bool isDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

std::vector<Value> lookupResults(const std::string& country, const std::vector<std::string>& ids,
                                 std::stop_token stop) {
    // The joined ids pass through query, so "1,2" is sent as "1%2C2".
    std::string url = storeBase(StoreService::lookup) + "/lookup?" +
                      query({{"id", Text::join(ids, ",")}, {"country", country}, {"entity", "software"}});
    Value answer = jsonObject(get(url, {{"User-Agent", "Ostralyn/1.0"}}, stop));
    auto results = answer.find("results");
    // A missing or oddly shaped "results" counts as no records, not as a failure. A single entry
    // that is not an object empties the whole answer, so callers can read members without
    // checking.
    if (results == answer.end() || !results->is_array()) return {};
    if (!std::all_of(results->begin(), results->end(), [](const Value& v) { return v.is_object(); })) return {};
    return results->get<std::vector<Value>>();
}

LookupDetails detailsByID(const std::string& country, const std::vector<std::string>& ids, std::stop_token stop) {
    LookupDetails details;
    // Duplicates go before batching, so they neither take up room in a batch nor cause another
    // request.
    std::vector<std::string> distinct = unique(ids);
    // For 301 distinct ids the batches hold 150, 150 and 1, which makes three calls. If one batch
    // throws, the records of the earlier ones are lost with it.
    for (std::size_t start = 0; start < distinct.size(); start += kBatch) {
        std::vector<std::string> batch(distinct.begin() + start,
                                       distinct.begin() + std::min(distinct.size(), start + kBatch));
        auto records = lookupResults(country, batch, stop);
        // Counts lookups that returned, not the repeats get makes inside one.
        ++details.calls;
        for (auto& record : records) {
            // The id is read first, because the move on the next line empties the record. Of two
            // records with one id the later stays.
            std::string id = recordID(record);
            details.apps[id] = std::move(record);
        }
    }
    return details;
}

std::vector<Value> details(const std::string& country, const std::vector<std::string>& ids, std::stop_token stop) {
    if (ids.empty()) return {};
    std::map<std::string, Value> byID;
    for (auto& record : lookupResults(country, ids, stop)) {
        std::string id = recordID(record);
        byID[id] = std::move(record);
    }
    std::vector<Value> ordered;
    // An id given twice yields its record twice, which is why the record is copied out of the map
    // and not moved.
    for (const auto& id : ids)
        if (auto it = byID.find(id); it != byID.end()) ordered.push_back(it->second);
    return ordered;
}

std::map<std::string, Value> lockups(const std::string& country, const std::vector<std::string>& ids,
                                     std::stop_token stop) {
    // The ids go into the query unencoded, so only ids made of digits may pass.
    std::vector<std::string> digits;
    std::copy_if(ids.begin(), ids.end(), std::back_inserter(digits), isDigits);
    // Leaving here skips both the request and the storefront lookup, so an unknown country fails
    // only when there is an id to ask for.
    if (digits.empty()) return {};
    Headers headers = {{"X-Apple-Store-Front", storefront(country) + ",29"}, {"User-Agent", kPhoneAgent}};
    std::string url = storeBase(StoreService::lockup) +
                      "/WebObjects/MZStorePlatform.woa/wa/lookup?version=2&p=lockup&caller=DI6&id=" +
                      Text::join(digits, ",");
    Value answer = jsonObject(get(url, headers, stop));
    auto results = answer.find("results");
    if (results == answer.end() || !results->is_object()) return {};
    std::map<std::string, Value> byID;
    for (auto& [id, record] : results->items()) {
        // One record of the wrong type discards the whole answer, including the records already
        // collected.
        if (!record.is_object()) return {};
        byID[id] = record;
    }
    return byID;
}

Value topRecords(const std::vector<Value>& records) {
    Value top = Value::array();
    // A missing member becomes null, so each top record has all five keys.
    auto member = [](const Value& record, const char* key) {
        auto it = record.find(key);
        return it == record.end() ? Value(nullptr) : *it;
    };
    for (std::size_t i = 0; i < std::min<std::size_t>(10, records.size()); ++i) {
        const Value& record = records[i];
        // A brace list of pairs that each start with a text becomes a JSON object, not an array of
        // arrays.
        top.push_back({{"id", member(record, "trackId")},
                       {"name", member(record, "trackName")},
                       {"ratings", member(record, "userRatingCount")},
                       {"rating", member(record, "averageUserRating")},
                       {"seller", member(record, "sellerName")}});
    }
    return top;
}

}  // namespace Engine
