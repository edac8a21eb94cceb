#pragma once
// The one signed-in session to the ads console: the page that holds it, the
// proof that it is signed in, recovery after failed loads and outages, the
// keyword popularity fetch that runs inside the page, and the headless modes.
//
// Threads: page events (finished and failed loads, navigation decisions,
// network path updates) arrive on the thread that owns the page. The
// long-running operations (check, popularities, fetchAndStore, refresh and
// the headless modes) are blocking calls made on a worker thread; every
// pause goes through the injected clock and wakes on the stop token.
// Published fields are read with state() and announced by changed().

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>
#include <vector>

#include <QObject>

#include "ads/AdsPage.h"
#include "base/Clock.h"
#include "engine/Engine.h"
#include "ui/kit/UserMessage.h"

namespace AdsProbe {

enum class Answer { ok, rateLimited, notOwned, signedOut, failed };

// Classifies a reply that did not give rows.
Answer answer(int status, const std::string& body);
// The console's error code in a reply, if any.
std::optional<std::string> code(const std::string& body);

}  // namespace AdsProbe

// The hosts of the ads console and its neighbours (preferences in `services`).
struct AdsHosts {
    std::string console = "app-ads.apple.com";   // may carry ":port" in tests
    std::string signIn = "idmsa.apple.com";
    std::string signUp = "searchads.apple.com";
    std::string parentDomain = "apple.com";

    // From the preferences "services/adsConsole", "services/adsSignIn",
    // "services/adsSignUp", "services/adsParentDomain"; defaults otherwise.
    static AdsHosts fromPreferences();
    // https, or http for loopback names (*.localhost, 127.0.0.1) only.
    std::string scheme() const;
    std::string home() const;           // <scheme>://<console>/cm/app
    std::string createAccount() const;  // <scheme>://<signUp>/app-store
};

// What the console does when a navigation is asked for.
struct AdsNavigation {
    bool allow = false;
    bool openExternally = false;
};
AdsNavigation decideNavigation(const std::string& url, AdsFrame frame, const AdsHosts& hosts);

class AdsConsole : public QObject {
    Q_OBJECT
public:
    enum class Session { signedIn, signedOut, unreachable };
    static const char* rawValue(Session session);
    static std::optional<Session> sessionFrom(const std::string& text);

    // A classified failure of the console, with one sentence for the user
    // and, behind it, what the session log says of it.
    struct Failure : std::runtime_error, UserMessage::Detailed {
        Failure(std::string message, int status, AdsProbe::Answer kind, std::optional<std::string> code,
                std::string detail = {});
        std::string message;
        int status = 0;
        AdsProbe::Answer kind = AdsProbe::Answer::failed;
        std::optional<std::string> code;
    };

    // The published fields.
    struct State {
        std::optional<bool> connected;
        std::optional<Session> session;
        bool offline = false;
        std::optional<std::string> progress;
        bool noOwnedApp = false;
        bool needsApp = false;
    };

    // What the console reaches outside itself; tests give fakes.
    struct Deps {
        AdsPage* page = nullptr;
        AdsHosts hosts;
        const Clock* clock = nullptr;  // null: Clock::current()
        // Runs an engine command (as the feed runner does for "kw_engine.py")
        // and returns its reply; throws when the request fails or "ok" is false.
        std::function<Engine::Value(const Engine::Command&)> engine;
        // The cookie vault and the ads session log.
        std::function<void(CookieJar&)> saveCookies;
        std::function<void(CookieJar&)> restoreCookies;
        std::function<void(const std::string&)> log;
        // Makes sure the keep-alive agent is registered (after a proven sign-in).
        std::function<void()> ensureRegistered;
        // The remembered probe app ("adsProbeApp"); an empty text removes it.
        std::function<std::optional<std::string>()> readProbeApp;
        std::function<void(const std::string&)> writeProbeApp;
        // Runs work later on the page's thread (timed reloads).
        std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
        // Runs work on a worker thread (the check after a finished load).
        std::function<void(std::function<void()>)> background;
        // Stores measured rows ({"term", "pop"}) of a storefront in the
        // popularity store and gives how many it kept (it refuses a value out
        // of range); throws when it cannot.
        std::function<long long(const std::string& cc, const std::vector<Engine::Value>& rows)> storePopularity;
    };

    explicit AdsConsole(Deps deps, QObject* parent = nullptr);
    ~AdsConsole() override;

    State state() const;
    AdsPage& page();
    const AdsHosts& hosts() const;
    std::vector<std::string> candidates() const;
    void setCandidates(std::vector<std::string> ids);
    std::optional<std::string> probeApp() const;
    std::string where() const;  // the page's address, or "no page"

    // Restores the cookies, then loads the home page. Blocking; worker thread.
    // A failed restore is logged, not thrown, and leaves the session unreachable.
    void start(std::stop_token stop = {});

    // Page events, on the page's thread.
    AdsNavigation decidePolicy(const std::string& url, AdsFrame frame);
    void loadFinished();
    void loadFailed(const std::string& domain, int code);
    void pathUpdate(bool satisfied);
    // One step of the keep-alive loop (the caller paces it every 1200 s).
    void keepAliveStep(std::stop_token stop = {});

    // Blocking operations; worker thread.
    bool check(int tries, std::stop_token stop = {});
    std::vector<Engine::Value> popularities(const std::string& adamId, const std::string& cc,
                                            const std::vector<std::string>& terms);
    long long fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, std::stop_token stop = {});
    long long refresh(const std::string& appID, const std::string& cc, int days, std::stop_token stop = {});

    // The user signed out: the session is gone until the next proven sign-in.
    void markSignedOut();
    // The sign-in window is asked for. After a sign-out the page still shows
    // the ended session's console, where every check fails: it loads the
    // console's home again, which now leads to the sign-in page. Any thread.
    void signInOpened();

    // The page state read from the current address (none: the console shows).
    std::optional<Session> pageState() const;

signals:
    // A published field changed (emitted from whichever thread changed it).
    void changed();

private:
    struct Impl;
    Impl* impl_;
};
