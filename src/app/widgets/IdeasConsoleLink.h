#pragma once
// The keywords screen's and its find-keywords panel's view of the process's
// ads console: its published connection and progress, and the blocking
// popularity fetch and refresh run off the GUI thread with their outcome
// handed back to the caller's thread.

#include <QThreadPool>

#include "ads/AdsConsole.h"
#include "boards/keywords/IdeasModel.h"
#include "boards/keywords/KeywordsController.h"

class IdeasConsoleLink : public IdeasConsole, public KeywordsConsole {
public:
    explicit IdeasConsoleLink(AdsConsole& console);
    ~IdeasConsoleLink() override;  // waits for a fetch still running

    std::optional<bool> connected() const override;
    std::optional<std::string> progress() const override;
    void fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                       std::function<void(std::exception_ptr)> done) override;

    void refresh(const std::string& app, const std::string& cc, int days, QObject* context,
                 std::function<void(std::exception_ptr)> done) override;

    // Tells the model whenever the console publishes, so a fetch started
    // elsewhere shows its progress in the panel.
    void follow(IdeasModel& model);
    void follow(KeywordsController& controller);

private:
    AdsConsole& console_;
    QThreadPool pool_;
};
