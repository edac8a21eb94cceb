#pragma once
// The app pick step's search of Apple's public store search service: telling
// a typed id or store link from a name, the request, its reply and the texts
// the step shows about it. QtCore only; the step's controller drives it.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <QString>

// One hit of the search reply.
struct StoreHit {
    std::int64_t trackId = 0;
    std::string trackName;
    std::optional<std::string> primaryGenreName;
    std::optional<std::string> artworkUrl100;

    bool operator==(const StoreHit&) const = default;
};

namespace AppSearch {

// The text without spaces and tabs at both ends (line breaks stay).
std::string trimBlanks(const std::string& text);

// The App Store id the field holds: 6 or more ASCII digits, or a store web
// link with an id; none for anything else.
std::optional<std::string> linkedID(const std::string& query);

// The search service's address for a term in a storefront, asking for 6 apps.
std::string requestUrl(const std::string& term, const std::string& cc);

// The hits of a reply, in order; none when the reply is not a result list or
// any hit lacks an integer id or a name (no partial list is taken).
std::optional<std::vector<StoreHit>> decode(const std::string& body);

// The artwork address as an absolute URL, none when absent or not one.
std::optional<std::string> iconUrl(const StoreHit& hit);

// "No apps named “term” in Country. Paste the App Store link instead."
QString noHitsText(const std::string& term, const std::string& cc);

// One fetch: the body of a 2xx answer; throws on a transport failure, any
// other status, or a stop request. Blocks; runs off the GUI thread.
using Fetch = std::function<std::string(const std::string& url, std::stop_token stop)>;
// A plain GET through the engine's App Store HTTP layer, without retries.
std::string fetch(const std::string& url, std::stop_token stop);

}  // namespace AppSearch
