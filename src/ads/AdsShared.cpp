#include "ads/AdsShared.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>

#include <unistd.h>

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "ads/AdsAddress.h"
#include "ads/CookieVault.h"
#include "ads/KeepAliveAgent.h"
#include "ads/WebAdsPage.h"
#include "connect/SecretStore.h"
#include "engine/EnginePopularity.h"
#include "feeds/FeedRunner.h"
#include "settings/UserSettings.h"

// The console reads engine replies whole; it decodes the records itself.
template <>
struct FeedRecord::Codec<Engine::Value> {
    static Engine::Value read(const Value& v, const Path&) { return v; }
    static Value write(const Engine::Value& v) { return v; }
    static bool equal(const Engine::Value& a, const Engine::Value& b) { return a == b; }
    static void hash(const Engine::Value& v, std::size_t& seed) { mix(seed, std::hash<std::string>()(v.dump())); }
};

namespace AdsShared {
namespace {

constexpr auto kKeepAlivePeriod = std::chrono::seconds(1200);

struct Shared {
    WebAdsPage* page = nullptr;
    AdsConsole* console = nullptr;
    std::unique_ptr<CookieVault::Keeper> vault;
    QThreadPool pool;
    std::jthread keepAlive;
};

// An exception that leaves a pool task or a thread ends the process, so each
// body's failure goes to the ads session log instead.
void logFailure(const std::string& what, const std::function<void()>& body) {
    try {
        body();
    } catch (const std::exception& error) {
        CookieVault::log(what + " failed: " + error.what());
    } catch (...) {
        CookieVault::log(what + " failed: unknown error");
    }
}

void startTask(QThreadPool& pool, std::string what, std::function<void()> body) {
    pool.start([what = std::move(what), body = std::move(body)] { logFailure(what, body); });
}

// Only a console that proved itself signed out may blank the stored session.
bool provenSignedOut(const Shared& shared) {
    return shared.console && shared.console->state().session == AdsConsole::Session::signedOut;
}

std::atomic<Shared*> instance = nullptr;
std::mutex making;

Shared* make(WebAdsPage::Maker makePage) {
    auto* shared = new Shared;  // lives as long as the process
    shared->pool.setMaxThreadCount(4);
    AdsHosts hosts = AdsHosts::fromPreferences();
    shared->page = makePage();
    shared->page->setParentDomain(configuredHostName(hosts.parentDomain));

    AdsConsole::Deps deps;
    deps.page = shared->page;
    deps.hosts = hosts;
    deps.engine = engine;
    shared->vault = std::make_unique<CookieVault::Keeper>(configuredHostName(hosts.parentDomain),
                                                          SecretStore::system(), Clock::current());
    deps.saveCookies = [shared](CookieJar& jar) {
        // The console publishes a proven sign-in before it saves.
        if (shared->console->state().session == AdsConsole::Session::signedIn) shared->vault->saveProven(jar);
        else shared->vault->save(jar, provenSignedOut(*shared));
    };
    deps.restoreCookies = [shared](CookieJar& jar) { shared->vault->restore(jar); };
    deps.log = [](const std::string& line) { CookieVault::log(line); };
    deps.ensureRegistered = [] { KeepAlive::ensureRegistered(); };
    deps.readProbeApp = [] { return UserSettings::text("adsProbeApp"); };
    deps.writeProbeApp = [](const std::string& id) { UserSettings::setText("adsProbeApp", id); };
    WebAdsPage* page = shared->page;
    QObject* context = page->context();
    deps.schedule = [context](std::chrono::milliseconds delay, std::function<void()> work) {
        QMetaObject::invokeMethod(
            context, [context, delay, work = std::move(work)] { QTimer::singleShot(delay, context, work); },
            Qt::QueuedConnection);
    };
    deps.background = [shared](std::function<void()> work) {
        startTask(shared->pool, "console check", std::move(work));
    };
    deps.storePopularity = [](const std::string& cc, const std::vector<Engine::Value>& rows) {
        return Engine::putPop(cc, rows, nullptr, "console").value("stored", 0LL);
    };
    shared->console = new AdsConsole(std::move(deps));

    AdsConsole* console = shared->console;
    WebAdsPage::Events events;
    events.decide = [console](const std::string& url, AdsFrame frame) { return console->decidePolicy(url, frame); };
    events.finished = [console] { console->loadFinished(); };
    events.failed = [console](const std::string& domain, int code) { console->loadFailed(domain, code); };
    events.path = [console](bool satisfied) { console->pathUpdate(satisfied); };
    // The vault writes only a change since its restore, so the restore's own echoes write nothing.
    events.cookiesChanged = [shared] {
        if (shared->vault->restored()) startTask(shared->pool, "cookie save", [] { saveCookies(); });
    };
    page->setEvents(std::move(events));
    page->watchNetwork();

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, context, [] { saveCookies(); });
    startTask(shared->pool, "console start", [console] { console->start(); });
    shared->keepAlive = std::jthread([console](std::stop_token stop) {
        const Clock& clock = Clock::current();
        while (!clock.sleep(kKeepAlivePeriod, stop))
            logFailure("keep-alive check", [&] { console->keepAliveStep(stop); });
    });
    return shared;
}

Shared& shared() {
    if (Shared* made = instance.load()) return *made;
    // Chromium would end the whole process: refuse on the caller's thread, before any web engine object exists.
    if (auto refusal = webEngineRefusal(::geteuid(), std::getenv("QTWEBENGINE_DISABLE_SANDBOX"),
                                        std::getenv("QTWEBENGINE_CHROMIUM_FLAGS")))
        throw Unavailable(*refusal);
    // Made only on the GUI thread, and the lock is never held while waiting for
    // that thread, so a GUI-thread caller cannot block a worker's request.
    // The web engine comes with the page's library, opened there too on first
    // use: its libraries' start-up code expects the application's thread.
    std::optional<std::string> missing;
    auto makeOnce = [&missing] {
        std::lock_guard lock(making);
        if (instance.load()) return;
        WebAdsPage::Maker makePage = nullptr;
        try {
            makePage = WebAdsPage::besideProgram();
        } catch (const std::runtime_error& failure) {
            missing = failure.what();
            return;
        }
        instance = make(makePage);
    };
    if (QThread::currentThread() == qApp->thread()) makeOnce();
    else QMetaObject::invokeMethod(qApp, makeOnce, Qt::BlockingQueuedConnection);
    if (missing) throw Unavailable(*missing);
    return *instance.load();
}

}  // namespace

