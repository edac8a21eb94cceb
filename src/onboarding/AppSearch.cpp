/*
 * Holds the stateless parts of the store search: linkedID() decides whether the typed text is
 * already an app id, requestUrl() and fetch() get the reply for a name, and decode() turns it into
 * hits. Bad data is reported as an empty optional rather than an exception, while fetch() throws
 * on failure and leaves the catching to its caller.
 */
#include "onboarding/AppSearch.h"

#include <algorithm>
#include <limits>

#include <QUrl>

#include "base/Countries.h"
#include "base/JsonReader.h"
#include "base/Text.h"
#include "base/Value.h"
#include "boards/apps/AddAppModel.h"
#include "store/AppStore.h"

namespace AppSearch {
namespace {

// An optional text field: absent or null is none; any other non-text spoils the reply.
bool optionalText(const Engine::Value& hit, const char* key, std::optional<std::string>& out) {
    auto it = hit.find(key);
    if (it == hit.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
}

std::optional<StoreHit> decodeHit(const Engine::Value& element) {
    if (!element.is_object()) return std::nullopt;
    StoreHit hit;
    auto id = element.find("trackId");
    if (id == element.end() || !id->is_number_integer()) return std::nullopt;
    // An integer above the signed 64-bit maximum would change its value in the conversion, so
    // 9223372036854775808 is refused while 9223372036854775807 passes.
    if (id->is_number_unsigned()) {
        auto value = id->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
        hit.trackId = static_cast<std::int64_t>(value);
    } else {
        hit.trackId = id->get<std::int64_t>();
    }
    auto name = element.find("trackName");
    if (name == element.end() || !name->is_string()) return std::nullopt;
    hit.trackName = name->get<std::string>();
    if (!optionalText(element, "primaryGenreName", hit.primaryGenreName)) return std::nullopt;
    if (!optionalText(element, "artworkUrl100", hit.artworkUrl100)) return std::nullopt;
    return hit;
}

}  // namespace

std::string trimBlanks(const std::string& text) {
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto first = std::find_if_not(text.begin(), text.end(), blank);
    // The reverse search's base() points just past the last non-blank character: for "  ab " first
    // is index 2 and last is index 4, which gives "ab".
    auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    // In a text of blanks alone, first is the end and last the beginning, so the range would be
    // reversed; the test yields an empty string instead.
    return first < last ? std::string(first, last) : std::string();
}

std::optional<std::string> linkedID(const std::string& query) {
    std::string trimmed = trimBlanks(query);
    // Only ASCII digits make an id: digits of other scripts are a name to search.
    bool digits = !trimmed.empty() && std::all_of(trimmed.begin(), trimmed.end(), [](char c) {
        return c >= '0' && c <= '9';
    });
    // "123456" is taken as an id, while "12345" goes on to the link check and, if that finds
    // nothing, is searched as a name.
    if (digits && trimmed.size() >= 6) return trimmed;
    return AddAppModel::appStoreLinkID(trimmed);
}

std::string requestUrl(const std::string& term, const std::string& cc) {
    // The search service shares its host with the lookups.
    return Engine::storeBase(Engine::StoreService::lookup) + "/search?" +
           Engine::query({{"term", term}, {"entity", "software"}, {"country", cc}, {"limit", "6"}});
}

std::optional<std::vector<StoreHit>> decode(const std::string& body) {
    Engine::Value reply = JsonReader::parse(body);
    if (reply.is_discarded() || !reply.is_object()) return std::nullopt;
    auto results = reply.find("results");
    if (results == reply.end() || !results->is_array()) return std::nullopt;
    // A list without elements gives an empty vector, not none. AppPickModel relies on the
    // difference: empty means that no app matched, none means that the reply is ignored.
    std::vector<StoreHit> hits;
    for (const auto& element : *results) {
        auto hit = decodeHit(element);
        if (!hit) return std::nullopt;
        hits.push_back(std::move(*hit));
    }
    return hits;
}

std::optional<std::string> iconUrl(const StoreHit& hit) {
    if (!hit.artworkUrl100) return std::nullopt;
    QUrl url(QString::fromStdString(*hit.artworkUrl100), QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.host().isEmpty()) return std::nullopt;
    return *hit.artworkUrl100;
}

QString noHitsText(const std::string& term, const std::string& cc) {
    return QString::fromUtf8("No apps named “") + QString::fromStdString(term) + QString::fromUtf8("” in ") +
           QString::fromStdString(Countries::name(cc)) + ". Paste the App Store link instead.";
}

std::string fetch(const std::string& url, std::stop_token stop) {
    return Engine::request(url, {}, Engine::kStoreTimeout, std::move(stop));
}

}  // namespace AppSearch
