#pragma once
// The two windows beside the main window: the settings window and the Apple
// Ads sign-in window (scene "ads-login"). Each is made when first asked for
// and only raised after that. Both belong to the main window: they open over
// it, and Esc or Ctrl+W closes them whatever inside has the focus.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "app/widgets/SettingsView.h"

class AdsConsole;
class AlertDialog;

class SceneWindows {
public:
    // `console` makes (or gives) the process's ads console and throws a
    // std::exception whose what() is a sentence for the user when it cannot;
    // `connected` is the window's signed-in state (none: not known yet).
    explicit SceneWindows(std::function<AdsConsole&()> console,
                          std::function<std::optional<bool>()> connected = {});

    // The main window the two windows belong to; none leaves them on their own.
    void setOwner(QWidget* owner) { owner_ = owner; }

    QWidget* openSettings();
    QWidget* openSignIn();
    QWidget* settings() const { return settings_; }
    // The content of the settings window while it is open.
    SettingsView* settingsView() const { return settingsView_; }
    // The ads session changed: an open settings window shows it at once.
    void consoleChanged();
    QWidget* signIn() const { return signIn_; }

    // The sign-out question, not yet shown: "Sign Out" (destructive, the default), then "Cancel".
    static std::unique_ptr<AlertDialog> signOutBox(const std::string& question, const std::string& explanation,
                                                   QWidget* parent);

private:
    std::function<AdsConsole&()> console_;
    std::function<std::optional<bool>()> connected_;
    QPointer<QWidget> owner_;
    QPointer<QWidget> settings_;
    QPointer<SettingsView> settingsView_;
    QPointer<QWidget> signIn_;
};
