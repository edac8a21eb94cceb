#pragma once
// An ads session the test turns on and off, counting the sign-in windows asked for.

#include <optional>

#include "onboarding/OnboardingConsole.h"

class FakeOnboardingConsole : public OnboardingConsole {
public:
    std::optional<bool> connected() const override { return value; }
    void openSignIn() override { ++opened; }
    void set(std::optional<bool> now) {
        value = now;
        emit changed();
    }

    std::optional<bool> value;
    int opened = 0;
};
