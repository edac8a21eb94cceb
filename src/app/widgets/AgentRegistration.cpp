/*
 * Runs the keep-alive registration on request and collects its outcome for display. The overload
 * without arguments fills in the real system's dependencies and passes them to the other, which
 * takes any set of them.
 */
#include "app/widgets/AgentRegistration.h"

#include <filesystem>

#include "ads/CookieVault.h"
#include "ads/KeepAliveAgent.h"
#include "settings/UserSettings.h"

namespace AgentRegistration {

QString Result::text() const {
    QString out = "Keep-alive " + status.label();
    for (const std::string& note : notes) out += "\n" + QString::fromStdString(note);
    return out;
}

Result runAgain(const Deps& deps) {
    Result result;
    KeepAlive::Agent::Deps agent;
    agent.manager = deps.manager;
    agent.executable = deps.executable;
    agent.readSetting = deps.readSetting;
    agent.writeSetting = deps.writeSetting;
    // Each line goes both to the result and to the log, if there is one. The lambda holds a
    // reference to the local result, so it must not be kept beyond this call.
    agent.log = [&](const std::string& line) {
        result.notes.push_back(line);
        if (deps.log) deps.log(line);
    };
    std::string folder = std::filesystem::path(deps.executable).parent_path().string();
    agent.unstableLocation = [folder] { return KeepAlive::unstableLocation(folder); };
    // A fresh agent: the user asked, so the once-per-run repair limit of the
    // background agent does not hold this back.
    KeepAlive::Agent(agent).ensureRegistered();
    // Read after the registration so that it reflects its effect; the manager must not be null.
    result.status = KeepAliveStatus::current(*deps.manager);
    return result;
}

Result runAgain() {
    Deps deps;
    deps.manager = &KeepAlive::ServiceManager::system();
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // If the link can't be read, the path stays empty and the run still goes on.
    if (!error) deps.executable = executable.string();
    deps.readSetting = UserSettings::text;
    deps.writeSetting = UserSettings::setText;
    deps.log = [](const std::string& line) { CookieVault::log(line); };
    return runAgain(deps);
}

}  // namespace AgentRegistration
