/*
 * Keeps an hourly systemd user timer registered that runs this program with --keep-alive, and
 * opens the sign-in window once when the session is lost. ensureRegistered() gathers facts from
 * systemctl, the settings and the running executable, lets decide() choose one action from them,
 * then carries it out under the agent's lock. Two settings link one launch to the next: the path
 * last registered and the time of the last repair, which keeps a failing agent from being repaired
 * at every launch. The systemctl calls block the calling thread. Failures in the unit steps travel
 * as ServiceError and end as log lines in Agent. The session alert is separate and remembers its
 * state only through a marker file.
 */
#include "ads/KeepAliveAgent.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

#include "ads/CookieVault.h"
#include "base/Folders.h"
#include "base/Files.h"
#include "base/Text.h"
#include "settings/UserSettings.h"

namespace KeepAlive {
namespace {

constexpr int kExConfig = 78;
// Seconds, so one day; compared with the age of the stored repair time.
constexpr double kRecentRepair = 86400;
// Applies to the start and to the finish separately, so one call can block for about twice this
// long.
constexpr int kSystemctlTimeoutMs = 10000;

// Trims spaces and tabs but keeps a blank line as an empty string, because statusFrom() needs it
// as the border between units: " a \n\nb" gives "a", "", "b".
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line, '\n')) {
        auto first = line.find_first_not_of(" \t");
        if (first == std::string::npos) {
            out.emplace_back();
            continue;
        }
        out.push_back(line.substr(first, line.find_last_not_of(" \t") - first + 1));
    }
    return out;
}

struct Ran {
    bool ok = false;
    std::string out;
    std::string problem;  // why it failed, for the log
};

// Runs one command against the user's own service manager and waits for it. Every failure comes
// back in the result and nothing is thrown here, so each caller decides whether it is an answer,
// as in status(), or an error, as in registerAgent().
Ran systemctl(const std::string& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(QString::fromStdString(program));
    process.setArguments(QStringList{QStringLiteral("--user")} + arguments);
    // With no input to read, the child cannot sit waiting for an answer typed at a terminal.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(kSystemctlTimeoutMs)) return {false, "", "systemctl could not be started"};
    if (!process.waitForFinished(kSystemctlTimeoutMs)) {
        process.kill();
        // kill() only sends the signal; this short wait lets the child end before the QProcess is
        // destroyed.
        process.waitForFinished(1000);
        return {false, "", "systemctl did not answer in time"};
    }
    Ran ran;
    ran.out = Text::validUtf8(process.readAllStandardOutput().toStdString());
    if (process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        ran.ok = true;
        return ran;
    }
    // The last line systemctl wrote to standard error says why.
    std::string problem;
    for (const auto& line : lines(Text::validUtf8(process.readAllStandardError().toStdString())))
        if (!line.empty()) problem = line;
    ran.problem = problem.empty() ? "systemctl " + arguments.join(' ').toStdString() + " failed" : problem;
    return ran;
}

// Turns a write failure into ServiceError, the one type that Agent catches around registration.
void writeUnit(const std::filesystem::path& file, const std::string& bytes) {
    try {
        Files::writeAtomically(file, bytes, 0644);
    } catch (const Files::WriteFailure&) {
        throw ServiceError("cannot write " + file.string());
    }
}

// Compares after links are resolved, so a program reached through a symlink still counts as the
// same copy.
bool samePath(const std::string& a, const std::string& b) { return normalised(a) == normalised(b); }

// Keeps the leading digits and minus signs: "78 (text)" becomes "78". A malformed run such as
// "1-2" passes here and is rejected by the full-length check in parse().
std::string exitLine(const std::string& rest) {
    std::size_t end = 0;
    while (end < rest.size() && (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '-')) ++end;
    return rest.substr(0, end);
}

}  // namespace