std::optional<std::string> webEngineRefusal(unsigned effectiveUser, const char* disableSandbox,
                                            const char* chromiumFlags) {
    // Set to anything, even empty, the variable turns the sandbox off.
    if (effectiveUser != 0 || disableSandbox) return std::nullopt;
    std::istringstream flags(chromiumFlags ? chromiumFlags : "");
    for (std::string flag; flags >> flag;)
        if (flag == "--no-sandbox") return std::nullopt;
    return "Apple Ads cannot run as root with the web engine's sandbox on: run Ostralyn as a normal user, "
           "or set QTWEBENGINE_DISABLE_SANDBOX=1 to run it without the sandbox";
}

AdsConsole& console() { return *shared().console; }

WebAdsPage& page() { return *shared().page; }

bool made() { return instance.load() != nullptr; }

Engine::Value engine(const Engine::Command& command) {
    return FeedRunner::shared().run<Engine::Value>(command, "kw_engine.py").result();
}

void saveCookies() {
    Shared* made = instance.load();
    if (!made || !made->vault->restored()) return;
    auto save = [made] {
        logFailure("cookie save", [made] { made->vault->save(made->page->cookies(), provenSignedOut(*made)); });
    };
    // The vault's save blocks on the secret store, so it never runs on the page's thread.
    if (QThread::currentThread() == made->page->context()->thread())
        std::async(std::launch::async, save).wait();
    else
        save();
}

void forgetSession() {
    if (Shared* made = instance.load()) made->vault->forget();
}

void releaseSession() {
    if (Shared* made = instance.load()) made->vault->release();
}

void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace AdsShared
