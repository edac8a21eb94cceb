#pragma once
// What the ads console needs of a web page, so its logic runs against Qt
// WebEngine in the program and against a scripted page in tests.

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"

// One cookie as the page's cookie store reports it.
struct AdsCookie {
    std::string name;
    std::string value;
    std::string domain;  // a host, or a domain with a leading dot
    std::string path;
    bool secure = false;
    std::optional<std::chrono::system_clock::time_point> expires;  // none: a session cookie
    bool httpOnly = false;
    std::optional<std::string> sameSite;

    bool operator==(const AdsCookie&) const = default;
};

// The page's cookie store. Both calls block until the store has answered
// (bounded), so callers must not be on the page's own thread.
class CookieJar {
public:
    virtual ~CookieJar() = default;
    virtual std::vector<AdsCookie> all() = 0;
    virtual void set(const AdsCookie& cookie) = 0;
};

// A script call that did not settle: a rejection, a lost result or a time-out.
struct ScriptError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where a navigation would load.
enum class AdsFrame { main, sub, none };

class AdsPage {
public:
    virtual ~AdsPage() = default;

    // The address the page shows now; empty when it shows none. Any thread.
    virtual std::string url() const = 0;
    // Starts loading an address; returns at once. Any thread.
    virtual void load(const std::string& url, std::chrono::seconds timeout) = 0;
    // Runs `body` as the body of an async function whose named arguments are
    // the members of `arguments` (passed only as JSON literals), in the main
    // frame, and blocks until its promise settles. Throws ScriptError.
    // Must not be called on the page's own thread.
    virtual Engine::Value callAsync(const std::string& body, const Engine::Value& arguments,
                                    std::chrono::milliseconds timeout) = 0;
    virtual CookieJar& cookies() = 0;
    // Hands an address to the desktop (default browser or mail program).
    virtual void openExternally(const std::string& url) = 0;
};
