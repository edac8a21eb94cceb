#pragma once
// The small card at the foot of the sidebar that reports the background
// rank catch-up: what it does, how far it came, the last pass's result, and
// one control to stop it, show the new ranks or retry. It holds no state of
// its own beyond the 12-second wait that takes a shown result away.

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QString>

#include "catchup/RankCatchup.h"

class QTimer;

class CatchupStatus {
public:
    using Phase = RankCatchup::Phase;
    enum class Action { none, stop, show, retry };

    // What the card asks of the catch-up loop and of a timer; tests pass fakes.
    struct Loop {
        std::function<Phase()> phase;
        std::function<void()> cancel, start;
        // Sets the phase to idle while it is done.
        std::function<void()> dismissResult;
        // Starts the one wait (replacing any running one); its end calls
        // waitEnded(). Both null: a timer of the card's own.
        std::function<void(std::chrono::milliseconds)> arm;
        // Stops the running wait without its end.
        std::function<void()> disarm;

        // The loop's calls; the waits on a timer of the card's own.
        static Loop of(RankCatchup& catchup);
    };

    static constexpr std::chrono::milliseconds kResultShown{12000};

    static std::optional<QString> title(const Phase& phase);
    static std::optional<QString> detail(const Phase& phase, const std::map<std::string, std::string>& names);
    // An app id followed by a country code reads as the app's name and the code.
    static QString label(const std::string& label, const std::map<std::string, std::string>& names);
    static Action action(const Phase& phase);

    CatchupStatus(Loop loop, std::function<void()> show);
    ~CatchupStatus();
    CatchupStatus(const CatchupStatus&) = delete;
    CatchupStatus& operator=(const CatchupStatus&) = delete;

    void setNames(std::map<std::string, std::string> names) { names_ = std::move(names); }
    const std::map<std::string, std::string>& names() const { return names_; }
    Phase phase() const { return loop_.phase(); }

    // The loop reported a new phase: a running wait ends early, and a fresh
    // done result starts its own.
    void phaseChanged();
    // The card left the screen: a running wait ends early.
    void hidden();
    // The wait's end, full or early: a result still shown goes away.
    void waitEnded();
    bool waiting() const { return waiting_; }

    void stop();
    void showResult();
    void retry();

private:
    Loop loop_;
    std::function<void()> show_;
    std::map<std::string, std::string> names_;
    bool waiting_ = false;
    std::unique_ptr<QTimer> timer_;
};
