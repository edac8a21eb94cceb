/*
 * Builds the four menus afresh on each call as plain values. A null `shell` still gives complete
 * menus, with the entries that need a window disabled and left without an action. Window actions
 * are copied out of `shell` into the items, so an item stays usable after the ShellActions it came
 * from is gone. `app` is held by reference instead and must outlive the returned menus. Enabled
 * states and titles are fixed when the menus are built, so a change in the window or in the bridge
 * shows only after another call.
 */
#include "app/ShellCommands.h"

#include <utility>

namespace ShellCommands {
namespace {

// Shortcuts use Ctrl where a Mac would use Command: the keys this desktop's
// users press everywhere else.
MenuItem item(std::string title, bool enabled, std::string shortcut, std::function<void()> action) {
    // The fields are filled by position, so a change to the order of MenuItem's members has to be
    // matched here and in MenuItem::line().
    return MenuItem{false, std::move(title), enabled, std::move(shortcut), std::move(action)};
}

// A copy of an optional action, run only while it is set.
std::function<void()> call(const std::function<void()>& action) {
    // The result is a callable even when `action` is empty: choosing such an item does nothing,
    // where calling an empty std::function would throw.
    return [action] {
        if (action) action();
    };
}

Menu file(const ShellActions* shell, AppCommands& app) {
    Menu menu{"File", {}};
    // The enabled state follows the window, not whether `addApp` is set; the check inside call()
    // covers an unset one.
    menu.items.push_back(item("Add App…", shell != nullptr, "Ctrl+N", shell ? call(shell->addApp) : nullptr));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("Import from Astro…", true, "", [&app] { app.importFromAstro(); }));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("Settings…", true, "Ctrl+,", [&app] { app.openSettings(); }));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("Quit Ostralyn", true, "Ctrl+Q", [&app] { app.quit(); }));
    return menu;
}

Menu go(const ShellActions* shell) {
    Menu menu{"Go", {}};
    // On Today the section items stay enabled: choosing one first picks an app.
    const bool appShown = shell && (shell->appID || shell->today);
    // Without a window the standard tab order still fills the menu, with its items disabled
    // because `appShown` is false.
    const std::vector<Section>& sections = shell ? shell->sections : Sections::tabOrder();
    for (std::size_t p = 0; p < sections.size(); ++p) {
        Section section = sections[p];
        // Positions count from zero: p = 0 gives Ctrl+1 and p = 8 gives Ctrl+9. A tenth section
        // gets no shortcut, and Ctrl+0 belongs to All Countries below.
        std::string shortcut = p <= 8 ? "Ctrl+" + std::to_string(p + 1) : "";
        std::function<void()> action;
        // Captures copies of the function and the section, not `shell`, which may be gone when the
        // item is chosen.
        if (shell && shell->goSection) action = [go = shell->goSection, section] { go(section); };
        menu.items.push_back(item(Sections::title(section), appShown, shortcut, action));
    }
    menu.items.push_back(MenuItem::line());
    if (shell) {
        menu.items.push_back(item("Today", true, "Ctrl+Alt+0", call(shell->goToday)));
        // Ctrl+Alt+0 is taken by Today, so the apps start at 1: the entry at p = 2 gets
        // Ctrl+Alt+3. The bound of nine keeps the shortcut to a single digit.
        for (std::size_t p = 0; p < shell->numbered.size() && p < 9; ++p) {
            const ShellActions::AppEntry& entry = shell->numbered[p];
            std::function<void()> action;
            if (shell->goApp) action = [go = shell->goApp, id = entry.id] { go(id); };
            menu.items.push_back(item(entry.label, true, "Ctrl+Alt+" + std::to_string(p + 1), action));
        }
        menu.items.push_back(MenuItem::line());
    }
    menu.items.push_back(item("Go to…", shell != nullptr, "Ctrl+K", shell ? call(shell->quick) : nullptr));
    menu.items.push_back(
        item("All Countries", appShown, "Ctrl+0", shell ? call(shell->allCountries) : nullptr));
    // Both directions share one window action and differ only in the sign passed to it. They stay
    // empty when the window sets no `stepSection`.
    std::function<void()> next, previous;
    if (shell && shell->stepSection) {
        next = [step = shell->stepSection] { step(+1); };
        previous = [step = shell->stepSection] { step(-1); };
    }
    menu.items.push_back(item("Next Section", appShown, "Ctrl+Tab", next));
    menu.items.push_back(item("Previous Section", appShown, "Ctrl+Shift+Tab", previous));
    return menu;
}

Menu data(const ShellActions* shell, const KeywordsBridge* bridge, AppCommands& app) {
    Menu menu{"Data", {}};
    // A null bridge counts as no check running, so it does not by itself disable Check Ranks.
    const bool checking = bridge && bridge->state().checking;
    const bool canCheck = shell && shell->checkRanks && !checking;
    menu.items.push_back(item("Check Ranks", canCheck, "Ctrl+R", shell ? call(shell->checkRanks) : nullptr));
    menu.items.push_back(item("Reload", shell != nullptr, "Ctrl+Shift+R", shell ? call(shell->reload) : nullptr));
    menu.items.push_back(MenuItem::line());
    const bool canExport = shell && shell->exportKeywords;
    menu.items.push_back(
        item("Export Keywords (CSV)…", canExport, "Ctrl+Shift+E", shell ? call(shell->exportKeywords) : nullptr));
    menu.items.push_back(MenuItem::line());
    const bool canRemove = shell && shell->removeApp;
    // `removeLabel` is read only when `canRemove` holds, which also proves `shell` is not null. A
    // label of "Notes" gives "Remove Notes…".
    std::string removeTitle = canRemove ? "Remove " + shell->removeLabel + "…" : "Remove App…";
    menu.items.push_back(
        item(removeTitle, canRemove, "Ctrl+Backspace", canRemove ? call(shell->removeApp) : nullptr));
    menu.items.push_back(item("Reveal Data Folder", true, "", [&app] { app.revealDataFolder(); }));
    return menu;
}

Menu help(const ShellActions* shell, AppCommands& app) {
    // None and zero differ here: a window without apps passes 0, no window passes none.
    std::optional<int> count;
    if (shell) count = static_cast<int>(shell->apps.size());
    // Makes one action per link. The count is copied in, so it is the number of apps at the time
    // the menu was built.
    auto open = [&app, count](AppCommands::Link link) { return [&app, count, link] { app.help(link, count); }; };
    using Link = AppCommands::Link;
    Menu menu{"Help", {}};
    menu.items.push_back(item("Ostralyn Help", true, "", open(Link::help)));
    menu.items.push_back(item("Release Notes", true, "", open(Link::releaseNotes)));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("Send Feedback…", true, "", open(Link::feedback)));
    menu.items.push_back(item("Copy Diagnostics", true, "", open(Link::diagnostics)));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("Privacy Policy", true, "", open(Link::privacy)));
    menu.items.push_back(item("Terms of Use", true, "", open(Link::terms)));
    menu.items.push_back(MenuItem::line());
    menu.items.push_back(item("About Ostralyn", true, "", [&app] { app.about(); }));
    // Enabled even where no check can start: choosing it says why.
    menu.items.push_back(item("Check for Updates…", true, "", [&app] { app.checkForUpdates(); }));
    return menu;
}

}  // namespace

std::vector<Menu> menus(const ShellActions* shell, const KeywordsBridge* bridge, AppCommands& app) {
    return {file(shell, app), go(shell), data(shell, bridge, app), help(shell, app)};
}

}  // namespace ShellCommands
