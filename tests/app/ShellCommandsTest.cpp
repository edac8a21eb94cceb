/*
 * Checks the menu bar that ShellCommands::menus builds from a window's actions, a keywords bridge
 * and the application commands. Window and FakeApp stand in for the two receivers and append a
 * text for each call, so a test can run a menu item's action and see where it arrived. The first
 * tests look at titles, enabled state and shortcuts, the later ones run the actions. Window and
 * bridge may both be null, and several tests depend on what the menus do then.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <QKeySequence>

#include "app/ShellCommands.h"

namespace {

// Records which window action each menu item reached.
struct Window {
    std::vector<std::string> calls;

    // Builds the actions of one situation: app gives it a selected app, today marks the Today
    // view. The callbacks capture this, so the Window has to stay alive and in place for as long
    // as the returned actions or menus made from them may be run.
    ShellActions actions(bool app, bool today) {
        ShellActions shell;
        shell.sections = Sections::tabOrder();
        // Three apps but only two numbered ones, to tell the lists apart: the Go menu shows Lumen
        // and Tide without Gone, while the help commands report a count of 3.
        shell.apps = {{"1", "Lumen"}, {"2", "Tide"}, {"3", "Gone"}};
        shell.numbered = {{"1", "Lumen"}, {"2", "Tide"}};
        shell.today = today;
        shell.goSection = [this](Section s) { calls.push_back("goSection " + Sections::title(s)); };
        shell.stepSection = [this](int d) { calls.push_back("stepSection " + std::to_string(d)); };
        shell.goApp = [this](const std::string& id) { calls.push_back("goApp " + id); };
        shell.goToday = [this] { calls.push_back("goToday"); };
        shell.quick = [this] { calls.push_back("quick"); };
        shell.allCountries = [this] { calls.push_back("allCountries"); };
        shell.addApp = [this] { calls.push_back("addApp"); };
        shell.reload = [this] { calls.push_back("reload"); };
        // Without an app these callbacks stay unset, and the enabled-state test expects Check
        // Ranks, the export and the remove item to be disabled in that case.
        if (app) {
            shell.appID = "1";
            shell.section = Section::keywords;
            shell.checkRanks = [this] { calls.push_back("checkRanks"); };
            shell.exportKeywords = [this] { calls.push_back("export"); };
            shell.removeApp = [this] { calls.push_back("removeApp"); };
            shell.removeLabel = "Lumen";
        }
        return shell;
    }
};

// Receives the commands that belong to the application and not to a window, and records them in
// the same way as Window.
struct FakeApp : AppCommands {
    std::vector<std::string> calls;
    void importFromAstro() override { calls.push_back("import"); }
    void openSettings() override { calls.push_back("settings"); }
    void quit() override { calls.push_back("quit"); }
    void about() override { calls.push_back("about"); }
    void checkForUpdates() override { calls.push_back("updates"); }
    void revealDataFolder() override { calls.push_back("reveal"); }
    // The link is recorded as its enumerator number, so "help 2 3" means link 2 with three apps.
    // Reordering Link changes the texts expected below. An absent count is written as "none" to
    // keep it apart from 0.
    void help(Link link, std::optional<int> appCount) override {
        calls.push_back("help " + std::to_string(static_cast<int>(link)) + " " +
                        (appCount ? std::to_string(*appCount) : std::string("none")));
    }
};

// item points into the menus that were searched, so those must outlive it. It stays null when
// nothing matched.
struct Found {
    const MenuItem* item = nullptr;
    std::string menu;
};

// Returns the first item with exactly this title, in menu order. Separators are skipped, so their
// title is never compared.
Found find(const std::vector<Menu>& menus, const std::string& title) {
    for (const Menu& menu : menus)
        for (const MenuItem& item : menu.items)
            if (!item.separator && item.title == title) return {&item, menu.title};
    return {};
}

// Writes a separator as "-", which lets one list comparison cover the items, their order and the
// dividers between them.
std::vector<std::string> titles(const Menu& menu) {
    std::vector<std::string> out;
    for (const MenuItem& item : menu.items) out.push_back(item.separator ? "-" : item.title);
    return out;
}

// canCheck is set as well, so when Check Ranks turns out disabled with this state, the running
// check is the reason.
KeywordsBridge::State checkingState() {
    KeywordsBridge::State state;
    state.checking = true;
    state.canCheck = true;
    return state;
}

// Compares whole title lists, so an added, missing or moved item fails, as does a misplaced
// separator.
TEST(ShellCommandsTest, MenusAndTheirItemsStandInOrder) {
    Window window;
    FakeApp app;
    ShellActions shell = window.actions(true, false);
    auto menus = ShellCommands::menus(&shell, nullptr, app);
    // Stops the test on a wrong count, since the lines below index the four menus directly.
    ASSERT_EQ(menus.size(), 4u);
    EXPECT_EQ(titles(menus[0]), (std::vector<std::string>{"Add App…", "-", "Import from Astro…", "-", "Settings…", "-",
                                                          "Quit Ostralyn"}));
    EXPECT_EQ(titles(menus[1]),
              (std::vector<std::string>{"Keywords", "Discover", "Watch", "Ratings", "Listing", "Screenshots", "CPP",
                                        "PPO", "Apple Ads", "Decisions", "Reviews", "-", "Today", "Lumen", "Tide", "-",
                                        "Go to…", "All Countries", "Next Section", "Previous Section"}));
    EXPECT_EQ(titles(menus[2]), (std::vector<std::string>{"Check Ranks", "Reload", "-", "Export Keywords (CSV)…", "-",
                                                          "Remove Lumen…", "Reveal Data Folder"}));
    EXPECT_EQ(titles(menus[3]),
              (std::vector<std::string>{"Ostralyn Help", "Release Notes", "-", "Send Feedback…", "Copy Diagnostics",
                                        "-", "Privacy Policy", "Terms of Use", "-", "About Ostralyn",
                                        "Check for Updates…"}));
    EXPECT_EQ(menus[0].title, "File");
    EXPECT_EQ(menus[1].title, "Go");
    EXPECT_EQ(menus[2].title, "Data");
    EXPECT_EQ(menus[3].title, "Help");

    // Without a window the Today and app items are gone, the sections stay.
    auto bare = ShellCommands::menus(nullptr, nullptr, app);
    EXPECT_EQ(titles(bare[1]),
              (std::vector<std::string>{"Keywords", "Discover", "Watch", "Ratings", "Listing", "Screenshots", "CPP",
                                        "PPO", "Apple Ads", "Decisions", "Reviews", "-", "Go to…", "All Countries",
                                        "Next Section", "Previous Section"}));
}

// Sections need either an app or Today, whereas checking, exporting and removing need an app. A
// running check disables only Check Ranks among the listed items, and the application's own
// commands work even with no window.
TEST(ShellCommandsTest, EnabledStateFollowsTheWindowItsAppAndARunningCheck) {
    // One column per situation: no window, a window without an app, Today, an app, an app while a check runs.
    struct Case {
        const char* title;
        // The columns share their order with situations and names below; a new situation has to be
        // added to all three and to the loop's bound.
        bool enabled[5];
    };
    const Case cases[] = {
        {"Add App…", {false, true, true, true, true}},
        {"Keywords", {false, false, true, true, true}},
        {"Reviews", {false, false, true, true, true}},
        {"Go to…", {false, true, true, true, true}},
        {"All Countries", {false, false, true, true, true}},
        {"Next Section", {false, false, true, true, true}},
        {"Previous Section", {false, false, true, true, true}},
        {"Check Ranks", {false, false, false, true, false}},
        {"Reload", {false, true, true, true, true}},
        {"Export Keywords (CSV)…", {false, false, false, true, true}},
        {"Reveal Data Folder", {true, true, true, true, true}},
        {"Import from Astro…", {true, true, true, true, true}},
        {"Settings…", {true, true, true, true, true}},
        {"Quit Ostralyn", {true, true, true, true, true}},
        {"Ostralyn Help", {true, true, true, true, true}},
        {"About Ostralyn", {true, true, true, true, true}},
        {"Check for Updates…", {true, true, true, true, true}},
    };
    Window window;
    FakeApp app;
    ShellActions noApp = window.actions(false, false);
    ShellActions today = window.actions(false, true);
    ShellActions withApp = window.actions(true, false);
    // idle has nothing attached and must not disable Check Ranks, which the fourth column shows;
    // busy carries the state of a running check.
    KeywordsBridge idle, busy;
    busy.attach(QUuid::createUuid(), {}, checkingState());
    const std::vector<Menu> situations[] = {
        ShellCommands::menus(nullptr, nullptr, app),      ShellCommands::menus(&noApp, &idle, app),
        ShellCommands::menus(&today, &idle, app),         ShellCommands::menus(&withApp, &idle, app),
        ShellCommands::menus(&withApp, &busy, app),
    };
    const char* names[] = {"no window", "no app", "Today", "an app", "a running check"};
    for (const Case& c : cases) {
        for (int s = 0; s < 5; ++s) {
            SCOPED_TRACE(std::string(c.title) + " with " + names[s]);
            Found found = find(situations[s], c.title);
            // An item that cannot be used is still present, only disabled, so a missing one is a
            // failure in every column.
            ASSERT_NE(found.item, nullptr);
            EXPECT_EQ(found.item->enabled, c.enabled[s]);
        }
    }
    // The remove item names the app only while it can remove it.
    for (int s : {0, 1, 2}) {
        SCOPED_TRACE(names[s]);
        Found remove = find(situations[s], "Remove App…");
        ASSERT_NE(remove.item, nullptr);
        EXPECT_FALSE(remove.item->enabled);
    }
    // Removing stays possible while a check runs, so the busy situation is included.
    for (int s : {3, 4}) {
        Found remove = find(situations[s], "Remove Lumen…");
        ASSERT_NE(remove.item, nullptr);
        EXPECT_TRUE(remove.item->enabled);
    }
    // Without a focused bridge, Check Ranks follows the window's action alone.
    EXPECT_TRUE(find(ShellCommands::menus(&withApp, nullptr, app), "Check Ranks").item->enabled);
    // These two are left out entirely when there is no window, unlike the section items, which
    // stay and are disabled.
    EXPECT_EQ(find(situations[0], "Today").item, nullptr);
    EXPECT_EQ(find(situations[0], "Lumen").item, nullptr);
}

// Sections take Ctrl+1 to Ctrl+9 in tab order, so Apple Ads as the ninth is the last with a key,
// and Decisions and Reviews have none. Ctrl+0 belongs to All Countries. The numbered apps use
// Ctrl+Alt with 1 and 2, and Today has 0 there.
TEST(ShellCommandsTest, ShortcutsUseCtrlAndAltAndAreValidKeySequences) {
    struct Case {
        const char* title;
        const char* shortcut;
    };
    const Case cases[] = {
        {"Add App…", "Ctrl+N"},
        {"Keywords", "Ctrl+1"},
        {"Discover", "Ctrl+2"},
        {"PPO", "Ctrl+8"},
        {"Decisions", ""},
        {"Apple Ads", "Ctrl+9"},
        {"Reviews", ""},
        {"Today", "Ctrl+Alt+0"},
        {"Lumen", "Ctrl+Alt+1"},
        {"Tide", "Ctrl+Alt+2"},
        {"Go to…", "Ctrl+K"},
        {"All Countries", "Ctrl+0"},
        {"Next Section", "Ctrl+Tab"},
        {"Previous Section", "Ctrl+Shift+Tab"},
        {"Check Ranks", "Ctrl+R"},
        {"Reload", "Ctrl+Shift+R"},
        {"Export Keywords (CSV)…", "Ctrl+Shift+E"},
        {"Remove Lumen…", "Ctrl+Backspace"},
        {"Reveal Data Folder", ""},
        {"Import from Astro…", ""},
        {"Settings…", "Ctrl+,"},
        {"Quit Ostralyn", "Ctrl+Q"},
        {"Ostralyn Help", ""},
        {"About Ostralyn", ""},
        {"Check for Updates…", ""},
    };
    Window window;
    FakeApp app;
    ShellActions shell = window.actions(true, false);
    auto menus = ShellCommands::menus(&shell, nullptr, app);
    // Maps each shortcut to the title of the first item that uses it.
    std::map<std::string, std::string> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        Found found = find(menus, c.title);
        ASSERT_NE(found.item, nullptr);
        EXPECT_EQ(found.item->shortcut, c.shortcut);
        if (!found.item->shortcut.empty()) {
            // PortableText keeps parsing and printing independent of the user's language. A count
            // of 1 means a single key press with modifiers, which matters for "Ctrl+," because a
            // comma also separates the steps of a longer sequence. Getting the same text back
            // shows that the spelling and the modifier order are Qt's own.
            QKeySequence keys(QString::fromStdString(found.item->shortcut), QKeySequence::PortableText);
            EXPECT_EQ(keys.count(), 1);
            EXPECT_EQ(keys.toString(QKeySequence::PortableText).toStdString(), c.shortcut);
        }
    }
    // Each shortcut is registered once, on one item.
    for (const Menu& menu : menus)
        for (const MenuItem& item : menu.items) {
            // Several items have no shortcut, and these would otherwise be reported as duplicates
            // of each other.
            if (item.shortcut.empty()) continue;
            SCOPED_TRACE(item.shortcut);
            // emplace does not overwrite an existing entry, so on a clash the message still names
            // the earlier owner.
            EXPECT_TRUE(seen.emplace(item.shortcut, item.title).second) << "also on " << seen[item.shortcut];
        }
}

// Each row fills one of the two call columns, and the null in the other means that this receiver
// must not be called at all.
TEST(ShellCommandsTest, EachItemCallsItsAction) {
    struct Case {
        const char* title;
        const char* windowCall;  // null: an application command
        const char* appCall;
    };
    const Case cases[] = {
        {"Add App…", "addApp", nullptr},
        {"Listing", "goSection Listing", nullptr},
        {"Reviews", "goSection Reviews", nullptr},
        {"Today", "goToday", nullptr},
        {"Tide", "goApp 2", nullptr},
        {"Go to…", "quick", nullptr},
        {"All Countries", "allCountries", nullptr},
        {"Next Section", "stepSection 1", nullptr},
        {"Previous Section", "stepSection -1", nullptr},
        {"Check Ranks", "checkRanks", nullptr},
        {"Reload", "reload", nullptr},
        {"Export Keywords (CSV)…", "export", nullptr},
        {"Remove Lumen…", "removeApp", nullptr},
        {"Reveal Data Folder", nullptr, "reveal"},
        {"Import from Astro…", nullptr, "import"},
        {"Settings…", nullptr, "settings"},
        {"Quit Ostralyn", nullptr, "quit"},
        {"About Ostralyn", nullptr, "about"},
        {"Check for Updates…", nullptr, "updates"},
        {"Ostralyn Help", nullptr, "help 0 3"},
        {"Send Feedback…", nullptr, "help 2 3"},
        {"Copy Diagnostics", nullptr, "help 3 3"},
        {"Terms of Use", nullptr, "help 5 3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // Fresh receivers for every row, so a call left over from an earlier row cannot count for
        // this one.
        Window window;
        FakeApp app;
        ShellActions shell = window.actions(true, false);
        auto menus = ShellCommands::menus(&shell, nullptr, app);
        Found found = find(menus, c.title);
        ASSERT_NE(found.item, nullptr);
        // Checked first, so an item without an action fails here and is not run on the next line.
        ASSERT_TRUE(found.item->action);
        found.item->action();
        // The whole list is compared, so a second call of the same action fails as well as a wrong
        // one.
        EXPECT_EQ(window.calls, c.windowCall ? std::vector<std::string>{c.windowCall} : std::vector<std::string>{});
        EXPECT_EQ(app.calls, c.appCall ? std::vector<std::string>{c.appCall} : std::vector<std::string>{});
    }
}

// With no window there is no app list to count, so help receives an empty optional and not 0.
// Revealing the data folder works all the same.
TEST(ShellCommandsTest, WithoutAWindowTheHelpItemsCarryNoAppCount) {
    FakeApp app;
    auto menus = ShellCommands::menus(nullptr, nullptr, app);
    find(menus, "Send Feedback…").item->action();
    find(menus, "Reveal Data Folder").item->action();
    EXPECT_EQ(app.calls, (std::vector<std::string>{"help 2 none", "reveal"}));
}

}  // namespace
