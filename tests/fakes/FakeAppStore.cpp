/*
 * Runs an HTTP server on a loopback port that logs each request, checks it against strict rules
 * for its path and answers with what the test installed. One handler placed ahead of routing does
 * it all: it parses and checks the request, logs it, and then sends either a 400 with the reason
 * or the result of answer(). That result comes from a handler or a script, whose bodies the static
 * builders at the end can make. Requests run in parallel, so mutex_ guards the log, the tables and
 * the release flag, while the in-flight counts are atomic.
 */
#include "fakes/FakeAppStore.h"

#include <httplib.h>

#include <algorithm>
#include <regex>
#include <stdexcept>

namespace Fakes {
namespace {

// These are compared whole with the User-Agent header: the phone's for search and lockup, the
// browser's for the web page and the iTunes one for hints. A client that changes one character
// gets 400 until the text here follows.
const char* const kPhoneAgent = "AppStore/3.0 iOS/18.0 model/iPhone16,2 hwp/t8130 build/22A3354 (6; dt:300)";
const char* const kBrowserAgent =
    "Mozilla/5.0 (Macintosh; Intel Mac OS X 10_15_7) AppleWebKit/605.1.15 (KHTML, like Gecko) Version/18.0 "
    "Safari/605.1.15";
const char* const kItunesAgent = "iTunes/12.13.2 (Macintosh; OS X 15.0) AppleWebKit/605.1.15";

bool lowerEquals(const std::string& a, const std::string& b) {
    // The sizes are compared first because this form of std::equal reads as many characters from b
    // as a has. The casts are needed because std::tolower is undefined for negative values.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Form decoding: "+" is a space, "%XX" a byte; a broken escape is refused.
bool decode(const std::string& text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            // Both digits must lie inside the text: "a%4" is refused, while "a%41" gives 4 * 16 +
            // 1 = 65, the letter A.
            if (i + 2 >= text.size()) return false;
            int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
            if (high < 0 || low < 0) return false;
            out += static_cast<char>(high * 16 + low);
            // Skips the two digits; the loop's own step then leaves the escape.
            i += 2;
        } else {
            out += c;
        }
    }
    return true;
}

// Keeps the pairs in the order sent, duplicates included. An empty query is valid and has no
// pairs, but an item without "=" fails, so "a=1&" is malformed through its empty last item. The
// first "=" splits, so "a=b=c" has the value "b=c".
bool parseQuery(const std::string& raw, std::vector<std::pair<std::string, std::string>>& pairs) {
    pairs.clear();
    if (raw.empty()) return true;
    std::size_t start = 0;
    while (true) {
        std::size_t end = raw.find('&', start);
        std::string item = raw.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::size_t eq = item.find('=');
        if (eq == std::string::npos) return false;
        std::string key, value;
        if (!decode(item.substr(0, eq), key) || !decode(item.substr(eq + 1), value)) return false;
        pairs.emplace_back(std::move(key), std::move(value));
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

// Joins the names in sending order, so comparing the result with one text checks presence, order
// and the absence of extras or duplicates at once.
std::string keys(const Request& request) {
    std::string out;
    for (const auto& [key, value] : request.query) out += (out.empty() ? "" : ",") + key;
    return out;
}

// Only for short texts: std::regex recurses per character.
bool matches(const std::string& text, const char* pattern) { return std::regex_match(text, std::regex(pattern)); }

// Digits separated by single commas.
bool isIdList(const std::string& text) {
    // Holds whether the last character was a digit, which a comma and the end of the text both
    // require. "1,2" passes; an empty text, ",1", "1,,2" and "1," do not.
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c == ',' && digit) digit = false;
        else return false;
    }
    return digit;
}

// Why the real service would refuse the request, or empty.
std::string check(const Request& r) {
    // The method and credential rules stand before the paths so that they apply to each service.
    // After them, the first broken rule of the matching path is the reason returned.
    if (r.method != "GET") return "method " + r.method;
    if (!r.header("Cookie").empty() || !r.header("Authorization").empty()) return "credentials sent";
    auto expect = [&](const char* name, const std::string& wanted) -> std::string {
        // A missing header reads as empty, so it is reported as is ''.
        std::string got = r.header(name);
        return got == wanted ? "" : std::string(name) + " is '" + got + "'";
    };
    auto storeFront = [&](const char* pattern) -> std::string {
        std::string got = r.header("X-Apple-Store-Front");
        return matches(got, pattern) ? "" : "X-Apple-Store-Front is '" + got + "'";
    };
    std::string why;
    if (r.path == FakeAppStore::kSearch) {
        if (keys(r) != "clientApplication,media,term") return "query keys " + keys(r);
        if (r.value("clientApplication") != "Software" || r.value("media") != "software") return "query values";
        // The assignment keeps the reason, so it can be tested and returned without running the
        // check twice.
        if (!(why = storeFront("[0-9]{6},29")).empty()) return why;
        return expect("User-Agent", kPhoneAgent);
    }
    if (matches(r.path, "/[a-z]{2}/iphone/search")) {
        if (keys(r) != "term") return "query keys " + keys(r);
        if (!(why = expect("User-Agent", kBrowserAgent)).empty()) return why;
        return expect("Accept", "text/html");
    }
    if (r.path == FakeAppStore::kLookup) {
        if (keys(r) != "id,country,entity") return "query keys " + keys(r);
        // Looks at the raw query because, once decoded, "%2C" and "," are the same.
        if (r.rawQuery.find(',') != std::string::npos) return "unencoded comma in the query";
        // An empty id is let through here, although isIdList alone would refuse it.
        if (!r.value("id").empty() && !isIdList(r.value("id"))) return "ids '" + r.value("id") + "'";
        if (!matches(r.value("country"), "[A-Za-z]{2}") || r.value("entity") != "software") return "query values";
        return expect("User-Agent", "Ostralyn/1.0");
    }
    if (r.path == FakeAppStore::kLockup) {
        const std::string fixed = "version=2&p=lockup&caller=DI6&id=";
        // Compared undecoded, so the parameters must come in just this order. Unlike in the
        // lookup, commas must be plain: "id=1,2" passes and "id=1%2C2" is refused. Searching
        // backwards from position 0 makes rfind a test for the prefix.
        if (r.rawQuery.rfind(fixed, 0) != 0 || !isIdList(r.rawQuery.substr(fixed.size()))) return "query " + r.rawQuery;
        if (!(why = storeFront("[0-9]{6},29")).empty()) return why;
        return expect("User-Agent", kPhoneAgent);
    }
    if (r.path == FakeAppStore::kHints) {
        if (keys(r) != "clientApplication,term") return "query keys " + keys(r);
        if (r.value("clientApplication") != "Software") return "query values";
        // Hints want a "-2" after the six digits, as in "123456-2,29", which the search and lockup
        // pattern would refuse.
        if (!(why = storeFront("[0-9]{6}-2,29")).empty()) return why;
        return expect("User-Agent", kItunesAgent);
    }
    if (r.path == FakeAppStore::kPublicSearch) {
        if (keys(r) != "term,entity,country,limit") return "query keys " + keys(r);
        if (r.value("entity") != "software" || r.value("limit") != "6") return "query values";
        return "";
    }
    // The check runs before the handlers and scripts are consulted, so installing one for a new
    // path has no effect until that path is given its rules here.
    return "unknown path " + r.path;
}

// Goes character by character, so the ampersands it adds are not escaped again. Quotes stay as
// they are, which suits element text but not attributes.
std::string escapeXml(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

}  // namespace

// Header names are compared without regard to case, and the first match wins. A missing header
// cannot be told from an empty one.
std::string Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lowerEquals(key, name)) return value;
    return "";
}