// Reads the output of "systemctl show". The command appears as "{ path=/opt/x ; argv[]=... }", so
// the path runs from after "path=" to the next " ;", or to " }" when no " ;" follows; the example
// gives "/opt/x". Cutting at the separator rather than at a space keeps paths that contain spaces
// whole.
Registration parse(const std::string& text) {
    Registration registration;
    for (const auto& line : lines(text)) {
        if (line.starts_with("ExecStart=")) {
            auto start = line.find("path=");
            if (start == std::string::npos) continue;
            start += 5;
            auto end = line.find(" ;", start);
            if (end == std::string::npos) end = line.find(" }", start);
            std::string path = line.substr(start, end == std::string::npos ? std::string::npos : end - start);
            if (!path.empty()) registration.executable = path;
        } else if (line.starts_with("ExecMainStatus=")) {
            std::string run = exitLine(line.substr(15));
            int code = 0;
            auto [end, error] = std::from_chars(run.data(), run.data() + run.size(), code);
            // The number must fill the whole run and fit an int; otherwise the code is cleared, so
            // that decide() does not act on a half-read value.
            if (!run.empty() && error == std::errc() && end == run.data() + run.size()) registration.lastExitCode = code;
            else registration.lastExitCode.reset();
        }
    }
    return registration;
}

// Two blocks, "LoadState=loaded" with any file state and then "LoadState=loaded" with
// "UnitFileState=enabled", give enabled. Only the timer's file state counts, because serviceUnit()
// writes no [Install] section and the service is therefore never enabled by itself.
AgentStatus statusFrom(const std::string& text) {
    // One block of properties per unit, in the order asked: service, then timer.
    struct Unit {
        std::string load, file;
    };
    std::vector<Unit> units(1);
    for (const auto& line : lines(text)) {
        if (line.empty()) {
            // A new block opens only once the current one holds something, so leading or repeated
            // blank lines do not shift the timer out of second place.
            if (!units.back().load.empty() || !units.back().file.empty()) units.emplace_back();
        } else if (line.starts_with("LoadState=")) {
            units.back().load = line.substr(10);
        } else if (line.starts_with("UnitFileState=")) {
            units.back().file = line.substr(14);
        }
    }
    // A blank line after the last unit has opened an empty block; it must go before the blocks are
    // counted.
    if (units.back().load.empty() && units.back().file.empty()) units.pop_back();
    if (units.size() != 2) return AgentStatus::other;
    if (units[0].load == "not-found" || units[1].load == "not-found") return AgentStatus::notRegistered;
    if (units[0].load == "loaded" && units[1].load == "loaded" &&
        (units[1].file == "enabled" || units[1].file == "enabled-runtime"))
        return AgentStatus::enabled;
    return AgentStatus::other;
}

std::filesystem::path unitFolder() {
    return Folders::configHome() / "systemd" / "user";
}

// Gives the path quoted for ExecStart=, or nothing when it is relative or holds a control
// character, a quote or a backslash. "/opt/a b%/x" becomes "/opt/a b%%/x" inside double quotes,
// and the byte 0xC3 becomes the four characters \xc3.
std::optional<std::string> execPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return std::nullopt;
    std::string quoted = "\"";
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '"' || c == '\'' || c == '\\') return std::nullopt;
        if (c == '%') {
            quoted += "%%";  // specifiers are expanded in the executable name too
        } else if (c >= 0x80) {
            // Backslash, "x", two hex digits and the closing null.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            quoted += escaped;
        } else {
            quoted += static_cast<char>(c);  // "$" is literal in the executable name
        }
    }
    return quoted + "\"";
}

// Throws before anything is written when the path cannot be expressed. With Type=oneshot each
// start is one run that ends by itself, and its exit status is what probe() reads later.
std::string serviceUnit(const std::string& executable) {
    auto exec = execPath(executable);
    if (!exec) throw ServiceError("systemd cannot start a program at " + executable);
    return "[Unit]\n"
           "Description=Ostralyn: check the Apple Ads session\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" + *exec + " --keep-alive\n";
}

