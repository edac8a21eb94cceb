// Search hints: the completions the App Store's search box offers for a
// prefix, read from a property list.

#include "base/PropertyList.h"

#include <cstdlib>
#include <memory>

#include "base/Clock.h"
#include "base/Text.h"
#include "store/AppStore.h"

namespace Engine {
namespace {

const char* const kAgent = "iTunes/12.13.2 (Macintosh; OS X 15.0) AppleWebKit/605.1.15";

std::string hintStorefront(const std::string& country) {
    auto it = hintStorefronts().find(country);
    if (it == hintStorefronts().end())
        throw Failure("Ostralyn doesn't support the " + Text::upper(country) +
                      " App Store yet (unknown storefront for suggestions).");
    return it->second;
}

// A body that is no property list throws, but one of another shape gives an empty list, and
// entries without a text "term" are skipped.
std::vector<std::string> parseHints(const std::string& body) {
    const PropertyList::Calls& plist = PropertyList::calls();
    plist_t parsed = nullptr;
    // An empty body leaves parsed null and so fails like a malformed one.
    if (!body.empty()) plist.fromMemory(body.data(), static_cast<uint32_t>(body.size()), &parsed);
    if (!parsed) throw Failure("The data couldn’t be read because it isn’t in the correct format.");
    // Frees the whole tree on every way out; the nodes read below belong to it and are not freed
    // one by one.
    std::unique_ptr<void, decltype(plist.free)> root(parsed, plist.free);

    std::vector<std::string> terms;
    if (plist.nodeType(parsed) != PLIST_DICT) return terms;
    plist_t hints = plist.dictItem(parsed, "hints");
    if (!hints || plist.nodeType(hints) != PLIST_ARRAY) return terms;
    for (uint32_t i = 0; i < plist.arraySize(hints); ++i) {
        plist_t hint = plist.arrayItem(hints, i);
        if (!hint || plist.nodeType(hint) != PLIST_DICT) continue;
        plist_t term = plist.dictItem(hint, "term");
        if (!term || plist.nodeType(term) != PLIST_STRING) continue;
        char* text = nullptr;
        plist.stringValue(term, &text);
        if (!text) continue;
        terms.push_back(Text::validUtf8(text));
        // The text is an allocation of its own, outside the tree, and has been copied into terms
        // by now.
        std::free(text);
    }
    return terms;
}

// Up to three tries 1.5 s apart; throws the last failure.
std::vector<std::string> askHints(const std::string& id, const std::string& prefix, std::stop_token stop) {
    std::string url = storeBase(StoreService::search) + "/WebObjects/MZSearchHints.woa/wa/hints?" +
                      query({{"clientApplication", "Software"}, {"term", prefix}});
    Headers headers = {{"User-Agent", kAgent}, {"X-Apple-Store-Front", id + "-2,29"}};
    for (int attempt = 0;; ++attempt) {
        try {
            // Parsing is inside the try, so a malformed body is tried again too. request is used
            // instead of get, so a rate limit costs the short pause below and not 30 s.
            return parseHints(request(url, headers, 20, stop));
        } catch (const Cancelled&) {
            // Caught ahead of the general handler, so a cancelled call is not tried again.
            throw;
        } catch (const std::exception&) {
            // The attempts count 0, 1, 2, so the third failure leaves and there are at most two
            // pauses, 3 s in all.
            if (attempt == 2) throw;
        }
        if (Clock::current().sleep(std::chrono::milliseconds(1500), stop)) throw Cancelled();
    }
}

}  // namespace

std::vector<std::string> hintTerms(const std::string& country, const std::string& prefix, std::stop_token stop) {
    // Looked up outside the try: an unknown country throws to the caller, while a failed request
    // becomes an entry in the answer.
    std::string id = hintStorefront(country);
    try {
        return askHints(id, prefix, stop);
    } catch (const Cancelled&) {
        throw;
    } catch (const HTTPFailure& failure) {
        // description() lacks the "HTTPError: " that what() starts with, giving "ERROR: HTTP Error
        // 503: Service Unavailable".
        return {"ERROR: " + failure.description()};
    } catch (const std::exception& error) {
        return {"ERROR: " + std::string(error.what())};
    }
}

}  // namespace Engine
