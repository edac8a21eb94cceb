#pragma once
// The first run's view of the process's one ads console. The console is made
// on first use; until then the connection is not known. Opening the sign-in
// window makes it, and from then on its changes are passed on.

#include <functional>

#include <QMetaObject>

#include "onboarding/OnboardingConsole.h"

class SharedAdsConsole : public OnboardingConsole {
public:
    // `open` opens the "ads-login" window; none does nothing (pictures).
    explicit SharedAdsConsole(std::function<void()> open, QObject* parent = nullptr);

    std::optional<bool> connected() const override;
    void openSignIn() override;

private:
    void follow();

    std::function<void()> open_;
    QMetaObject::Connection following_;
};
