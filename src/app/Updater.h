#pragma once
// The program's one way to software updates: whether a check may start, a
// user-initiated check, the automatic-check setting and the last check. On
// Linux the package manager that installed the program updates it, so the
// updater here never checks and says why instead.

#include <chrono>
#include <optional>
#include <string>

class Updater {
public:
    virtual ~Updater() = default;
    virtual bool canCheck() const = 0;
    // Why no check can start, for the user; nothing while one can.
    virtual std::optional<std::string> cannotCheck() const = 0;
    // Starts a user-initiated check; when none can start, the sentence that
    // tells the user why, and nothing is started.
    virtual std::optional<std::string> checkNow() = 0;
    virtual bool automaticChecks() const = 0;
    virtual void setAutomaticChecks(bool on) = 0;
    virtual std::optional<std::chrono::system_clock::time_point> lastChecked() const = 0;

    // The process's updater.
    static Updater& shared();
};

// Updates come from the package manager: nothing is ever checked,
// downloaded or run.
class PackageManagerUpdater : public Updater {
public:
    static constexpr const char* kReason =
        "Ostralyn is updated by the package manager that installed it, so it cannot check for updates itself.";

    bool canCheck() const override { return false; }
    std::optional<std::string> cannotCheck() const override { return kReason; }
    std::optional<std::string> checkNow() override { return kReason; }
    bool automaticChecks() const override { return false; }
    void setAutomaticChecks(bool) override {}
    std::optional<std::chrono::system_clock::time_point> lastChecked() const override { return std::nullopt; }
};
