#pragma once
// What one start of the windowed application asks of its window: read from
// the start's arguments, or handed over by a later start to the one running.

#include <optional>
#include <string>
#include <vector>

struct LaunchRequest {
    bool onboarding = false;             // "--onboarding": the first-run flow again
    bool signIn = false;                 // "--sign-in": the Apple Ads sign-in window
    std::optional<std::string> section;  // the title after "--section", unchecked
    bool addApp = false;                 // "--add-app": the add-app sheet
    std::optional<std::string> addLink;  // an App Store link for that sheet

    // Only the first "--section" counts, and only with an element after it.
    static LaunchRequest fromArguments(const std::vector<std::string>& arguments);
    // Asks for nothing but the window.
    bool plain() const { return !onboarding && !signIn && !section && !addApp; }

    bool operator==(const LaunchRequest&) const = default;
};
