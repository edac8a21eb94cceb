/*
 * Swaps XDG_CONFIG_HOME for a fresh temporary directory while an instance lives, then puts back
 * the earlier value or unsets the variable if there was none.
 */
#pragma once
// Points the preferences file at a temporary folder for one test.

#include <cstdlib>
#include <optional>
#include <string>

#include <QTemporaryDir>

class OnboardingPrefs {
public:
    OnboardingPrefs() {
        // Copied, because setenv may invalidate the pointer from getenv.
        if (const char* previous = std::getenv("XDG_CONFIG_HOME")) previous_ = previous;
        setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
    }
    ~OnboardingPrefs() {
        if (previous_) setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    OnboardingPrefs(const OnboardingPrefs&) = delete;
    OnboardingPrefs& operator=(const OnboardingPrefs&) = delete;

private:
    QTemporaryDir dir_;
    std::optional<std::string> previous_;
};
