#pragma once
// The login agent that runs `ostralyn --keep-alive` once an hour: systemd
// user units (a oneshot service and an hourly, persistent timer) registered,
// verified and repaired after each proven sign-in; and the sign-in window
// opened once per outage that the background checks find.

#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/Clock.h"
#include "engine/KeepAlive.h"

namespace KeepAlive {

inline constexpr const char* kServiceUnit = "com.quenfold.ostralyn.keepalive.service";
inline constexpr const char* kTimerUnit = "com.quenfold.ostralyn.keepalive.timer";

// How the service manager sees the agent. Linux has no approval step, so the
// systemctl manager never reports requiresApproval; notFound means no user
// service manager could be reached, so nothing here can run the timer; a
// timer that the user disabled or masked is "other" and left alone.
enum class AgentStatus { notRegistered, enabled, requiresApproval, notFound, other };

// What the job manager reports about the registered agent.
struct Registration {
    std::optional<std::string> executable;
    std::optional<int> lastExitCode;  // 78 is EX_CONFIG

    bool operator==(const Registration&) const = default;
};

// Reads `systemctl --user show -p ExecStart,ExecMainStatus` output.
Registration parse(const std::string& text);
// Reads `systemctl --user show -p LoadState,UnitFileState <service> <timer>` output.
AgentStatus statusFrom(const std::string& text);

// $XDG_CONFIG_HOME/systemd/user (~/.config by default).
std::filesystem::path unitFolder();
// The path quoted for ExecStart by systemd's rules; nothing for a path that
// systemd refuses as an executable name (quotes, backslashes, control characters).
std::optional<std::string> execPath(const std::string& path);
// The units' text; serviceUnit throws ServiceError for a path execPath refuses.
std::string serviceUnit(const std::string& executable);
std::string timerUnit();

// A failed register or unregister, with a sentence saying why.
struct ServiceError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The per-user scheduler that starts the agent.
class ServiceManager {
public:
    virtual ~ServiceManager() = default;
    virtual AgentStatus status() = 0;
    // Nothing when the query fails or names no executable.
    virtual std::optional<Registration> probe() = 0;
    // Both throw ServiceError.
    virtual void registerAgent(const std::string& executable) = 0;
    virtual void unregisterAgent() = 0;
    // Why the last status() found no service manager (notFound); empty when unknown.
    virtual std::string problem() { return {}; }

    // systemctl --user on the units in unitFolder().
    static ServiceManager& system();
};

// Runs `systemctl --user` with argument lists (never a shell), each call
// bounded so a stuck user manager cannot hold up the caller.
class SystemctlManager : public ServiceManager {
public:
    SystemctlManager(std::string program, std::filesystem::path folder);
    AgentStatus status() override;
    std::optional<Registration> probe() override;
    void registerAgent(const std::string& executable) override;
    void unregisterAgent() override;
    std::string problem() override;

private:
    std::string program_;
    std::filesystem::path folder_;
    std::mutex mutex_;
    std::string problem_;
};

enum class ActionKind { repair, wait, registerAgent, askApproval, reportMissingDefinition, nothing };

// What ensureRegistered decides; text is the repair's reason or the wait's location.
struct Action {
    ActionKind kind = ActionKind::nothing;
    std::string text;

    bool operator==(const Action&) const = default;
};

// Everything the decision looks at.
struct Facts {
    AgentStatus status = AgentStatus::other;
    std::optional<Registration> probe;
    std::optional<std::string> location;  // set when the program runs from an unstable place
    std::string executable;               // this copy's path
    std::optional<std::string> storedPath;
    bool recentRepair = false;
};

Action decide(const Facts& facts);

// Symbolic links resolved, "." and ".." removed.
std::string normalised(const std::string& path);
// A description of an unstable folder to run from (a read-only mount such as
// a mounted image), or nothing.
std::optional<std::string> unstableLocation(const std::string& folder, bool volumeIsReadOnly);
std::optional<std::string> unstableLocation(const std::string& folder);

// Looks after the agent for one process (repairs at most once per run).
class Agent {
public:
    struct Deps {
        ServiceManager* manager = nullptr;
        std::string executable;  // empty: no path known, nothing is done
        bool headless = false;
        const Clock* clock = nullptr;  // null: Clock::current()
        // Preferences as text; nothing when the key is absent.
        std::function<std::optional<std::string>(const std::string&)> readSetting;
        std::function<void(const std::string&, const std::string&)> writeSetting;
        std::function<void(const std::string&)> log;
        std::function<std::optional<std::string>()> unstableLocation;
        // Shows the approval alert; none on Linux, where nothing needs approval.
        std::function<void()> askApproval;
    };

    explicit Agent(Deps deps);
    void ensureRegistered();

private:
    void registerAgent();
    void askApprovalOnce();

    Deps deps_;
    std::mutex mutex_;
    bool repairedThisRun_ = false;
};

// The process's agent: systemctl, this executable, QSettings, the ads session log.
void ensureRegistered();

// "ads-session.alerted" in $XDG_DATA_HOME/Ostralyn.
std::filesystem::path markerPath();
// Opens a new instance with "--sign-in" once per outage of signed-out checks.
void alertOncePerOutage(bool signedIn);
void alertOncePerOutage(bool signedIn, const std::filesystem::path& marker, const std::function<void()>& openSignIn);

}  // namespace KeepAlive
