#include "app/widgets/ConsoleHub.h"

#include <exception>

#include <QPointer>
#include <QThreadPool>

#include "ads/AdsShared.h"
#include "ads/CookieVault.h"
#include "connect/SecretStore.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/FirstPaint.h"

ConsoleHub::ConsoleHub(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

ConsoleHub::Deps ConsoleHub::systemDeps() {
    Deps deps;
    deps.current = []() -> AdsConsole* { return AdsShared::made() ? &AdsShared::console() : nullptr; };
    deps.make = []() -> AdsConsole& { return AdsShared::console(); };
    deps.sessionStored = [] {
        SecretStore& store = SecretStore::system();
        for (const char* service : {CookieVault::kService, CookieVault::kLegacyService}) {
            try {
                if (store.read(service, CookieVault::kAccount)) return true;
            } catch (const SecretStoreError& error) {
                // Unreadable is not proof of a session: the window says signed out.
                ShellErrors::note(std::string("apple ads: saved session not readable: ") + error.what());
            }
        }
        return false;
    };
    deps.background = [](std::function<void()> work) { QThreadPool::globalInstance()->start(std::move(work)); };
    return deps;
}

AdsConsole* ConsoleHub::current() const { return deps_.current ? deps_.current() : nullptr; }

std::optional<bool> ConsoleHub::connected() const {
    if (AdsConsole* console = current())
        if (std::optional<bool> verdict = console->state().connected) return verdict;
    // A console made since no session was found (the sign-in window, the
    // settings) has no verdict yet: the session is still not there.
    std::lock_guard lock(mutex_);
    return withoutConsole_;
}

bool ConsoleHub::syncing() const { return progress().has_value(); }

std::optional<std::string> ConsoleHub::progress() const {
    AdsConsole* console = current();
    return console ? console->state().progress : std::nullopt;
}

void ConsoleHub::setCandidates(const std::vector<std::string>& ids) {
    // Under the lock, so a console being wired on a worker gets either the old
    // list followed by this one, or this one.
    std::lock_guard lock(mutex_);
    candidates_ = ids;
    if (wired_) wired_->setCandidates(ids);
}

long long ConsoleHub::refresh(const std::string& appID, const std::string& cc, int days) {
    // However it ends: the status said stale while the fetch ran.
    struct Announce {
        ConsoleHub* hub;
        ~Announce() { QMetaObject::invokeMethod(hub, &ConsoleHub::refreshEnded, Qt::QueuedConnection); }
    } announce{this};
    return made().refresh(appID, cc, days);
}

AdsConsole& ConsoleHub::made() {
    // Not under the lock: a worker's first call waits for the GUI thread, which may be setting candidates.
    AdsConsole& console = deps_.make();
    wire(console);
    return console;
}

void ConsoleHub::wire(AdsConsole& console) {
    {
        std::lock_guard lock(mutex_);
        if (wired_) return;
        wired_ = &console;
        console.setCandidates(candidates_);
    }
    connect(&console, &AdsConsole::changed, this, &ConsoleHub::changed, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &ConsoleHub::changed, Qt::QueuedConnection);
}

void ConsoleHub::startAfterFirstPaint(QWidget* window) {
    QPointer<ConsoleHub> self(this);
    afterFirstPaint(window, [self] {
        if (self) self->start();
    });
}

void ConsoleHub::start() {
    if (started_) return;
    started_ = true;
    if (AdsConsole* console = current()) return wire(*console);
    if (!deps_.sessionStored || !deps_.background) {
        std::lock_guard lock(mutex_);
        withoutConsole_ = false;
        return;
    }
    std::function<bool()> stored = deps_.sessionStored;
    QPointer<ConsoleHub> self(this);
    deps_.background([self, stored] {
        bool found = stored();
        QMetaObject::invokeMethod(self, [self, found] {
            if (!self) return;
            if (found) {
                try {
                    self->made();
                    return;
                } catch (const std::exception& error) {
                    ShellErrors::note(std::string("apple ads: ") + error.what());
                }
            }
            {
                std::lock_guard lock(self->mutex_);
                self->withoutConsole_ = false;
            }
            emit self->changed();
        });
    });
}
