/*
 * Runs an HTTP server on a loopback port, in its own thread, that plays two sites told apart by
 * the Host header: the console and the sign-in page. GET requests move the session along, from the
 * sign-in page through its completion back to the console, which sets the cookie. POST requests
 * are validated and then answered from the general script, a script for one of their terms, or the
 * table of owned apps. Tests change that state while server threads read it, so mutex_ guards the
 * flags, tables and log. A test sets up the state, lets the client run and then reads the logged
 * requests.
 */
#include "fakes/FakeAdsConsole.h"

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <fstream>
#include <regex>
#include <stdexcept>

namespace Fakes {
namespace {

// The GET handler hands out this value and hasSessionCookie looks for the same one, so a cookie of
// the right name with another value counts as no session.
constexpr const char* kSessionValue = "signed-in-session";

// "console.localhost:4000" becomes "console.localhost"; without a colon, find gives npos and the
// whole text is kept.
std::string hostName(const std::string& hostHeader) { return hostHeader.substr(0, hostHeader.find(':')); }

// Works on the raw target so that escapes stay as the client sent them and the strict query check
// can see them.
std::string rawQuery(const std::string& target) {
    auto mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

// Accepts the pair only as a whole cookie: it must begin the header or follow a space or
// semicolon, and end the header or be followed by a semicolon. Thus "xmyacinfo=signed-in-session"
// and "myacinfo=signed-in-session2" do not count.
bool hasSessionCookie(const std::string& header) {
    std::string wanted = std::string(FakeAdsConsole::kSessionCookie) + "=" + kSessionValue;
    std::size_t at = 0;
    while ((at = header.find(wanted, at)) != std::string::npos) {
        bool starts = at == 0 || header[at - 1] == ' ' || header[at - 1] == ';';
        std::size_t end = at + wanted.size();
        if (starts && (end == header.size() || header[end] == ';')) return true;
        // Moves past the partial match; without this the loop would find the same place for ever.
        at = end;
    }
    return false;
}

// The console is strict about its popularity request; the first problem found is the reason.
std::string check(const AdsRequest& request, const std::string& consoleHost) {
    // regex_match covers the whole query, so a second parameter or a thirteenth digit is refused.
    static const std::regex query("adamId=[0-9]{1,12}");
    if (request.host != consoleHost) return "host " + request.host;
    if (!std::regex_match(request.query, query)) return "query " + request.query;
    if (request.contentType != "application/json") return "content type " + request.contentType;
    // With exceptions turned off, a broken body yields a discarded value that can be reported as a
    // reason.
    nlohmann::json body = nlohmann::json::parse(request.body, nullptr, false);
    if (body.is_discarded() || !body.is_object()) return "body not a JSON object";
    // Two keys in total, with both names present, means that no other key can be there.
    if (body.size() != 2 || !body.contains("storefronts") || !body.contains("terms")) return "body keys";
    const auto& storefronts = body["storefronts"];
    static const std::regex country("[A-Z]{2}");
    // The order matters: the size is tested before the first element is read, and its type before
    // get, which would throw on a non-string.
    if (!storefronts.is_array() || storefronts.size() != 1 || !storefronts[0].is_string() ||
        !std::regex_match(storefronts[0].get<std::string>(), country))
        return "storefronts";
    const auto& terms = body["terms"];
    if (!terms.is_array() || terms.empty() || terms.size() > 100) return "terms";
    for (const auto& term : terms)
        if (!term.is_string()) return "terms";
    return "";
}

}  // namespace

FakeAdsConsole::FakeAdsConsole() : server_(std::make_unique<httplib::Server>()) {
    server_->set_keep_alive_max_count(1);
    auto record = [this](const httplib::Request& in, const std::string& rejected = "") {
        // The values fill AdsRequest in the order of its fields, nearly all of them strings, so
        // reordering the struct would mix them up without an error.
        AdsRequest request{in.method, in.get_header_value("Host"), in.path, rawQuery(in.target),
                           in.get_header_value("Cookie"), in.get_header_value("Content-Type"), in.body, rejected};
        return request;
    };

    // The lock is held for the whole answer, so a visit reads and changes the session flags in one
    // step. The host helpers called here read only port_ and do not lock again.
    server_->Get(".*", [this, record](const httplib::Request& in, httplib::Response& out) {
        AdsRequest request = record(in);
        std::lock_guard lock(mutex_);
        log_.push_back(request);
        const std::string name = hostName(request.host);
        if (name == "console.localhost" && request.path == "/cm/app") {
            // The visit that follows a completed sign-in has no cookie yet, so justSignedIn_ lets
            // it through. The flag is cleared at each visit to the console home, which makes the
            // pass good for one visit.
            const bool withoutSession = sessionInCookie_ && !justSignedIn_ && !hasSessionCookie(request.cookie);
            justSignedIn_ = false;
            if (signedOut_ || withoutSession) {
                out.status = 302;
                out.set_header("Location", "http://" + signInHost() + "/signin?widgetKey=secret-token");
                return;
            }
            // Path=/ makes the browser send the cookie to the popularity path too. No Domain is
            // given, so it stays with the console host.
            out.set_header("Set-Cookie", std::string(kSessionCookie) + "=" + kSessionValue + "; Path=/; HttpOnly");
            out.set_content("<!doctype html><html><head><title>Apple Ads</title></head><body>console</body></html>",
                            "text/html");
            return;
        }
        if (name == "signin.localhost" && request.path == "/signin") {
            // The whole page is the "Sign In" link, so a driven window can click anywhere on it.
            out.set_content("<!doctype html><html><head><title>Sign In</title></head><body style=\"margin:0\">"
                            "<a id=\"signin\" href=\"/signin/complete\" style=\"display:block;height:100vh;"
                            "font-size:48px\">sign in</a></body></html>",
                            "text/html");
            return;
        }
        if (name == "signin.localhost" && request.path == "/signin/complete") {
            // The account accepted the user: back to the console, which now hands out the session.
            signedOut_ = false;
            justSignedIn_ = true;
            out.status = 302;
            out.set_header("Location", "http://" + consoleHost() + "/cm/app");
            return;
        }
        out.status = 404;
    });

    server_->Post(".*", [this, record](const httplib::Request& in, httplib::Response& out) {
        AdsRequest request = record(in);
        // Validation needs only the request and the port, so it runs before the lock is taken.
        if (request.path != "/cm/api/v2/keywords/popularities") request.rejected = "path " + request.path;
        else request.rejected = check(request, consoleHost());
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            log_.push_back(request);
            if (!request.rejected.empty()) {
                // A refused request is answered before the scripts are looked at, so it does not
                // use up a scripted answer. The scripts in turn come before the cookie test, so a
                // scripted answer goes out even without a session.
                answer = {400, nlohmann::json{{"error", "bad request: " + request.rejected}}.dump()};
            } else if (!scripted_.empty()) {
                answer = scripted_.front();
                scripted_.erase(scripted_.begin());
            } else if (std::vector<Answer>* forTerm = scriptedFor(request.body)) {
                // The pointer leads into scriptedFor_ and is valid here because the lock is still
                // held.
                answer = forTerm->front();
                forTerm->erase(forTerm->begin());
            } else if (!hasSessionCookie(request.cookie)) {
                answer = {401, R"({"error":"UNAUTHORIZED"})"};
            } else {
                nlohmann::json body = nlohmann::json::parse(request.body);
                // The check has already matched the query, so the "=" is there: "adamId=42" gives
                // "42".
                std::string adamId = request.query.substr(request.query.find('=') + 1);
                auto app = owned_.find(adamId);
                if (app == owned_.end()) {
                    answer = {403, R"({"data":null,"error":{"errors":[{"messageCode":"NO_USER_OWNED_APPS_FOUND",)"
                                   R"("message":"No owned apps"}]}})"};
                } else {
                    // One row per requested term, in the order asked and with duplicates repeated.
                    nlohmann::json rows = nlohmann::json::array();
                    for (const auto& term : body["terms"]) {
                        auto pop = app->second.find(term.get<std::string>());
                        rows.push_back({{"name", term}, {"popularity", pop == app->second.end() ? 5 : pop->second}});
                    }
                    answer = {200, nlohmann::json{{"data", rows}}.dump()};
                }
            }
        }
        // Sleeps after the lock is released, so a delayed answer holds up neither other requests
        // nor the test's own calls.
        if (answer.delay.count() > 0) std::this_thread::sleep_for(answer.delay);
        out.status = answer.status;
        out.set_content(answer.body, "application/json");
    });

