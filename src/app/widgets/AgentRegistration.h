#pragma once
// The settings window's stand-in for opening the desktop's list of login items: it runs the
// keep-alive agent's registration again and reports how the agent stands
// afterwards, with anything the registration had to say.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/PopularityStatus.h"

namespace KeepAlive {
class ServiceManager;
}

namespace AgentRegistration {

struct Result {
    KeepAliveStatus status;
    std::vector<std::string> notes;  // the registration's log lines of this run

    // "Keep-alive <label>", then each note on its own line.
    QString text() const;
};

struct Deps {
    KeepAlive::ServiceManager* manager = nullptr;
    std::string executable;
    std::function<std::optional<std::string>(const std::string&)> readSetting;
    std::function<void(const std::string&, const std::string&)> writeSetting;
    std::function<void(const std::string&)> log;  // the ads session log
};

Result runAgain(const Deps& deps);
// With the systemd user manager, this executable, the preferences and the ads session log.
Result runAgain();

}  // namespace AgentRegistration
