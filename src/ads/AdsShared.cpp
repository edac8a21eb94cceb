#include "ads/AdsShared.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include "ads/AdsAddress.h"
#include "ads/CookieVault.h"
#include "ads/KeepAliveAgent.h"
#include "ads/WebAdsPage.h"
#include "base/Preferences.h"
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
    QThreadPool pool;
    std::atomic<bool> restored = false;
    std::jthread keepAlive;
};

std::atomic<Shared*> instance = nullptr;
std::mutex making;

Shared* make() {
    installPreferences();
    auto* shared = new Shared;  // lives as long as the process
    shared->pool.setMaxThreadCount(4);
    AdsHosts hosts = AdsHosts::fromPreferences();
    shared->page = new WebAdsPage;
    shared->page->setParentDomain(configuredHostName(hosts.parentDomain));

    AdsConsole::Deps deps;
    deps.page = shared->page;
    deps.hosts = hosts;
    deps.engine = engine;
    deps.saveCookies = [](CookieJar& jar) { CookieVault::save(jar); };
    deps.restoreCookies = [shared](CookieJar& jar) {
        CookieVault::restore(jar);
        shared->restored = true;
    };
    deps.log = [](const std::string& line) { CookieVault::log(line); };
    deps.ensureRegistered = [] { KeepAlive::ensureRegistered(); };
    deps.readProbeApp = [] { return UserSettings::text("adsProbeApp"); };
    deps.writeProbeApp = [](const std::string& id) { UserSettings::setText("adsProbeApp", id); };
    WebAdsPage* page = shared->page;
    deps.schedule = [page](std::chrono::milliseconds delay, std::function<void()> work) {
        QMetaObject::invokeMethod(page, [page, delay, work = std::move(work)] { QTimer::singleShot(delay, page, work); },
                                  Qt::QueuedConnection);
    };
    deps.background = [shared](std::function<void()> work) { shared->pool.start(std::move(work)); };
    deps.temporaryFolder = temporaryFolder().string();
    shared->console = new AdsConsole(std::move(deps));

    AdsConsole* console = shared->console;
    WebAdsPage::Events events;
    events.decide = [console](const std::string& url, AdsFrame frame) { return console->decidePolicy(url, frame); };
    events.finished = [console] { console->loadFinished(); };
    events.failed = [console](const std::string& domain, int code) { console->loadFailed(domain, code); };
    events.path = [console](bool satisfied) { console->pathUpdate(satisfied); };
    // Saving before the restore is done would store a partial session over the whole one.
    events.cookiesChanged = [shared] {
        if (shared->restored) shared->pool.start([] { saveCookies(); });
    };
    page->setEvents(std::move(events));
    page->watchNetwork();

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, page, [] { saveCookies(); });
    shared->pool.start([console] { console->start(); });
    shared->keepAlive = std::jthread([console](std::stop_token stop) {
        const Clock& clock = Clock::current();
        while (!clock.sleep(kKeepAlivePeriod, stop)) console->keepAliveStep(stop);
    });
    return shared;
}

Shared& shared() {
    if (Shared* made = instance.load()) return *made;
    // Made only on the GUI thread, and the lock is never held while waiting for
    // that thread, so a GUI-thread caller cannot block a worker's request.
    auto makeOnce = [] {
        std::lock_guard lock(making);
        if (!instance.load()) instance = make();
    };
    if (QThread::currentThread() == qApp->thread()) makeOnce();
    else QMetaObject::invokeMethod(qApp, makeOnce, Qt::BlockingQueuedConnection);
    return *instance.load();
}

}  // namespace

AdsConsole& console() { return *shared().console; }

WebAdsPage& page() { return *shared().page; }

bool made() { return instance.load() != nullptr; }

Engine::Value engine(const Engine::Command& command) {
    return FeedRunner::shared().run<Engine::Value>(command, "kw_engine.py").result();
}

void installPreferences() {
    if (Preferences::hasReader()) return;
    Preferences::install(UserSettings::text);
}

std::filesystem::path temporaryFolder() {
    static const std::filesystem::path folder = [] {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        std::filesystem::path base = runtime && *runtime ? runtime : QDir::tempPath().toStdString();
        std::filesystem::path fixed = base / ("ostralyn-" + std::to_string(::getuid()));
        ::mkdir(fixed.c_str(), 0700);
        struct stat info {};
        // Only a real folder of ours that nobody else can read; otherwise a fresh one.
        if (::lstat(fixed.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
            (info.st_mode & 0777) == 0700)
            return fixed;
        std::string pattern = (base / "ostralyn-XXXXXX").string();
        if (::mkdtemp(pattern.data())) return std::filesystem::path(pattern);
        return base;
    }();
    return folder;
}

void saveCookies() {
    Shared* made = instance.load();
    if (!made || !made->restored) return;
    // The vault's save blocks on the secret store, so it never runs on the page's thread.
    WebAdsPage* page = made->page;
    if (QThread::currentThread() == page->thread())
        std::async(std::launch::async, [page] { CookieVault::save(page->cookies()); }).wait();
    else
        CookieVault::save(page->cookies());
}

void endProcess(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace AdsShared