// Unlike header names, keys must match in case. The first of several equal keys counts, and a
// missing key reads as empty.
std::string Request::value(const std::string& key) const {
    for (const auto& [name, value] : query)
        if (name == key) return value;
    return "";
}

// The country must be two lower-case letters, or check refuses the path as unknown.
std::string FakeAppStore::webPath(const std::string& country) { return "/" + country + "/iphone/search"; }

Answer FakeAppStore::Script::take() {
    // The last answer repeats once the list is used up: with two answers the indexes run 0, 1, 1.
    // The list must not be empty, or size() - 1 would wrap round; answer() tests for that before
    // calling.
    Answer answer = answers[std::min(next, answers.size() - 1)];
    ++next;
    return answer;
}

FakeAppStore::FakeAppStore() : server_(std::make_unique<httplib::Server>()) {
    // Enough workers that a client sending too many requests at once shows in maxInFlight.
    server_->new_task_queue = [] { return new httplib::ThreadPool(32); };
    // One request per connection, so stopping never waits for an idle keep-alive.
    server_->set_keep_alive_max_count(1);
    // Running ahead of routing lets one function see every path and method, with no routes
    // registered.
    server_->set_pre_routing_handler([this](const httplib::Request& in, httplib::Response& out) {
        int now = ++inFlight_;
        // Raises the maximum without a lock. A failed exchange reloads seen with the current
        // maximum, so the loop ends once this count is stored or another thread has stored one at
        // least as high.
        for (int seen = maxInFlight_.load(); now > seen && !maxInFlight_.compare_exchange_weak(seen, now);) {
        }
        Request request;
        request.method = in.method;
        request.path = in.path;
        auto mark = in.target.find('?');
        request.rawQuery = mark == std::string::npos ? "" : in.target.substr(mark + 1);
        for (const auto& [name, value] : in.headers) request.headers.emplace_back(name, value);
        if (!parseQuery(request.rawQuery, request.query)) request.rejected = "malformed query";
        // Skipped after a parse failure, so that "malformed query" stays the reason.
        if (request.rejected.empty()) request.rejected = check(request);
        {
            // Logged before answering, so a test can see a request whose answer is still delayed
            // or held. The lock ends with this block because answer() takes the same mutex.
            std::lock_guard lock(mutex_);
            log_.push_back(request);
        }
        // The new variable hides the method of the same name, hence this->.
        Answer answer = request.rejected.empty() ? this->answer(request) : Answer{400, request.rejected, "text/plain"};
        if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
        if (answer.held) {
            std::unique_lock lock(mutex_);
            // Waiting gives up the mutex, so other requests go on meanwhile. If release() has
            // already run, the condition holds and there is no wait.
            released_.wait(lock, [this] { return release_; });
        }
        out.status = answer.status;
        for (const auto& [name, value] : answer.headers) out.set_header(name, value);
        // These statuses carry no body; one sent anyway would spoil the next answer on the connection.
        if (answer.status != 204 && answer.status != 304) out.set_content(answer.body, answer.contentType.c_str());
        // Counted down before the server writes the response, so a client that waits for each
        // answer does not show up as two requests at once.
        --inFlight_;
        return httplib::Server::HandlerResponse::Handled;
    });
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake App Store could not bind a port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // stop() is lost on a server that has not started listening yet.
    while (!server_->is_running()) std::this_thread::yield();
}

