/*
 * Keeps the menu bar in step with the app's state and decides who gets a key that both a menu and
 * a text field use. Changes of the gate, the root model and its bridge end in scheduleMenus, which
 * queues one rebuildMenus for the next turn of the event loop. A rebuild drops the old menus and
 * creates new actions from the menu model, so an action is looked up by title when needed and not
 * stored. Keys are settled in an application-wide event filter, before a menu shortcut can fire.
 */
#include "app/widgets/MainWindow.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "import/AstroImporter.h"
#include "ui/kit/WindowFront.h"

namespace {

// Menu titles carry App Store labels: an ampersand is shown, not a mnemonic.
QString menuText(const std::string& title) { return QString::fromStdString(title).replace("&", "&&"); }

// Spin boxes and editable combo boxes count too, since keys typed there edit text; a fixed combo
// box does not.
bool isTextField(const QWidget* widget) {
    if (!widget) return false;
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    auto* combo = qobject_cast<const QComboBox*>(widget);
    return combo && combo->isEditable();
}

}  // namespace

MainWindow::MainWindow(FirstRunGate& gate, std::function<std::unique_ptr<RootModel>()> makeModel,
                       RootView::Hooks hooks, AppCommands& commands, AstroImporter* importer, QWidget* parent)
    : QMainWindow(parent), commands_(commands) {
    // A view's button for a menu command triggers that command's action.
    auto trigger = [this](const char* title) {
        // The action is looked up at click time because each rebuild replaces the actions, so a
        // pointer kept here would dangle. Only the bare title pointer is captured, which relies on
        // callers passing string literals. A missing or disabled item makes the button do nothing.
        return [this, title] {
            if (QAction* action = menuItem(title); action && action->isEnabled()) action->trigger();
        };
    };
    hooks.goTo = trigger("Go to…");
    hooks.addApp = trigger("Add App…");
    setObjectName("main");
    setWindowTitle("Ostralyn");
    setMinimumSize(900, 560);
    resize(1280, 800);
    // The importer's sheet lives in this window, so whoever asks for it (the
    // menu, another window) brings the window up first.
    if (importer)
        connect(importer, &AstroImporter::presentedChanged, this, [this, importer] {
            if (importer->presented()) present();
        });
    gate_ = new FirstRunView(gate, std::move(makeModel), std::move(hooks), importer, this);
    // Runs for a model made later as well as for one that exists already. The connections end with
    // the model, so a replaced model needs no disconnecting.
    gate_->modelMade = [this](RootModel& model) {
        connect(&model, &RootModel::changed, this, [this] { scheduleMenus(); });
        connect(&model.bridge(), &KeywordsBridge::stateChanged, this, [this] { scheduleMenus(); });
        scheduleMenus();
    };
    setCentralWidget(gate_);
    connect(&gate, &FirstRunGate::changed, this, [this] { scheduleMenus(); });
    // The root view may have been made already, before the hook was set.
    if (RootModel* model = gate_->model()) gate_->modelMade(*model);
    // The filter sits on the application because ShortcutOverride goes to the focused widget, not
    // to the window.
    qApp->installEventFilter(this);
    rebuildMenus();
}

void MainWindow::present() { bringToFront(this); }

MainWindow::~MainWindow() {
    // qApp is null when the application object is destroyed before the window.
    if (qApp) qApp->removeEventFilter(this);
}

void MainWindow::scheduleMenus() {
    if (menusDue_) return;
    menusDue_ = true;
    // Coalesced, and never while an action of the old menus is still running.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the rebuild, so a change signalled during it queues another one
            // instead of being lost.
            menusDue_ = false;
            rebuildMenus();
        },
        Qt::QueuedConnection);
}

void MainWindow::rebuildMenus() {
    RootModel* model = gate_->model();
    // A model can exist while the gate shows another page; the menus then get neither its actions
    // nor its bridge.
    bool rootShown = model && gate_->currentWidget() == gate_->root();
    std::optional<ShellActions> actions;
    if (rootShown) actions = model->actions();
    const KeywordsBridge* bridge = rootShown ? &model->bridge() : nullptr;
    std::vector<Menu> menus = ShellCommands::menus(actions ? &*actions : nullptr, bridge, commands_);

    QMenuBar* bar = menuBar();
    for (QAction* old : bar->actions()) {
        bar->removeAction(old);
        // Taking the action off the bar does not free its menu. Deletion is deferred because
        // menuItem can rebuild directly, in the middle of an event.
        if (QMenu* menu = old->menu()) menu->deleteLater();
    }
    for (const Menu& menu : menus) {
        // Alt and the menu's first letter opens it, as Linux desktops expect.
        QMenu* shown = bar->addMenu("&" + menuText(menu.title));
        for (const MenuItem& item : menu.items) {
            if (item.separator) {
                shown->addSeparator();
                continue;
            }
            QAction* action = shown->addAction(menuText(item.title));
            action->setEnabled(item.enabled && item.action != nullptr);
            if (!item.shortcut.empty()) {
                action->setShortcut(QKeySequence(QString::fromStdString(item.shortcut), QKeySequence::PortableText));
                action->setShortcutContext(Qt::WindowShortcut);
            }
            // The callback is copied into the connection, since the menu model it comes from is
            // local to this call.
            if (item.action) connect(action, &QAction::triggered, this, [run = item.action] { run(); });
        }
    }
}

QAction* MainWindow::menuItem(const QString& title) {
    // A pending rebuild is done now, so that the returned action reflects the latest state. The
    // pointer holds only until the next rebuild.
    if (menusDue_) {
        menusDue_ = false;
        rebuildMenus();
    }
    for (QAction* top : menuBar()->actions())
        if (QMenu* menu = top->menu())
            for (QAction* action : menu->actions())
                if (action->text() == menuText(title.toStdString())) return action;
    return nullptr;
}

// Only exact matches count: Ctrl+K in a line edit is left to it, while Ctrl+Shift+K still reaches
// the menus.
bool MainWindow::leftToTextField(const QKeySequence& keys, const QWidget* focus) {
    static const QKeySequence contested[] = {QKeySequence(Qt::CTRL | Qt::Key_K),
                                             QKeySequence(Qt::CTRL | Qt::Key_Backspace)};
    if (!isTextField(focus)) return false;
    for (const QKeySequence& one : contested)
        if (keys == one) return true;
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        // The window check leaves fields in dialogs and other top-level windows alone, as the
        // filter sees their events too.
        if (widget && widget->window() == this &&
            leftToTextField(QKeySequence(key->keyCombination()), widget)) {
            // Accepting the override hands the key to the field as a key press.
            event->accept();
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}
