#pragma once
// The last step of the first run: the Apple Ads sign-in offer. It follows the
// ads session and moves on by itself once the session becomes connected.

#include <functional>
#include <optional>

#include <QWidget>

class OnboardingConsole;
class PrimaryButton;
class QAbstractButton;

class ConnectStep : public QWidget {
public:
    // `console` outlives the step.
    ConnectStep(std::function<void()> next, OnboardingConsole& console, QWidget* parent = nullptr);

    PrimaryButton* connectButton() const { return connect_; }
    QAbstractButton* skipButton() const { return skip_; }
    // The session became connected while the step showed; next is due or called.
    bool advancing() const { return advancing_; }

private:
    void consoleChanged();

    std::function<void()> next_;
    OnboardingConsole& console_;
    std::optional<bool> seen_;
    bool advancing_ = false;
    PrimaryButton* connect_ = nullptr;
    QAbstractButton* skip_ = nullptr;
};
