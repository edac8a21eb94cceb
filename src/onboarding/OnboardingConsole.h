#pragma once
// The Apple Ads session as the first run follows it: whether it is connected
// (none while not known yet), a signal when that may have changed, and the
// way to the sign-in window. The flow routes by it; the connect step shows it.

#include <optional>

#include <QObject>

class OnboardingConsole : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<bool> connected() const = 0;
    // Opens (or raises) the "ads-login" window.
    virtual void openSignIn() = 0;

signals:
    void changed();
};
