#include "app/widgets/SceneWindows.h"

#include <exception>

#include <QVBoxLayout>

#include "ads/AdsLoginView.h"
#include "app/widgets/ScreenPlaceholders.h"

namespace {

void bringUp(QWidget* window) {
    window->show();
    window->raise();
    window->activateWindow();
}

QWidget* frame(const char* id, const QString& title, QSize size) {
    auto* window = new QWidget(nullptr, Qt::Window);
    window->setObjectName(id);
    window->setWindowTitle(title);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(size);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    return window;
}

}  // namespace

SceneWindows::SceneWindows(std::function<AdsConsole&()> console, std::function<void(AdsConsole&)> made)
    : console_(std::move(console)), made_(std::move(made)) {}

QWidget* SceneWindows::openSettings() {
    if (!settings_) {
        settings_ = frame("settings", "Settings", {640, 420});
        settings_->layout()->addWidget(new SettingsPlaceholder(settings_));
    }
    bringUp(settings_);
    return settings_;
}

QWidget* SceneWindows::openSignIn() {
    if (!signIn_) {
        signIn_ = frame("ads-login", "Apple Ads sign-in", {960, 720});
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