// No Unit= line is given, so systemd starts the service that shares the timer's base name; the two
// unit names must keep matching. Persistent=true makes up for a run missed while the timer was
// inactive, and the [Install] section is what "enable" acts on.
std::string timerUnit() {
    return "[Unit]\n"
           "Description=Ostralyn: check the Apple Ads session once an hour\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=hourly\n"
           "Persistent=true\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

SystemctlManager::SystemctlManager(std::string program, std::filesystem::path folder)
    : program_(std::move(program)), folder_(std::move(folder)) {}

AgentStatus SystemctlManager::status() {
    // The service must be named before the timer, since statusFrom() tells the two blocks apart by
    // position alone.
    Ran ran = systemctl(program_, {"show", "-p", "LoadState,UnitFileState", kServiceUnit, kTimerUnit});
    // No reachable user manager: nothing on this system can run the agent.
    if (!ran.ok) {
        std::lock_guard lock(mutex_);
        problem_ = ran.problem;
        return AgentStatus::notFound;
    }
    return statusFrom(ran.out);
}

std::string SystemctlManager::problem() {
    std::lock_guard lock(mutex_);
    return problem_;
}

// Nothing when the call fails or no executable is named, in which case decide() falls back to the
// stored path.
std::optional<Registration> SystemctlManager::probe() {
    Ran ran = systemctl(program_, {"show", "-p", "ExecStart,ExecMainStatus", kServiceUnit});
    if (!ran.ok) return std::nullopt;
    Registration registration = parse(ran.out);
    if (!registration.executable) return std::nullopt;
    return registration;
}

void SystemctlManager::registerAgent(const std::string& executable) {
    if (folder_.empty()) throw ServiceError("no home folder for the user units");
    // Built before the folder is touched, so an unusable path leaves the disk as it was.
    std::string service = serviceUnit(executable);
    std::error_code error;
    std::filesystem::create_directories(folder_, error);
    if (error) throw ServiceError("cannot create " + folder_.string() + ": " + error.message());
    writeUnit(folder_ / kServiceUnit, service);
    writeUnit(folder_ / kTimerUnit, timerUnit());
    // The reload comes first so that the manager knows the new files when it enables the timer;
    // --now also starts the timer at once instead of at the next login. The first failure ends the
    // loop.
    for (const QStringList& arguments : {QStringList{"daemon-reload"}, QStringList{"enable", "--now", kTimerUnit}}) {
        Ran ran = systemctl(program_, arguments);
        if (!ran.ok) throw ServiceError(ran.problem);
    }
}

// Disabling comes before the removal because it needs the timer's unit file, and the reload comes
// after it so that the manager drops the deleted units. A failed disable does not stop the later
// steps; it is reported at the end, ahead of a failed reload.
void SystemctlManager::unregisterAgent() {
    Ran disabled = systemctl(program_, {"disable", "--now", kTimerUnit});
    std::error_code error;
    std::filesystem::remove(folder_ / kTimerUnit, error);
    std::filesystem::remove(folder_ / kServiceUnit, error);
    Ran reloaded = systemctl(program_, {"daemon-reload"});
    if (!disabled.ok) throw ServiceError(disabled.problem);
    if (!reloaded.ok) throw ServiceError(reloaded.problem);
}

ServiceManager& ServiceManager::system() {
    // Never deleted, so the reference stays valid until the process ends. If systemctl is not
    // found, the bare name is used, and a failed start then shows up as notFound in status().
    static SystemctlManager* manager = [] {
        QString found = QStandardPaths::findExecutable(QStringLiteral("systemctl"));
        return new SystemctlManager(found.isEmpty() ? "systemctl" : found.toStdString(), unitFolder());
    }();
    return *manager;
}

// weakly_canonical() also accepts a path whose last parts do not exist, so a registered program
// that has been deleted can still be compared.
std::string normalised(const std::string& path) {
    std::error_code error;
    auto resolved = std::filesystem::weakly_canonical(path, error);
    if (error) return std::filesystem::path(path).lexically_normal().string();
    return resolved.string();
}

std::optional<std::string> unstableLocation(const std::string& folder, bool volumeIsReadOnly) {
    // A read-only mount (a mounted image, a self-mounting bundle) moves or
    // vanishes between runs, so an agent registered from it would go stale.
    if (volumeIsReadOnly) return "a read-only disk image (" + normalised(folder) + ")";
    return std::nullopt;
}

std::optional<std::string> unstableLocation(const std::string& folder) {
    struct statvfs volume{};
    // When the volume cannot be queried it counts as writable, and registration is not held back.
    bool readOnly = ::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY) != 0;
    return unstableLocation(folder, readOnly);
}

