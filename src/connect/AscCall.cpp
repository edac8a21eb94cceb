// Every request to the App Store Connect API: the allow-list of changes,
// the sorted query, the bearer token, the write journal and error wording.

#include <cstdlib>

#include "base/AppId.h"
#include "base/Clock.h"
#include "base/Folders.h"
#include "base/JsonReader.h"
#include "base/LogFile.h"
#include "base/Regex.h"
#include "base/Text.h"
#include "connect/ASC.h"
#include "http/HttpRequest.h"
#include "store/AppStore.h"

namespace ASC {
namespace {

struct Writable {
    const char* method;
    Text::Regex path;
};

// Built once, at first use. A new kind of change needs a row here, or call() refuses it before
// sending. Rows that create something have no id in the path; those that edit or delete need one.
const std::vector<Writable>& writable() {
    static const std::vector<Writable> rows = {
        {"PATCH", Text::Regex("/v1/appInfoLocalizations/[A-Za-z0-9\\-]+")},
        {"PATCH", Text::Regex("/v1/appStoreVersionLocalizations/[A-Za-z0-9\\-]+")},
        {"POST", Text::Regex("/v1/appInfoLocalizations")},
        {"POST", Text::Regex("/v1/appStoreVersionLocalizations")},
        {"POST", Text::Regex("/v1/customerReviewResponses")},
        {"DELETE", Text::Regex("/v1/customerReviewResponses/[A-Za-z0-9\\-]+")},
    };
    return rows;
}

bool admitted(const std::string& method, const std::string& path) {
    // Method and path must match within the same row, so a DELETE on a localization path is
    // refused although PATCH is listed for it.
    for (const auto& row : writable())
        if (method == row.method && row.path.matches(path)) return true;
    return false;
}

// Strings come out without JSON quotes and null as nothing; other values become their JSON text,
// so the number 7 reads "7".
std::string plain(const Value& value) {
    if (value.is_null()) return "";
    if (value.is_string()) return value.get<std::string>();
    return value.dump();
}

}  // namespace

std::string host() {
    if (auto base = Engine::loopbackEndpoint("VT_ASC_ENDPOINT")) return *base;
    return Engine::serviceBase("services/appStoreConnect", "api.appstoreconnect.apple.com");
}

std::filesystem::path journalPath() {
    return Folders::dataFolder() / "asc-writes.tsv";
}

void logWrite(const std::string& method, const std::string& path, long status) {
    std::string line = LogFile::timeStamp(Clock::current().now()) + "\t" + method + "\t" + path + "\t" +
                       std::to_string(status);
    LogFile::append(journalPath(), line, LogFile::Folder::create);
}

Value call(const std::string& method, const std::string& path, const Query& query, const std::optional<Value>& body) {
    // Checked before the token is fetched, so a refused change causes no signing, request or
    // journal line. GET needs no row.
    if (method != "GET" && !admitted(method, path))
        throw Engine::Failure("Ostralyn does not make that change in App Store Connect (" + method + " " + path + ")");
    // std::map keeps the names in ascending order, so one call gives one URL.
    Engine::QueryPairs pairs(query.begin(), query.end());
    std::string url = host() + path + (pairs.empty() ? "" : "?" + Engine::query(pairs));
    // Kept so that a 401 discards exactly the token that was sent; another thread may have cached
    // a newer one by then.
    std::string sent = token();
    Engine::Headers headers{{"Authorization", "Bearer " + sent}};
    std::optional<std::string> payload;
    if (body) {
        payload = body->dump();
        headers["Content-Type"] = "application/json";
    }
    Engine::HttpAnswer answer = Engine::send(method, url, headers, payload, 30);
    // Written before the status is judged, so changes the service rejects are recorded as well. If
    // send throws there is no status, and no line is written.
    if (method != "GET") logWrite(method, path, answer.status);

    Value parsed = JsonReader::parse(Text::validUtf8(answer.body));
    // A successful answer that is not an object reaches the caller as {}, so callers can look up
    // fields directly.
    if (!parsed.is_object()) parsed = Value::object();
    if (answer.status >= 200 && answer.status <= 299) return parsed;

    // Stands when the answer has no usable error list: a bare 503 ends as "App Store Connect 503:
    // HTTP 503".
    std::string detail = "HTTP " + std::to_string(answer.status);
    if (auto errors = parsed.find("errors"); errors != parsed.end() && errors->is_array() && !errors->empty()) {
        bool objects = true;
        // The fields are read with value(), which needs an object; one entry of another type
        // rejects the list and keeps the HTTP text. Only the first error is reported.
        for (const auto& entry : *errors) objects = objects && entry.is_object();
        if (objects) {
            const Value& first = errors->front();
            detail = plain(first.value("title", Value())) + ": " + plain(first.value("detail", Value()));
        }
    }
    if (answer.status == 401) {
        // Without this the refused token would be handed out again until its cache time ran out.
        invalidate(sent);
        throw Engine::Failure(
            "App Store Connect refused the key (401). Check that it is active and has App Manager access.");
    }
    throw Engine::Failure("App Store Connect " + std::to_string(answer.status) + ": " + Text::prefixGraphemes(detail, 300));
}

std::vector<Value> data(const Value& answer) {
    if (!answer.is_object()) return {};
    auto it = answer.find("data");
    if (it == answer.end() || !it->is_array()) return {};
    // One entry that is not an object empties the whole result instead of being skipped, so
    // callers can treat each element as an object.
    for (const auto& entry : *it)
        if (!entry.is_object()) return {};
    return std::vector<Value>(it->begin(), it->end());
}

std::string id(const Value& resource) {
    if (!resource.is_object()) return "";
    auto it = resource.find("id");
    return it != resource.end() && it->is_string() ? it->get<std::string>() : "";
}

// Returns an object in each case, empty when the attributes are missing or of another type, so
// callers can search it without a check.
Value attrs(const Value& resource) {
    if (!resource.is_object()) return Value::object();
    auto it = resource.find("attributes");
    return it != resource.end() && it->is_object() ? *it : Value::object();
}

// Returns the text unchanged; the call is a guard to put around an id before it is used.
std::string digits(const std::string& text) {
    if (!AppId::valid(text)) throw Engine::Failure("app id must be numeric");
    return text;
}

}  // namespace ASC
