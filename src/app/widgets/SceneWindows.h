#pragma once
// The two windows beside the main window: the settings window and the Apple
// Ads sign-in window (scene "ads-login"). Each is made when first asked for
// and only raised after that.

#include <functional>

#include <QPointer>
#include <QWidget>

class AdsConsole;

class SceneWindows {
public:
    // `console` makes (or gives) the process's ads console and throws a
    // std::exception whose what() is a sentence for the user when it cannot;
    // `made` runs once the console exists.
    SceneWindows(std::function<AdsConsole&()> console, std::function<void(AdsConsole&)> made);

    // The main window, which the sign-in window stays over.
    void setOwner(QWidget* owner) { owner_ = owner; }
    QWidget* openSettings();
    QWidget* openSignIn();
    QWidget* settings() const { return settings_; }
    // The ads session changed: an open settings window shows it at once.
    void consoleChanged();
    QWidget* signIn() const { return signIn_; }

private:
    std::function<AdsConsole&()> console_;
    std::function<void(AdsConsole&)> made_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> settings_;
    QPointer<QWidget> signIn_;
};
