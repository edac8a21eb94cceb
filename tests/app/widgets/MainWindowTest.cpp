/*
 * Opens the main window over a fake set of application commands and checks its menus, shortcuts,
 * onboarding state and import sheet. The fixture's open builds the first-run gate and then the
 * window, which makes its model through a callback. Most tests mark onboarding as done beforehand
 * and then wait for loaded, since a window that is still onboarding has no model. Menu actions are
 * looked up by title, and again after the event loop has run, because the menus are rebuilt when
 * the window's state changes.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTest>

#include "app/widgets/ShellDivider.h"
#include "app/widgets/MainWindow.h"
#include "app/widgets/ShellTrailingTools.h"
#include "app/widgets/WindowFixture.h"
#include "import/AstroImporter.h"

namespace {

using WidgetTest::waitUntil;

// Records each command by name, in call order, instead of carrying it out. Only the import goes
// further, when an importer is set.
class FakeCommands : public AppCommands {
public:
    std::vector<std::string> calls;
    // Not owned. Null means the import is only recorded; a test that sets it must clear it before
    // its importer is destroyed.
    AstroImporter* importer = nullptr;  // opened as the application's command does
    void importFromAstro() override {
        calls.push_back("import");
        if (importer) importer->open();
    }
    void openSettings() override { calls.push_back("settings"); }
    void quit() override { calls.push_back("quit"); }
    void about() override { calls.push_back("about"); }
    void checkForUpdates() override { calls.push_back("updates"); }
    void revealDataFolder() override { calls.push_back("reveal"); }
    // Notes the app count, or a dash when there is none. The link is not recorded, so Copy
    // Diagnostics and Send Feedback… both appear as "help" plus the count.
    void help(Link, std::optional<int> appCount) override {
        calls.push_back("help " + (appCount ? std::to_string(*appCount) : std::string("-")));
    }
};

// Every menu item of the bar by its shown title (ampersands as shown).
std::map<QString, QAction*> items(QMenuBar* bar) {
    // Items inside a submenu are not visited, only the entry that opens it. If two menus share a
    // title, the later one wins. The pointers are good only until the next rebuild.
    std::map<QString, QAction*> out;
    for (QAction* top : bar->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) out[action->text().replace("&&", "&")] = action;
    return out;
}

class MainWindowTest : public WidgetTest::WindowFixture {
protected:
    // The gate is stored in the fixture so that it outlives the window, which is a local of the
    // test. A second call replaces the gate, so the earlier window should be gone by then.
    std::unique_ptr<MainWindow> open(std::vector<std::string> arguments = {}, AstroImporter* importer = nullptr) {
        gate = std::make_unique<FirstRunGate>(arguments);
        auto window = std::make_unique<MainWindow>(
            *gate, [this, arguments] { return makeModel(arguments); }, RootView::Hooks{}, commands, importer);
        window->show();
        return window;
    }
    // Made to be polled: each call first runs the queued work, so loading moves forward between
    // checks. The model is null during onboarding, and a reload in progress does not count as
    // loaded.
    bool loaded(MainWindow& window) {
        WidgetTest::drain();
        return window.model() && window.model()->state().loaded && !window.model()->state().reloading;
    }

    FakeCommands commands;
    std::unique_ptr<FirstRunGate> gate;
};

TEST_F(MainWindowTest, TheMainSceneWindow) {
    // Without this setting the window would open on onboarding, no model would be made and the
    // wait for loaded would run out.
    UserSettings::setText("onboarding.done", "true");
    auto window = open();
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->minimumSize(), QSize(900, 560));
    EXPECT_EQ(window->size(), QSize(1280, 800));
    ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
    EXPECT_EQ(window->windowTitle(), "Lumen");  // the shown app names the window
}

TEST_F(MainWindowTest, MenusActOnTheShownWindowAndEachShortcutLivesOnOneAction) {
    UserSettings::setText("onboarding.done", "true");
    // Makes Tide the app shown at first, which is why the remove item is expected to read "Remove
    // Tide…".
    UserSettings::setText("shell.lastApp", "2");
    auto window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
    auto menu = items(window->menuBar());

    std::map<QString, QString> owner;  // shortcut → the item holding it
    for (const auto& [title, action] : menu) {
        if (action->shortcut().isEmpty()) continue;
        // The portable form is the same on each platform, so it serves both as the key of the map
        // and for comparison with the table below.
        QString keys = action->shortcut().toString(QKeySequence::PortableText);
        EXPECT_FALSE(owner.count(keys)) << keys.toStdString() << " on " << title.toStdString() << " and "
                                        << owner[keys].toStdString();
        owner[keys] = title;
    }
    // Qt treats a key sequence registered twice in one window as ambiguous and runs neither
    // action, so a stray QShortcut would silence the menu item.
    EXPECT_EQ(window->findChildren<QShortcut*>().size(), 0u);  // no second registration outside the menus

    struct Case {
        const char* title;
        // An empty text means the item must have no shortcut.
        const char* keys;
        bool enabled;
    };
    const Case shown[] = {
        {"Add App…", "Ctrl+N", true},          {"Keywords", "Ctrl+1", true},
        {"Reviews", "", true},                 {"Today", "Ctrl+Alt+0", true},
        {"Tide", "Ctrl+Alt+2", true},          {"Go to…", "Ctrl+K", true},
        {"Check Ranks", "Ctrl+R", true},       {"Remove Tide…", "Ctrl+Backspace", true},
        {"Reveal Data Folder", "", true},      {"Quit Ostralyn", "Ctrl+Q", true},
        {"Settings…", "Ctrl+,", true},         {"Export Keywords (CSV)…", "Ctrl+Shift+E", true},
    };
    for (const Case& c : shown) {
        SCOPED_TRACE(c.title);
        // The lookup below would insert a null action for a missing title and then read through
        // it, so the case has to stop here.
        ASSERT_TRUE(menu.count(c.title));
        EXPECT_EQ(menu[c.title]->shortcut().toString(QKeySequence::PortableText), c.keys);
        EXPECT_EQ(menu[c.title]->isEnabled(), c.enabled);
    }

    // The map taken above serves all these triggers, since the event loop is not drained between
    // them.
    menu["Listing"]->trigger();
    EXPECT_EQ(window->model()->state().section, Section::aso);
    menu["Lumen"]->trigger();
    EXPECT_EQ(window->model()->state().appID, "1");
    for (const char* title : {"Settings…", "Quit Ostralyn", "Reveal Data Folder", "Copy Diagnostics"})
        menu[title]->trigger();
    // The 2 is the number of apps in the model, passed along by Copy Diagnostics.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"settings", "quit", "reveal", "help 2"}));

    // The menus follow the window: the remove item names the app shown now.
    ui.confirm = false;
    WidgetTest::drain();
    menu = items(window->menuBar());
    ASSERT_TRUE(menu.count("Remove Lumen…"));
    // The fixture's answer is set to no, so the question is recorded and the removal goes no
    // further.
    menu["Remove Lumen…"]->trigger();
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].message, "Remove Lumen?");
}

TEST_F(MainWindowTest, WhileOnboardingShowsTheWindowItemsAreOff) {
    auto window = open();
    WidgetTest::drain();
    ASSERT_FALSE(window->model());
    auto menu = items(window->menuBar());
    // Without a model there are no app sections to list, and the remove item falls back to the
    // general title "Remove App…".
    EXPECT_FALSE(menu.count("Today"));
    for (const char* off : {"Add App…", "Go to…", "Keywords", "Listing", "All Countries", "Next Section",
                            "Check Ranks", "Reload", "Export Keywords (CSV)…", "Remove App…"}) {
        SCOPED_TRACE(off);
        ASSERT_TRUE(menu.count(off));
        EXPECT_FALSE(menu[off]->isEnabled());
    }
    for (const char* on : {"Reveal Data Folder", "Ostralyn Help", "Settings…", "Quit Ostralyn", "Import from Astro…"}) {
        SCOPED_TRACE(on);
        ASSERT_TRUE(menu.count(on));
        EXPECT_TRUE(menu[on]->isEnabled());
    }
    menu["Send Feedback…"]->trigger();
    // With no model there is no app count to pass, hence the dash.
    EXPECT_EQ(commands.calls, (std::vector<std::string>{"help -"}));
}

TEST_F(MainWindowTest, TheViewsButtonsTriggerTheMenuActions) {
    UserSettings::setText("onboarding.done", "true");
    auto window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
    RootView* root = window->gateView()->root();
    struct Case {
        bool goTo;  // else the add-app button of the trailing tools
        const char* item;
        // Evaluated after the click, so it reads the model as the action left it.
        std::function<bool()> done;
    };
    const Case cases[] = {
        {true, "Go to…", [&] { return window->model()->state().quick; }},
        {false, "Add App…", [&] { return window->model()->state().adding; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        // The menus are rebuilt after every change: the action as it stands now.
        int triggered = 0;
        // Listening on the action itself proves the route: a button that changed the model
        // directly would satisfy done but leave this count at 0.
        QObject::connect(window->menuItem(c.item), &QAction::triggered, [&triggered] { ++triggered; });
        if (c.goTo) root->tools()->goToButton()->click();
        else root->tools()->addAppButton()->click();
        WidgetTest::drain();
        EXPECT_EQ(triggered, 1);
        EXPECT_TRUE(c.done());
    }
}

// The function takes the focused widget as an argument, so no window is needed and the widgets are
// never shown. A shortcut is left to the widget only if it is one of the contested ones and the
// widget edits text; no focus at all counts as not editing. The match is exact, so Ctrl+Shift+K is
// not taken for Ctrl+K.
TEST(MainWindowKeys, ContestedShortcutsAreLeftToAFocusedTextField) {
    KitTestApp::ensure();
    QLineEdit line;
    QPlainTextEdit text;
    QPushButton button;
    struct Case {
        QKeySequence keys;
        QWidget* focus;
        bool left;
    };
    const Case cases[] = {
        {QKeySequence("Ctrl+K"), &line, true},          {QKeySequence("Ctrl+Backspace"), &text, true},
        {QKeySequence("Ctrl+K"), &button, false},       {QKeySequence("Ctrl+Backspace"), nullptr, false},
        {QKeySequence("Ctrl+R"), &line, false},         {QKeySequence("Ctrl+Shift+K"), &line, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys.toString().toStdString());
        EXPECT_EQ(MainWindow::leftToTextField(c.keys, c.focus), c.left);
    }
}

TEST_F(MainWindowTest, CtrlKOpensThePaletteUnlessATextFieldHasFocus) {
    UserSettings::setText("onboarding.done", "true");
    auto window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    RootView* root = window->gateView()->root();
    // Focus starts on a button, so the first Ctrl+K must reach the menu action and open the
    // palette.
    root->tools()->goToButton()->setFocus();
    QTest::keyClick(window->focusWidget(), Qt::Key_K, Qt::ControlModifier);
    WidgetTest::drain();
    ASSERT_TRUE(window->model()->state().quick);

    // The palette's field has focus now: Ctrl+K and Ctrl+Backspace edit it.
    auto* field = qobject_cast<QLineEdit*>(window->focusWidget());
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "tide x");
    // Deletes the last word only, turning "tide x" into "tide ". The caret is then at the end, so
    // the Ctrl+K that follows has nothing to remove.
    QTest::keyClick(field, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_K, Qt::ControlModifier);
    WidgetTest::drain();
    EXPECT_TRUE(window->model()->state().quick);
    // Had Ctrl+Backspace gone to the menu, it would have asked whether to remove the shown app.
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_EQ(field->text(), "tide ");
}

TEST_F(MainWindowTest, ImportFromAstroBringsTheWindowUpWithTheSheet) {
    UserSettings::setText("onboarding.done", "true");
    TestKit::TempDir dir;
    AstroImporter::Services services;
    services.home = dir.path();
    services.work = dir / "work";
    services.locate = [] { return std::nullopt; };
    services.count = [](const auto&, const auto&) { return std::nullopt; };
    services.background = [](std::function<void()> job) { job(); };
    struct Case {
        const char* name;
        std::function<void(MainWindow&)> away;
    };
    const Case cases[] = {
        {"minimised to the taskbar", [](MainWindow& w) { w.showMinimized(); }},
        {"closed while another window stays", [](MainWindow& w) { w.close(); }},
    };
    const bool quits = QApplication::quitOnLastWindowClosed();
    // Closing the only window would otherwise end the application before the second case gets to
    // its import. The flag is global, so its old value is kept and put back.
    QApplication::setQuitOnLastWindowClosed(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the window, so the window, which holds a pointer to it, is destroyed
        // first.
        AstroImporter importer(services);
        commands.importer = &importer;
        auto window = open({}, &importer);
        ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
        QAction* item = window->menuItem("Import from Astro…");
        ASSERT_TRUE(item);
        c.away(*window);
        // Minimising goes through the window system and may take effect later. Triggering before
        // then would not test bringing the window back.
        ASSERT_TRUE(waitUntil([&] { return window->isMinimized() || !window->isVisible(); }));
        item->trigger();
        ASSERT_TRUE(waitUntil([&] { return window->isVisible() && !window->isMinimized(); }));
        EXPECT_TRUE(importer.presented());
        // The window may also own hidden dialogs, so the sheet is picked by visibility.
        QDialog* sheet = nullptr;
        for (QDialog* dialog : window->findChildren<QDialog*>())
            if (dialog->isVisible()) sheet = dialog;
        ASSERT_TRUE(sheet);
        // A dialog is a window of its own; its parent has to be followed to reach the window it
        // belongs to.
        EXPECT_EQ(sheet->window()->parentWidget()->window(), window.get());
        sheet->reject();
        // The importer dies at the end of this round, and the fixture's commands live on.
        commands.importer = nullptr;
    }
    QApplication::setQuitOnLastWindowClosed(quits);
}

TEST_F(MainWindowTest, AltAndAMenusFirstLetterOpensThatMenu) {
    UserSettings::setText("onboarding.done", "true");
    auto window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(*window); }));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    // Each letter is paired with an item to be found in the menu it must open.
    const std::pair<Qt::Key, const char*> keys[] = {
        {Qt::Key_F, "Add App…"}, {Qt::Key_G, "Go to…"}, {Qt::Key_D, "Reload"}, {Qt::Key_H, "Ostralyn Help"}};
    for (const auto& [key, item] : keys) {
        SCOPED_TRACE(item);
        // The window may have no focused widget, in which case the key goes to the window itself.
        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.get(), key, Qt::AltModifier);
        ASSERT_TRUE(waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        auto* open = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_TRUE(open);
        bool holds = false;
        for (QAction* action : open->actions()) holds = holds || action->text() == item;
        EXPECT_TRUE(holds);
        // A menu left open would still be the active popup and satisfy the next wait before the
        // next key had done anything.
        open->close();
        WidgetTest::drain();
    }
}

}  // namespace