// Picks the action from the facts and changes nothing; it only looks at the file system. The order
// matters: an unstable location outranks every status, and what systemd reports about an enabled
// agent outranks the stored path.
Action decide(const Facts& facts) {
    using K = ActionKind;
    const std::string& own = facts.executable;
    if (facts.location) return {K::wait, *facts.location};
    switch (facts.status) {
        case AgentStatus::notRegistered: return {K::registerAgent, ""};
        case AgentStatus::requiresApproval: return {K::askApproval, ""};
        case AgentStatus::notFound: return {K::reportMissingDefinition, ""};
        case AgentStatus::other: return {K::nothing, ""};
        case AgentStatus::enabled: break;
    }
    if (facts.probe && facts.probe->executable) {
        const std::string& x = *facts.probe->executable;
        if (!samePath(x, own)) return {K::repair, "agent pointed at " + x + ", this copy is " + own};
        std::error_code error;
        if (!std::filesystem::exists(normalised(x), error)) return {K::repair, "agent executable " + x + " is missing"};
        // Limited by the repair time because a new registration may fail in the same way. With
        // status 78 and a repair an hour ago the result is nothing; with one 25 hours ago it is
        // another repair.
        if (facts.probe->lastExitCode == kExConfig && !facts.recentRepair)
            return {K::repair, "agent's last run failed with EX_CONFIG (78)"};
        return {K::nothing, ""};
    }
    if (facts.storedPath) {
        if (samePath(*facts.storedPath, own)) return {K::nothing, ""};
        return {K::repair, "agent was registered from " + *facts.storedPath};
    }
    // Neither systemd nor the settings name a path. One repair normally stores it; if that did not
    // work, the next try waits until the repair is no longer recent.
    if (facts.recentRepair) return {K::nothing, ""};
    return {K::repair, "registered before Ostralyn stored its path"};
}

Agent::Agent(Deps deps) : deps_(std::move(deps)) {}

// The lock is held throughout, including the systemctl calls, so a second caller waits and then
// sees the result of the first. An executable path and a manager are required; the callbacks may
// be left unset.
void Agent::ensureRegistered() {
    std::lock_guard lock(mutex_);
    if (deps_.executable.empty() || !deps_.manager) return;
    const Clock& clock = deps_.clock ? *deps_.clock : Clock::current();
    // An empty text counts as unset, so it is never compared as a path.
    auto setting = [&](const char* key) -> std::optional<std::string> {
        auto value = deps_.readSetting ? deps_.readSetting(key) : std::nullopt;
        if (value && value->empty()) return std::nullopt;
        return value;
    };

    Facts facts;
    facts.status = deps_.manager->status();
    if (facts.status == AgentStatus::enabled) facts.probe = deps_.manager->probe();
    if (deps_.unstableLocation) facts.location = deps_.unstableLocation();
    facts.executable = deps_.executable;
    facts.storedPath = setting("keepalive.registeredPath");
    double repairedAt = 0;
    if (auto text = setting("keepalive.repairedAt")) {
        char* end = nullptr;
        double value = std::strtod(text->c_str(), &end);
        // The whole text must be a number; "12x" leaves 0, which means no known repair.
        if (end && *end == '\0') repairedAt = value;
    }
    double now = std::chrono::duration<double>(clock.now().time_since_epoch()).count();
    // A stamp of 1000 is recent at 87399 (86399 seconds old) and no longer at 87400.
    facts.recentRepair = repairedAt > 0 && now - repairedAt < kRecentRepair;

    Action action = decide(facts);
    auto log = [&](const std::string& line) {
        if (deps_.log) deps_.log(line);
    };
    switch (action.kind) {
        case ActionKind::wait:
            log("keep-alive agent not registered: running from " + action.text +
                "; waits until Ostralyn runs from a writable folder");
            break;
        case ActionKind::repair:
            if (deps_.headless) {
                log("keep-alive agent needs a repair (" + action.text + "); left to the next windowed launch");
                break;
            }
            // Holds for this Agent even when no setting can be written, so repeated calls in one
            // run cannot loop through repairs.
            if (repairedThisRun_) break;
            repairedThisRun_ = true;
            {
                // Stored before the attempt, so a repair that fails also counts as recent.
                char stamp[64];
                std::snprintf(stamp, sizeof stamp, "%.3f", now);
                if (deps_.writeSetting) deps_.writeSetting("keepalive.repairedAt", stamp);
            }
            log("keep-alive agent re-registered: " + action.text);
            // A failed removal is only logged: registerAgent() writes both unit files again and
            // enables the timer anyway.
            try {
                deps_.manager->unregisterAgent();
            } catch (const ServiceError& error) {
                log(std::string("keep-alive agent unregister failed: ") + error.what());
            }
            registerAgent();
            break;
        case ActionKind::registerAgent: registerAgent(); break;
        case ActionKind::askApproval: askApprovalOnce(); break;
        case ActionKind::reportMissingDefinition: {
            std::string why = deps_.manager->problem();
            log("keep-alive agent not registered: the hourly timer cannot be registered on this system, "
                "no systemd user service manager answers" + (why.empty() ? std::string() : " (" + why + ")"));
            break;
        }
        case ActionKind::nothing:
            // An enabled agent that needs no repair but has no stored path gets one now, which
            // gives a later launch something to compare when the probe brings nothing.
            if (facts.probe && !facts.storedPath && deps_.writeSetting)
                deps_.writeSetting("keepalive.registeredPath", deps_.executable);
            break;
    }
}

