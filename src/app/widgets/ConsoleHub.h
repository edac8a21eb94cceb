#pragma once
// The window's way to the process's ads console, and the one signed-in
// state that the toolbar, the settings and the diagnostics read. The console
// (and with it the web engine) is made only when a session is stored or
// something needs it; until it has a verdict the hub answers for it:
// "checking" while the stored session is looked up, signed out when there is
// none. Any thread may ask; changed() is emitted on the GUI thread.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "app/ShellServices.h"

class AdsConsole;
class QWidget;

class ConsoleHub : public QObject, public ShellConsole {
    Q_OBJECT
public:
    struct Deps {
        // The console if this process made it, else null.
        std::function<AdsConsole*()> current;
        // Makes the console (and starts it); throws a std::exception whose
        // what() is a sentence for the user when it cannot run here.
        std::function<AdsConsole&()> make;
        // Whether a signed-in session is saved. Blocking (the secret store).
        std::function<bool()> sessionStored;
        // Runs work on a worker thread.
        std::function<void(std::function<void()>)> background;
    };

    explicit ConsoleHub(Deps deps, QObject* parent = nullptr);
    // The real console, secret store and a worker thread.
    static Deps systemDeps();

    std::optional<bool> connected() const override;
    bool syncing() const override;
    std::optional<std::string> progress() const;
    void setCandidates(const std::vector<std::string>& ids) override;
    // The console's refresh; refreshEnded() follows however it ends. Any thread.
    long long refresh(const std::string& appID, const std::string& cc, int days) override;

    AdsConsole* current() const;
    // The console, made on first use with the candidates known so far. Any thread.
    AdsConsole& made();

    // Looks for a stored session off the GUI thread; with one the console
    // starts, without one the window says signed out. Runs once.
    void start();
    // start() once `window` has painted for the first time, so the lookup and
    // the web engine never hold up the window's appearance.
    void startAfterFirstPaint(QWidget* window);

signals:
    void changed();
    void refreshEnded();

private:
    void wire(AdsConsole& console);

    Deps deps_;
    mutable std::mutex mutex_;
    std::vector<std::string> candidates_;
    AdsConsole* wired_ = nullptr;
    bool started_ = false;
    // Until the console has a verdict: none while the stored session is looked
    // up (or nobody looked), false when none is stored or the console cannot run.
    std::optional<bool> withoutConsole_;
};
