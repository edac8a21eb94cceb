#pragma once
// The first-run gate of the main window: the onboarding flow until the user
// finished it once ("onboarding.done"), or again in a process started with
// "--onboarding"; the root view from then on.

#include <optional>
#include <string>
#include <vector>

#include <QObject>

class FirstRunGate : public QObject {
    Q_OBJECT
public:
    explicit FirstRunGate(const std::vector<std::string>& arguments, QObject* parent = nullptr);

    bool done() const;
    bool forced() const { return forced_; }
    // True once onboarding is done and not forced again.
    bool showsRoot() const;

    // A later start asked for the onboarding flow again ("--onboarding").
    void force();
    // Stores "onboarding.done" and clears `forced`; the root view shows.
    void finishOnboarding();
    // An Astro import finished. While onboarding shows, a first app ends it:
    // "onboarding.app" and, when known, "onboarding.cc" are stored first.
    void importFinished(const std::optional<std::string>& firstApp, const std::optional<std::string>& firstCountry);

signals:
    void changed();

private:
    bool forced_ = false;
};
