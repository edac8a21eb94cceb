#pragma once
// What the root model reaches outside itself besides the feed runner: the
// modal alerts, the save panel and the file manager (the widgets implement
// them, tests give fakes), and the ads console session.

#include <optional>
#include <string>
#include <vector>

class ShellUi {
public:
    virtual ~ShellUi() = default;
    // A modal question with a destructive "Remove" first and "Cancel"; true
    // only when "Remove" was chosen.
    virtual bool confirmRemoval(const std::string& message, const std::string& informative) = 0;
    // A save panel limited to comma-separated text; the chosen path, or none when cancelled.
    virtual std::optional<std::string> chooseExportFile(const std::string& suggestedName) = 0;
    // A modal alert with one button.
    virtual void showError(const std::string& message, const std::string& informative) = 0;
    // Shows a written file, selected, in the file manager; says so in the
    // window when no file manager could.
    virtual void reveal(const std::string& path) = 0;
    // A line at the foot of the window telling what became of an action.
    virtual void notice(const std::string& text) = 0;
};

class ShellConsole {
public:
    virtual ~ShellConsole() = default;
    // The session's signed-in state; none until it was checked.
    virtual std::optional<bool> connected() const = 0;
    // A popularity fetch runs (the console shows progress).
    virtual bool syncing() const = 0;
    // The apps the console may probe with, in order.
    virtual void setCandidates(const std::vector<std::string>& ids) = 0;
    // Fetches and stores the missing popularity of an app's tracked keywords.
    // Blocking; called on a worker thread; throws on failure.
    virtual long long refresh(const std::string& appID, const std::string& cc, int days) = 0;
};