    // Binding comes before the thread starts, so port_ is fixed by the time a handler reads it,
    // and a failure throws with no thread left to join.
    port_ = server_->bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("the fake ads console could not bind a port");
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    while (!server_->is_running()) std::this_thread::yield();
}

FakeAdsConsole::~FakeAdsConsole() {
    // stop() makes the listening call return; joining first would wait for ever.
    server_->stop();
    thread_.join();
}

std::string FakeAdsConsole::consoleHost() const { return "console.localhost:" + std::to_string(port_); }
std::string FakeAdsConsole::signInHost() const { return "signin.localhost:" + std::to_string(port_); }
std::string FakeAdsConsole::home() const { return "http://" + consoleHost() + "/cm/app"; }

// Only adsConsole is replaced by a given console; the sign-in address still leads to this fake.
std::map<std::string, std::string> FakeAdsConsole::home(const std::filesystem::path& root,
                                                       const std::string& console) const {
    namespace fs = std::filesystem;
    for (const char* folder : {"config/Ostralyn", "data/Ostralyn", "state/Ostralyn", "run"})
        fs::create_directories(root / folder);
    // The XDG rules want the runtime directory open to its owner alone, so the permissions left by
    // the umask are replaced.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    // The stream is a temporary, closed at the end of the statement, so the settings are on disk
    // before the environment is returned.
    std::ofstream(root / "config/Ostralyn/Ostralyn.conf")
        << "[services]\nadsConsole=" << (console.empty() ? consoleHost() : console) << "\nadsSignIn=" << signInHost()
        << "\nadsParentDomain=localhost\n";
    return {{"HOME", root.string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_STATE_HOME", (root / "state").string()},
            {"XDG_RUNTIME_DIR", (root / "run").string()},
            {"DISPLAY", ""},
            {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", "offscreen"},
            {"QTWEBENGINE_DISABLE_SANDBOX", "1"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()}};
}

void FakeAdsConsole::setSignedOut(bool signedOut) {
    std::lock_guard lock(mutex_);
    signedOut_ = signedOut;
}

// While this is off, a home visit without the cookie counts as a restored session and is given
// one.
void FakeAdsConsole::setSessionInCookie(bool inCookie) {
    std::lock_guard lock(mutex_);
    sessionInCookie_ = inCookie;
}

// Replaces an earlier table for the same app. An empty table still makes the app owned.
void FakeAdsConsole::own(const std::string& adamId, std::map<std::string, int> popularity) {
    std::lock_guard lock(mutex_);
    owned_[adamId] = std::move(popularity);
}

// Drops whatever is left of an earlier script; an empty list brings back the normal answers.
void FakeAdsConsole::script(std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripted_ = std::move(answers);
}

void FakeAdsConsole::scriptFor(const std::string& term, std::vector<Answer> answers) {
    std::lock_guard lock(mutex_);
    scriptedFor_[term] = std::move(answers);
}

// The first term, in request order, with answers left wins, so a request for two scripted terms
// uses up one answer. Used-up lists stay in the map, hence the test for empty.
std::vector<FakeAdsConsole::Answer>* FakeAdsConsole::scriptedFor(const std::string& body) {
    // Called under the lock, with a body that passed the request's checks.
    const nlohmann::json parsed = nlohmann::json::parse(body);
    for (const auto& term : parsed["terms"]) {
        auto found = scriptedFor_.find(term.get<std::string>());
        if (found != scriptedFor_.end() && !found->second.empty()) return &found->second;
    }
    return nullptr;
}

std::vector<AdsRequest> FakeAdsConsole::requests() const {
    std::lock_guard lock(mutex_);
    return log_;
}

// The copy is taken by requests(), which locks; locking here as well would deadlock. Refused
// requests and POSTs to other paths are included.
std::vector<AdsRequest> FakeAdsConsole::popularityRequests() const {
    std::vector<AdsRequest> list;
    for (auto& request : requests())
        if (request.method == "POST") list.push_back(request);
    return list;
}

}  // namespace Fakes
