#include "app/widgets/SceneWindows.h"

#include <exception>

#include <QFutureWatcher>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include "ads/AdsLoginView.h"
#include "ads/KeepAliveAgent.h"
#include "app/AdsSession.h"
#include "app/ShellLinks.h"
#include "app/Updater.h"
#include "app/widgets/AdsSignOut.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "app/widgets/SettingsView.h"
#include "app/widgets/ShellDialogs.h"
#include "base/Clock.h"
#include "connect/SecretStore.h"
#include "engine/EngineDatabase.h"
#include "feeds/ShellErrors.h"
#include "ui/kit/AlertDialog.h"
#include "ui/kit/WindowFront.h"
#include "ui/kit/SheetKeys.h"

namespace {

// A window of the application that belongs to `owner`: the desktop keeps it
// above the main window, it opens centred over it, and Esc or Ctrl+W close it.
QWidget* frame(const char* id, const QString& title, QSize size, QWidget* owner, Qt::WindowFlags flags = Qt::Window) {
    auto* window = new QWidget(owner, flags);
    if (owner) {
        // Made now, so a desktop that honours it (Wayland) keeps it over its
        // owner; a free window could fall behind the window it belongs to.
        window->winId();
        if (QWindow* handle = window->windowHandle(); handle && owner->window()->windowHandle())
            handle->setTransientParent(owner->window()->windowHandle());
    }
    window->setObjectName(id);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QKeySequence keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto* close = new QShortcut(keys, window);
        QObject::connect(close, &QShortcut::activated, window, &QWidget::close);
    }
    return window;
}

void placeOver(QWidget* window, const QWidget* owner) {
    if (!owner || !owner->isVisible()) return;
    const QRect over = owner->frameGeometry();
    QPoint corner(over.center().x() - window->width() / 2, over.top() + std::min(80, over.height() / 8));
    window->move(corner);
}

// "Sign Out" first and destructive, then "Cancel"; true only for "Sign Out".
bool confirmSignOut(QWidget* parent, const std::string& question, const std::string& explanation) {
    std::unique_ptr<AlertDialog> alert = SceneWindows::signOutBox(question, explanation, parent);
    alert->exec();
    return alert->clickedButton() && alert->clickedButton() == alert->defaultButton();
}

// Runs the removals on a worker (the web data removal waits for the page's
// thread, which is this one), then tells the user when the session stayed.
void signOut(QPointer<SettingsView> view) {
    std::string domain = AdsSignOut::domain();
    auto* watcher = new QFutureWatcher<AdsSession::Outcome>();
    QObject::connect(watcher, &QFutureWatcher<AdsSession::Outcome>::finished, [watcher, view] {
        AdsSession::Outcome outcome = watcher->result();
        watcher->deleteLater();
        if (view) view->refresh();
        if (!outcome.signedOut)
            AlertDialog::inform(view, "Ostralyn could not sign out of Apple Ads.",
                                QString::fromStdString(outcome.problem));
    });
    watcher->setFuture(QtConcurrent::run(
        [domain] { return AdsSession::signOut(AdsSignOut::steps(SecretStore::system()), domain); }));
}

}  // namespace

std::unique_ptr<AlertDialog> SceneWindows::signOutBox(const std::string& question, const std::string& explanation,
                                                      QWidget* parent) {
    auto alert = std::make_unique<AlertDialog>(AlertDialog::Kind::warning, QString::fromStdString(question),
                                               QString::fromStdString(explanation), parent);
    TextButton* signOut = alert->addButton("Sign Out", TextButton::Role::destructive);
    alert->setCancelButton(alert->addButton("Cancel"));
    alert->setDefaultButton(signOut);
    return alert;
}

SceneWindows::SceneWindows(std::function<AdsConsole&()> console, std::function<std::optional<bool>()> connected)
    : console_(std::move(console)), connected_(std::move(connected)) {}

QWidget* SceneWindows::openSettings() {
    // The console proves a session stored since the window started (a
    // sign-in in another process); its verdict reaches the rows through
    // the window's signed-in state.
    try {
        console_();
    } catch (const std::exception& error) {
        ShellErrors::note(std::string("settings: ") + error.what());
    }
    if (!settings_) {
        // A dialog of the main window: no minimise or maximise.
        settings_ = frame("settings", "Settings", {SettingsView::kWidth, 420}, owner_, SheetKeys::flags(false));
        auto view = QPointer<SettingsView>();
        SettingsView::Deps deps;
        // What the toolbar and the diagnostics read, so the three never disagree.
        deps.connected = [this] { return connected_ ? connected_() : std::optional<bool>(); };
        deps.popularity = [](std::optional<bool> connected) {
            return PopularityStatus::read(connected, false, Clock::current().now());
        };
        deps.keepAlive = [] { return KeepAliveStatus::current(KeepAlive::ServiceManager::system()); };
        deps.registerAgain = [] { return AgentRegistration::runAgain(); };
        deps.updater = &Updater::shared();
        deps.signIn = [this] { openSignIn(); };
        deps.signOut = [this] {
            QPointer<SettingsView> shown = settingsView_;
            AdsSession::signOutConfirmed(
                [shown](const std::string& question, const std::string& explanation) {
                    return confirmSignOut(shown, question, explanation);
                },
                [shown] { signOut(shown); });
        };
        deps.revealDataFolder = [this] {
            const std::string folder = EngineDatabase::defaultURL().parent_path().string();
            QPointer<SettingsView> shown = settingsView_;
            if (shown) shown->showDataNote({});
            FileManager::reveal(folder, [shown, folder] {
                if (shown) shown->showDataNote(FileManager::notShown(folder));
            });
        };
        const ShellLinks::About about = ShellLinks::About::current();
        deps.version = about.version;
        deps.build = about.build;
        view = settingsView_ = new SettingsView(std::move(deps), settings_);
        settings_->layout()->addWidget(view);
        // The window is as tall as the shown tab.
        view->fit = [window = settings_](int height) {
            if (window) window->setFixedSize(SettingsView::kWidth, height);
        };
        view->fit(view->fittedHeight());
        placeOver(settings_, owner_);
    } else if (settingsView_) {
        // A new view has just read the states itself.
        settingsView_->refresh();
    }
    bringToFront(settings_);
    return settings_;
}

void SceneWindows::consoleChanged() {
    if (!settings_) return;
    if (settingsView_) settingsView_->refresh();
}

QWidget* SceneWindows::openSignIn() {
    if (!signIn_) {
        signIn_ = frame("ads-login", "Apple Ads sign-in", {960, 720}, owner_);
        QWidget* content = nullptr;
        try {
            content = new AdsLoginView(console_(), signIn_);
        } catch (const std::exception& error) {
            // The console cannot run in this process: the window says why.
            content = new PlaceholderCard("Apple Ads sign-in", QString::fromUtf8(error.what()), signIn_);
        }
        signIn_->layout()->addWidget(content);
        placeOver(signIn_, owner_);
    }
    if (auto* login = signIn_->findChild<AdsLoginView*>()) login->opened();
    bringToFront(signIn_);
    return signIn_;
}
