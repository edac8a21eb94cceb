#pragma once
// The main window's menu bar as data: File, Go, Data and Help with each
// item's title, enabled state, shortcut and the action it runs, built from
// the focused window's actions (none without a main window) and its keywords
// bridge. The widgets make one QAction per item.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "shell/KeywordsBridge.h"
#include "app/ShellActions.h"

// Commands that work with or without a main window.
class AppCommands {
public:
    enum class Link { help, releaseNotes, feedback, diagnostics, privacy, terms };

    virtual ~AppCommands() = default;
    virtual void importFromAstro() = 0;
    virtual void openSettings() = 0;
    virtual void quit() = 0;
    virtual void about() = 0;
    // A user-initiated update check, or the reason none can start, told to the user.
    virtual void checkForUpdates() = 0;
    // Shows the folder of the database in the file manager.
    virtual void revealDataFolder() = 0;
    // The Help items; `appCount` is the window's number of apps, none without a window.
    virtual void help(Link link, std::optional<int> appCount) = 0;
};

struct MenuItem {
    bool separator = false;
    std::string title;
    bool enabled = true;
    // Portable QKeySequence text ("Ctrl+Shift+R"); empty for none.
    std::string shortcut;
    std::function<void()> action;

    static MenuItem line() { return MenuItem{true, {}, false, {}, {}}; }
};

struct Menu {
    std::string title;
    std::vector<MenuItem> items;
};

namespace ShellCommands {

// The menus in menu-bar order. `shell` is the focused window's actions, null
// without a main window; `bridge` its keywords bridge, null when it has none.
std::vector<Menu> menus(const ShellActions* shell, const KeywordsBridge* bridge, AppCommands& app);

}  // namespace ShellCommands