// Runs with mutex_ already held by ensureRegistered() and must not lock it again. The path is
// stored only after success, because a ServiceError skips that line.
void Agent::registerAgent() {
    try {
        deps_.manager->registerAgent(deps_.executable);
        if (deps_.writeSetting) deps_.writeSetting("keepalive.registeredPath", deps_.executable);
    } catch (const ServiceError& error) {
        if (deps_.log) deps_.log(std::string("keep-alive agent register failed: ") + error.what());
    }
    if (deps_.manager->status() == AgentStatus::requiresApproval) askApprovalOnce();
}

void Agent::askApprovalOnce() {
    // Leaves before the key is written, so a headless run does not use up the single question.
    if (deps_.headless) return;
    auto asked = deps_.readSetting ? deps_.readSetting("keepalive.approvalAsked") : std::nullopt;
    if (asked == "true") return;
    if (deps_.writeSetting) deps_.writeSetting("keepalive.approvalAsked", "true");
    if (deps_.askApproval) deps_.askApproval();
}

void ensureRegistered() {
    // One Agent for the process, so all calls share its lock and its once-per-run repair flag. The
    // dependencies are gathered at the first call only.
    static Agent agent([] {
        Agent::Deps deps;
        deps.manager = &ServiceManager::system();
        std::error_code error;
        // The link names the binary that is really running, however it was started. If it cannot
        // be read, the path stays empty and ensureRegistered() returns at once.
        auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
        if (!error) deps.executable = executable.string();
        deps.headless = headless();
        // Another process (the windowed program, a headless run) may have written the keys.
        deps.readSetting = UserSettings::text;
        deps.writeSetting = UserSettings::setText;
        deps.log = [](const std::string& line) { CookieVault::log(line); };
        std::string folder = executable.parent_path().string();
        // The folder is captured by value because the lambda outlives this initialiser.
        deps.unstableLocation = [folder] { return unstableLocation(folder); };
        return deps;
    }());
    agent.ensureRegistered();
}

std::filesystem::path markerPath() {
    return Folders::dataFolder() / "ads-session.alerted";
}

void alertOncePerOutage(bool signedIn) {
    alertOncePerOutage(signedIn, markerPath(), [] {
        // Detached, so the sign-in window stays open after a short keep-alive run has ended.
        QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--sign-in")});
    });
}

// The marker's existence is the whole state. Checks of false, false, true, false open the sign-in
// at the first, do nothing at the second, remove the marker at the third and open it again at the
// fourth.
void alertOncePerOutage(bool signedIn, const std::filesystem::path& marker, const std::function<void()>& openSignIn) {
    if (marker.empty()) return;
    std::error_code error;
    if (signedIn) {
        std::filesystem::remove(marker, error);
        return;
    }
    if (std::filesystem::exists(marker, error)) return;
    // The folder is the program's data folder, not created here.
    int fd = ::open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    // Only the file's existence matters, so nothing is written to it. If it cannot be created, the
    // sign-in is opened all the same.
    if (fd >= 0) ::close(fd);
    if (openSignIn) openSignIn();
}

}  // namespace KeepAlive
