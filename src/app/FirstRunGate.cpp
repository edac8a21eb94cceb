/*
 * Decides between onboarding and the root view from a stored setting and an in-memory flag that
 * lasts no longer than this object. Both have to agree before the root view shows.
 */
#include "app/FirstRunGate.h"

#include "app/LaunchRequest.h"
#include "settings/UserSettings.h"

FirstRunGate::FirstRunGate(const std::vector<std::string>& arguments, QObject* parent)
    : QObject(parent), forced_(LaunchRequest::fromArguments(arguments).onboarding) {}

bool FirstRunGate::done() const { return UserSettings::text("onboarding.done").value_or("") == "true"; }

bool FirstRunGate::showsRoot() const { return done() && !forced_; }

void FirstRunGate::force() {
    if (forced_) return;
    forced_ = true;
    emit changed();
}

void FirstRunGate::finishOnboarding() {
    UserSettings::setText("onboarding.done", "true");
    forced_ = false;
    emit changed();
}

void FirstRunGate::importFinished(const std::optional<std::string>& firstApp,
                                  const std::optional<std::string>& firstCountry) {
    // The root view reloads by itself after an import.
    if (showsRoot() || !firstApp) return;
    // Stored before finishOnboarding() emits changed(), so a listener already finds them. Without
    // a country, an earlier stored one stays.
    UserSettings::setText("onboarding.app", *firstApp);
    if (firstCountry) UserSettings::setText("onboarding.cc", *firstCountry);
    finishOnboarding();
}
