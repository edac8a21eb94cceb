#pragma once
// A fake of the ads console on 127.0.0.1, reached by browser names that
// Chromium resolves to loopback: the console at console.localhost:PORT and
// the account sign-in page at signin.localhost:PORT.
//
// The home page /cm/app hands out a session cookie (a restored session), or
// redirects to the sign-in page, whose one link completes the sign-in and
// returns to the console. The popularity request POST
// /cm/api/v2/keywords/popularities?adamId=N must carry that cookie, a JSON
// body {"storefronts": ["US"], "terms": [...]} and its content type, or it
// gets 400; it answers rows for an owned app and NO_USER_OWNED_APPS for any
// other. Scripted answers (status, body, delay) go before the normal ones.

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class Server;
}

namespace Fakes {

struct AdsRequest {
    std::string method;
    std::string host;  // the Host header
    std::string path;
    std::string query;  // the raw query, as sent
    std::string cookie;
    std::string contentType;
    std::string body;
    std::string rejected;  // why the fake answered 400; empty when accepted
};

class FakeAdsConsole {
public:
    static constexpr const char* kSessionCookie = "myacinfo";

    FakeAdsConsole();
    ~FakeAdsConsole();
    FakeAdsConsole(const FakeAdsConsole&) = delete;
    FakeAdsConsole& operator=(const FakeAdsConsole&) = delete;

    int port() const { return port_; }
    std::string consoleHost() const;  // "console.localhost:PORT"
    std::string signInHost() const;   // "signin.localhost:PORT"
    std::string home() const;         // "http://console.localhost:PORT/cm/app"

    // The home page redirects to the sign-in page (with a token in its query) instead.
    void setSignedOut(bool signedOut);
    // The session lives only in its cookie: after a sign-in the home page
    // hands it out once, and a later visit without the cookie (the program
    // deleted it) goes to the sign-in page again, as Apple's console does.
    void setSessionInCookie(bool inCookie);
    // Apps the account owns, each with popularity per term (terms not listed get 5).
    void own(const std::string& adamId, std::map<std::string, int> popularity = {});

    struct Answer {
        int status = 200;
        std::string body;
        std::chrono::milliseconds delay{0};
    };
    // Answers the next popularity requests in turn, before the normal ones.
    void script(std::vector<Answer> answers);
    // The same for the next requests that ask for `term` only, so a fetch of
    // tracked keywords can fail while the session probe still works.
    void scriptFor(const std::string& term, std::vector<Answer> answers);

    // Makes `root` a throw-away home for the program whose preferences point
    // the console (or `console`, such as a closed port) at this fake; returns
    // the environment for a run, off screen and with no keyring on the bus.
    std::map<std::string, std::string> home(const std::filesystem::path& root, const std::string& console = "") const;

    std::vector<AdsRequest> requests() const;
    std::vector<AdsRequest> popularityRequests() const;

private:
    // The scripted answers waiting for a term of the request's body, or null.
    std::vector<Answer>* scriptedFor(const std::string& body);

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    bool signedOut_ = false;
    bool sessionInCookie_ = false;
    bool justSignedIn_ = false;
    std::map<std::string, std::map<std::string, int>> owned_;
    std::vector<Answer> scripted_;
    std::map<std::string, std::vector<Answer>> scriptedFor_;
    std::vector<AdsRequest> log_;
};

}  // namespace Fakes
