#include "app/widgets/SceneWindows.h"

#include <exception>

#include <QFutureWatcher>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWindow>
#include <QtConcurrent/QtConcurrentRun>

#include "ads/AdsLoginView.h"
#include "ads/AdsShared.h"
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

namespace {

void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* frame(const char* id, const QString& title, QSize size, QWidget* owner = nullptr) {
    // An owned window is transient for its owner, so the desktop keeps it above.
    auto* window = new QWidget(owner, Qt::Window);
    if (owner) {
        // Made now, so a desktop that honours it (Wayland) keeps it over its owner.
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
    return window;
}

// "Sign Out" first and destructive, then "Cancel"; true only for "Sign Out".
bool confirmSignOut(QWidget* parent, const std::string& question, const std::string& explanation) {
    QMessageBox box(QMessageBox::Warning, "Ostralyn", QString::fromStdString(question), QMessageBox::NoButton, parent);
    box.setInformativeText(QString::fromStdString(explanation));
    QPushButton* signOut = box.addButton("Sign Out", QMessageBox::DestructiveRole);
    box.addButton("Cancel", QMessageBox::RejectRole);
    box.setDefaultButton(signOut);
    box.exec();
    return box.clickedButton() == signOut;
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
            QMessageBox::warning(view, "Ostralyn", "Ostralyn could not sign out of Apple Ads.\n\n" +
                                                       QString::fromStdString(outcome.problem));
    });
    watcher->setFuture(QtConcurrent::run(
        [domain] { return AdsSession::signOut(AdsSignOut::steps(SecretStore::system()), domain); }));
}

}  // namespace

SceneWindows::SceneWindows(std::function<AdsConsole&()> console, std::function<void(AdsConsole&)> made)
    : console_(std::move(console)), made_(std::move(made)) {}

QWidget* SceneWindows::openSettings() {
    // The Apple Ads rows show the session's state, which only the console
    // finds out: without one they would say "Checking…" for good.
    try {
        console_();
    } catch (const std::exception& error) {
        ShellErrors::note(std::string("settings: ") + error.what());
    }
    if (!settings_) {
        settings_ = frame("settings", "Settings", {SettingsView::kWidth, 420});
        auto view = QPointer<SettingsView>();
        SettingsView::Deps deps;
        deps.connected = [] {
            return AdsShared::made() ? AdsShared::console().state().connected : std::optional<bool>();
        };
        deps.popularity = [](std::optional<bool> connected) {
            return PopularityStatus::read(connected, false, Clock::current().now());
        };
        deps.keepAlive = [] { return KeepAliveStatus::current(KeepAlive::ServiceManager::system()); };
        deps.registerAgain = [] { return AgentRegistration::runAgain(); };
        deps.updater = &Updater::shared();
        deps.signIn = [this] { openSignIn(); };
        deps.signOut = [this] {
            QPointer<SettingsView> shown = settings_ ? settings_->findChild<SettingsView*>() : nullptr;
            AdsSession::signOutConfirmed(
                [shown](const std::string& question, const std::string& explanation) {
                    return confirmSignOut(shown, question, explanation);
                },
                [shown] { signOut(shown); });
        };
        deps.revealDataFolder = [] { FileManager::reveal(EngineDatabase::defaultURL().parent_path().string()); };
        const ShellLinks::About about = ShellLinks::About::current();
        deps.version = about.version;
        deps.build = about.build;
        view = new SettingsView(std::move(deps), settings_);
        settings_->layout()->addWidget(view);
        settings_->adjustSize();
    }
    if (auto* view = settings_->findChild<SettingsView*>()) view->refresh();
    bringUp(settings_);
    return settings_;
}

void SceneWindows::consoleChanged() {
    if (!settings_) return;
    if (auto* view = settings_->findChild<SettingsView*>()) view->refresh();
}

QWidget* SceneWindows::openSignIn() {
    if (!signIn_) {
        signIn_ = frame("ads-login", "Apple Ads sign-in", {960, 720}, owner_);
        QWidget* content = nullptr;
        try {
            AdsConsole& console = console_();
            if (made_) made_(console);
            content = new AdsLoginView(console, signIn_);
        } catch (const std::exception& error) {
            // The console cannot run in this process: the window says why.
            content = new PlaceholderCard("Apple Ads sign-in", QString::fromUtf8(error.what()), signIn_);
        }
        signIn_->layout()->addWidget(content);
    }
    bringUp(signIn_);
    return signIn_;
}
