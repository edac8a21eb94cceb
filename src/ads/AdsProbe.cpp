/*
 * Sorts a console reply into a kind of answer and, separately, digs out an error code to report.
 * Both work from the raw body, so a reply that isn't JSON can still be recognised by its marker
 * text.
 */
#include "ads/AdsConsole.h"
#include "base/JsonReader.h"

namespace {

// Deeper replies than this are not the console's; the search stops there
// rather than recurse without bound.
constexpr int kMaxDepth = 256;

std::optional<std::string> findCode(const Engine::Value& value, int depth) {
    if (depth > kMaxDepth) return std::nullopt;
    if (value.is_object()) {
        // A non-empty string here wins over nested ones. In {"error": {"code": "X"}} no key at
        // this level holds a string, so the search descends and returns X.
        for (const char* key : {"messageCode", "code", "error"}) {
            auto it = value.find(key);
            if (it != value.end() && it->is_string() && !it->get_ref<const std::string&>().empty())
                return it->get<std::string>();
        }
        for (const auto& member : value)
            if (auto found = findCode(member, depth + 1)) return found;
    } else if (value.is_array()) {
        for (const auto& element : value)
            if (auto found = findCode(element, depth + 1)) return found;
    }
    return std::nullopt;
}

bool mentionsNoOwnedApps(const std::string& body) { return body.find("NO_USER_OWNED_APPS") != std::string::npos; }

}  // namespace

namespace AdsProbe {

// Order matters: a 403 with the no-apps marker is notOwned, since signedOut would make
// popularities() end the session.
Answer answer(int status, const std::string& body) {
    if (status == 429) return Answer::rateLimited;
    if (mentionsNoOwnedApps(body)) return Answer::notOwned;
    if (status == 401 || status == 403) return Answer::signedOut;
    return Answer::failed;
}

std::optional<std::string> code(const std::string& body) {
    Engine::Value parsed = JsonReader::parse(body);
    if (!parsed.is_discarded())
        if (auto found = findCode(parsed, 0)) return found;
    // Also reached when the body doesn't parse.
    if (mentionsNoOwnedApps(body)) return "NO_USER_OWNED_APPS_FOUND";
    return std::nullopt;
}

}  // namespace AdsProbe
