#pragma once
// The main window (scene "main"): titled "Ostralyn", at least 900 × 560,
// 1280 × 800 at first; its content is the first-run gate and its menu bar is
// built from the menu model of the shown root view (or of no window while
// onboarding shows). Every menu shortcut lives on its one action; Ctrl+K and
// Ctrl+Backspace go to a focused text field instead of the window.

#include <functional>
#include <memory>

#include <QMainWindow>

#include "app/FirstRunGate.h"
#include "app/RootModel.h"
#include "app/ShellCommands.h"
#include "app/widgets/FirstRunView.h"

class AstroImporter;

class MainWindow : public QMainWindow {
public:
    MainWindow(FirstRunGate& gate, std::function<std::unique_ptr<RootModel>()> makeModel, RootView::Hooks hooks,
               AppCommands& commands, AstroImporter* importer, QWidget* parent = nullptr);
    ~MainWindow() override;

    FirstRunView* gateView() const { return gate_; }
    RootModel* model() const { return gate_->model(); }
    // Shows the window, restored from the taskbar, in front and focused.
    void present();
    // Builds the menu bar now from the current state (normally done on the next turn after a change).
    void rebuildMenus();
    // The menu item with that title as the menus stand now; null when there is none.
    QAction* menuItem(const QString& title);

    // Whether a key sequence that a focused text field also uses is left to it.
    static bool leftToTextField(const QKeySequence& keys, const QWidget* focus);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleMenus();

    FirstRunView* gate_ = nullptr;
    AppCommands& commands_;
    bool menusDue_ = false;
};
