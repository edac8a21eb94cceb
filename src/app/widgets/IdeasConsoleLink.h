#pragma once
// The keywords screen's and its find-keywords panel's view of the process's
// ads console: its published connection and progress, and the blocking
// popularity fetch and refresh run off the GUI thread with their outcome
// handed back to the caller's thread.

#include <functional>

#include <QThreadPool>

#include "ads/AdsConsole.h"
#include "boards/keywords/IdeasModel.h"
#include "boards/keywords/KeywordsController.h"

class ConsoleHub;
class KeywordsView;

class IdeasConsoleLink : public IdeasConsole, public KeywordsConsole {
public:
    explicit IdeasConsoleLink(AdsConsole& console);
    // Through the window's hub: the console may be made after the board.
    explicit IdeasConsoleLink(ConsoleHub& hub);
    ~IdeasConsoleLink() override;  // waits for a fetch still running

    std::optional<bool> connected() const override;
    std::optional<std::string> progress() const override;
    void fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                       std::function<void(std::exception_ptr)> done) override;

    void refresh(const std::string& app, const std::string& cc, int days, QObject* context,
                 std::function<void(std::exception_ptr)> done) override;

    // Tells the model (or the whole screen: its tiles, banner and panel)
    // whenever the console publishes, so a sign-in or a fetch started
    // elsewhere shows there at once.
    void follow(IdeasModel& model);
    void follow(KeywordsView& view);

private:
    std::function<std::optional<bool>()> connected_;
    std::function<std::optional<std::string>()> progress_;
    std::function<AdsConsole&()> console_;  // made on first use; any thread
    std::function<long long(const std::string&, const std::string&, int)> refresh_;  // any thread
    QObject* notifier_ = nullptr;           // emits changed() whenever the console publishes
    QThreadPool pool_;
};