FakeAppStore::~FakeAppStore() {
    // Must come first: a worker waiting on a held answer would otherwise keep the server from
    // finishing, and the join would hang.
    release();
    server_->stop();
    thread_.join();
}

std::string FakeAppStore::endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeAppStore::script(const std::string& path, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // Replaces an earlier script for the path and starts again from the first answer.
    scripts_[path] = Script{std::move(answers), 0};
}

void FakeAppStore::scriptLookup(const std::string& country, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    // The country is matched exactly as the request sends it, so "us" and "US" are separate
    // scripts although check accepts both.
    lookups_[country] = Script{std::move(answers), 0};
}

void FakeAppStore::handle(const std::string& path, std::function<Answer(const Request&)> handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void FakeAppStore::release() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a waiter cannot miss it between testing the flag and going to
        // sleep.
        release_ = true;
    }
    released_.notify_all();
}

Answer FakeAppStore::answer(const Request& request) {
    std::function<Answer(const Request&)> handler;
    {
        std::lock_guard lock(mutex_);
        // A handler for the path wins, then a lookup script for the country, then the path's
        // script; an empty script is passed over. Scripted answers are taken under the lock, so
        // parallel requests each advance the script by one step.
        if (auto it = handlers_.find(request.path); it != handlers_.end()) {
            handler = it->second;
        } else if (auto country = lookups_.find(request.value("country"));
                   request.path == kLookup && country != lookups_.end() && !country->second.answers.empty()) {
            return country->second.take();
        } else if (auto script = scripts_.find(request.path);
                   script != scripts_.end() && !script->second.answers.empty()) {
            return script->second.take();
        }
    }
    // Called on a copy after the lock is released, so a handler may itself call requests() or
    // script(). Several workers can be inside the same handler at once.
    if (handler) return handler(request);
    return Answer{404, "nothing scripted for " + request.path, "text/plain"};
}

std::vector<Request> FakeAppStore::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

std::vector<Request> FakeAppStore::requests(const std::string& path) const {
    std::vector<Request> out;
    for (auto& request : requests())
        if (request.path == path) out.push_back(request);
    return out;
}

Answer FakeAppStore::json(const nlohmann::json& body, int status) {
    return Answer{status, body.dump(), "application/json"};
}

// Each inner list becomes one bubble, so a term without results is one bubble with an empty result
// list, while an empty outer list gives no bubbles.
Answer FakeAppStore::search(const std::vector<std::vector<std::string>>& bubbles) {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& ids : bubbles) {
        nlohmann::json results = nlohmann::json::array();
        for (const auto& id : ids) results.push_back({{"id", id}, {"type", "apps"}});
        list.push_back({{"name", "software"}, {"results", results}});
    }
    return json({{"pageData", {{"bubbles", list}}}});
}

Answer FakeAppStore::lookup(const std::vector<std::string>& ids) {
    nlohmann::json results = nlohmann::json::array();
    // The id becomes a number here, whereas search keeps it as text. std::stoll throws on an empty
    // or non-numeric id, so callers must pass digits.
    for (const auto& id : ids)
        results.push_back({{"trackId", std::stoll(id)}, {"trackName", "App " + id}, {"kind", "software"}});
    return json({{"resultCount", results.size()}, {"results", results}});
}

Answer FakeAppStore::webPage(const std::vector<std::string>& ids) {
    std::string page = "<!DOCTYPE html><html><body><ol>";
    // Id "123" gives a link ending in "/app-123/id123". Ids go in unescaped, so they must be plain
    // digits or letters.
    for (const auto& id : ids)
        page += "<li><a href=\"https://apps.apple.com/us/app/app-" + id + "/id" + id + "\">App " + id + "</a></li>";
    page += "</ol></body></html>";
    return Answer{200, page, "text/html"};
}

Answer FakeAppStore::hints(const std::vector<std::string>& terms) {
    std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\"><dict><key>hints</key><array>";
    // Every hint has priority 0, so only the order of the list tells them apart. Terms are escaped
    // because one like "q&a" would break the XML.
    for (const auto& term : terms)
        body += "<dict><key>term</key><string>" + escapeXml(term) + "</string><key>priority</key><integer>0</integer>"
                "</dict>";
    body += "</array></dict></plist>\n";
    return Answer{200, body, "text/xml"};
}

}  // namespace Fakes
