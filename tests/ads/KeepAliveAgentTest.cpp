/*
 * Exercises the keep-alive agent's registration decisions, the parsing of systemctl's answers, the
 * manager that runs systemctl and the generated unit files. The decision tests build an Agent on a
 * rig of in-memory fakes, call ensureRegistered and then compare the log lines, the recorded
 * manager calls and the stored settings. Settings outlive an Agent within one rig, so making a
 * second Agent on the same rig stands for a later process run. The manager test swaps systemctl
 * for a small shell script that logs its arguments and answers from files, while the unit file
 * test uses the real systemd-analyze where it is installed.
 */
#include "ads/KeepAliveAgent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <map>

#include "fakes/FakeClock.h"
#include "support/TestKit.h"

namespace {

using namespace KeepAlive;
using std::chrono::hours;

// Scripted service manager. Each call is recorded before an error can be thrown, so a failed
// registration still shows up as an attempt.
class FakeManager : public ServiceManager {
public:
    // Hands out the scripted statuses in order and keeps repeating the last one. With
    // {notRegistered, requiresApproval} the first call gives notRegistered, and the second and
    // later calls give requiresApproval. The queue must hold at least one entry, because front()
    // on an empty deque is undefined.
    AgentStatus status() override {
        calls.push_back("status");
        if (statuses.size() > 1) {
            AgentStatus next = statuses.front();
            statuses.pop_front();
            return next;
        }
        return statuses.front();
    }
    std::optional<Registration> probe() override {
        calls.push_back("probe");
        return probed;
    }
    void registerAgent(const std::string& executable) override {
        calls.push_back("register " + executable);
        if (registerError) throw ServiceError(*registerError);
    }
    void unregisterAgent() override {
        calls.push_back("unregister");
        if (unregisterError) throw ServiceError(*unregisterError);
    }

    // The default of one enabled entry lets a test that cares only about the probe leave the
    // status alone.
    std::deque<AgentStatus> statuses{AgentStatus::enabled};
    // Empty means the manager cannot tell what is registered, which sends the agent to its stored
    // path instead.
    std::optional<Registration> probed;
    std::optional<std::string> registerError, unregisterError;
    std::vector<std::string> calls;
};

// One process's agent on fakes, with a folder holding this copy and another.
struct AgentRig {
    // Creates real files because the agent checks that executables exist and resolves links.
    // Nothing is created at the gone path, not even its folder, so it stands for a deleted copy.
    AgentRig() {
        std::filesystem::create_directories(temp / "other");
        TestKit::writeFile(own, "");
        TestKit::writeFile(other, "");
        std::filesystem::create_symlink(own, link);
    }

    // An empty executable means this rig's own copy. The returned Agent refers back to the rig
    // through pointers and captured this, so the rig must outlive it and must not be moved.
    Agent make(bool headless = false, std::string executable = "") {
        Agent::Deps deps;
        deps.manager = &manager;
        deps.executable = executable.empty() ? own : executable;
        deps.headless = headless;
        deps.clock = &clock;
        deps.readSetting = [this](const std::string& key) -> std::optional<std::string> {
            auto found = settings.find(key);
            if (found == settings.end()) return std::nullopt;
            return found->second;
        };
        deps.writeSetting = [this](const std::string& key, const std::string& value) { settings[key] = value; };
        deps.log = [this](const std::string& line) { logs.push_back(line); };
        // Reads location at the time of the call, so a test may set it before or after making the
        // Agent.
        deps.unstableLocation = [this] { return location; };
        deps.askApproval = [this] { ++approvals; };
        return Agent(deps);
    }
    // Writes the stamp in the form the agent stores: seconds since the epoch as decimal text. A
    // count of 25 gives a time 90000 seconds before the fake clock's now.
    void repairedHoursAgo(int count) {
        auto at = clock.now() - hours(count);
        settings["keepalive.repairedAt"] = std::to_string(std::chrono::duration<double>(at.time_since_epoch()).count());
    }

    // Must stay the first member: the path strings below are initialised from it in declaration
    // order, and it is destroyed after them.
    TestKit::TempDir temp;
    std::string own = (temp / "ostralyn").string();
    std::string other = (temp / "other" / "ostralyn").string();
    std::string link = (temp / "link").string();
    std::string gone = (temp / "gone" / "ostralyn").string();
    FakeManager manager;
    Fakes::FakeClock clock{TestKit::utc("2026-12-16T10:00:00")};
    std::map<std::string, std::string> settings;
    std::vector<std::string> logs;
    std::optional<std::string> location;
    int approvals = 0;
};

// Runs one fresh rig and one ensureRegistered call for each row, so no row sees settings or calls
// left by another.
TEST(KeepAliveAgent, DecisionTable) {
    // Paths are written as short names since the real ones lie in a temporary folder that differs
    // per rig. They are turned into real paths on the way in and back into names before comparing.
    struct Case {
        const char* row;
        AgentStatus status;
        // When a probe is given, its executable must be set too, because the loop dereferences it
        // without a check.
        std::optional<Registration> probe;  // paths: "own", "other", "link", "gone"
        // Decides the outcome where an enabled agent's probe is empty: a link to this copy is
        // accepted in row 10, while another copy's path leads to a repair in row 11.
        std::optional<std::string> stored;
        // The rows use 3 and 25 hours to fall on either side of the repair limit. With exit code
        // 78, a repair 25 hours ago allows a new one, and one 3 hours ago holds it back.
        std::optional<int> repairedHoursAgo;
        bool unstable;
        // Makes the agent run as the gone path. Row 7 probes that same path, so the copies match
        // and the missing file is the sole reason for the repair.
        bool ownMissing;
        std::vector<std::string> logs;
        std::vector<std::string> actions;  // register and unregister calls
        // The path setting after the run. An empty value means the key must not exist, as when
        // registration was skipped in rows 1, 3 and 4.
        std::optional<std::string> registeredAfter;
    };
    const std::string reRegistered = "keep-alive agent re-registered: ";
    const Case cases[] = {
        {"1 unstable location", AgentStatus::notRegistered, std::nullopt, std::nullopt, std::nullopt, true, false,
         {"keep-alive agent not registered: running from a read-only disk image (/media/x); waits until Ostralyn "
          "runs from a writable folder"},
         {}, std::nullopt},
        {"2 not registered", AgentStatus::notRegistered, std::nullopt, std::nullopt, std::nullopt, false, false, {},
         {"register own"}, "own"},
        {"3 requires approval", AgentStatus::requiresApproval, std::nullopt, std::nullopt, std::nullopt, false, false,
         {}, {}, std::nullopt},
        {"4 not found", AgentStatus::notFound, std::nullopt, std::nullopt, std::nullopt, false, false,
         {"keep-alive agent not registered: the hourly timer cannot be registered on this system, no systemd user "
          "service manager answers"},
         {}, std::nullopt},
        {"5 other", AgentStatus::other, std::nullopt, "other", std::nullopt, false, false, {}, {}, "other"},
        {"6 another copy", AgentStatus::enabled, Registration{"other", 0}, "own", std::nullopt, false, false,
         {reRegistered + "agent pointed at other, this copy is own"}, {"unregister", "register own"}, "own"},
        {"7 own executable missing", AgentStatus::enabled, Registration{"gone", 0}, std::nullopt, std::nullopt, false,
         true, {reRegistered + "agent executable gone is missing"}, {"unregister", "register gone"}, "gone"},
        {"8 EX_CONFIG, repair 25 h ago", AgentStatus::enabled, Registration{"own", 78}, "own", 25, false, false,
         {reRegistered + "agent's last run failed with EX_CONFIG (78)"}, {"unregister", "register own"}, "own"},
        {"9 EX_CONFIG, repair 3 h ago", AgentStatus::enabled, Registration{"own", 78}, "own", 3, false, false, {}, {},
         "own"},
        {"9 fine, path stored on first sight", AgentStatus::enabled, Registration{"link", std::nullopt}, std::nullopt,
         std::nullopt, false, false, {}, {}, "own"},
        {"10 stored path through a link", AgentStatus::enabled, std::nullopt, "link", std::nullopt, false, false, {},
         {}, "link"},
        {"11 stored path of another copy", AgentStatus::enabled, std::nullopt, "other", std::nullopt, false, false,
         {reRegistered + "agent was registered from other"}, {"unregister", "register own"}, "own"},
        {"12 nothing stored, recent repair", AgentStatus::enabled, std::nullopt, std::nullopt, 3, false, false, {}, {},
         std::nullopt},
        {"13 nothing stored, no recent repair", AgentStatus::enabled, std::nullopt, std::nullopt, 25, false, false,
         {reRegistered + "registered before Ostralyn stored its path"}, {"unregister", "register own"}, "own"},
        {"13 nothing stored, never repaired", AgentStatus::enabled, std::nullopt, std::nullopt, std::nullopt, false,
         false, {reRegistered + "registered before Ostralyn stored its path"}, {"unregister", "register own"}, "own"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        AgentRig rig;
        std::map<std::string, std::string> names{
            {"own", rig.own}, {"other", rig.other}, {"link", rig.link}, {"gone", rig.gone}};
        auto path = [&](const std::string& name) { return names.at(name); };
        // Swaps real paths for their short names. Each search starts again from the beginning of
        // the text and still ends, as no short name contains a full path.
        auto named = [&](std::string text) {
            // Longest first, so "own" inside a temporary path is never replaced.
            for (const char* name : {"other", "link", "gone", "own"})
                for (auto at = text.find(names[name]); at != std::string::npos; at = text.find(names[name]))
                    text.replace(at, names[name].size(), name);
            return text;
        };
        // A single entry makes the status stay the same however often the agent asks, even after
        // it has registered.
        rig.manager.statuses = {c.status};
        if (c.probe) rig.manager.probed = Registration{path(*c.probe->executable), c.probe->lastExitCode};
        if (c.stored) rig.settings["keepalive.registeredPath"] = path(*c.stored);
        if (c.repairedHoursAgo) rig.repairedHoursAgo(*c.repairedHoursAgo);
        if (c.unstable) rig.location = "a read-only disk image (/media/x)";
        Agent agent = rig.make(false, c.ownMissing ? rig.gone : "");
        agent.ensureRegistered();

        std::vector<std::string> logs, actions;
        for (const auto& line : rig.logs) logs.push_back(named(line));
        // Status and probe calls are left out so that the rows list just the calls that change
        // something. The probe count is checked separately below.
        for (const auto& call : rig.manager.calls)
            if (call != "status" && call != "probe") actions.push_back(named(call));
        EXPECT_EQ(logs, c.logs);
        EXPECT_EQ(actions, c.actions);
        auto registered = rig.settings.find("keepalive.registeredPath");
        EXPECT_EQ(registered == rig.settings.end() ? std::nullopt : std::optional(named(registered->second)),
                  c.registeredAfter);
        // Only a started repair stamps the time.
        bool repaired = !c.actions.empty() && c.actions.front() == "unregister";
        // A repair is recognised by its unregister call coming first. Row 2 starts with register,
        // so it counts as a first registration and its stamp is not looked at.
        if (repaired) {
            EXPECT_DOUBLE_EQ(std::stod(rig.settings["keepalive.repairedAt"]),
                             std::chrono::duration<double>(rig.clock.now().time_since_epoch()).count());
        }
        EXPECT_EQ(rig.approvals, c.status == AgentStatus::requiresApproval ? 1 : 0);
        // The job manager is asked only about an enabled agent.
        EXPECT_EQ(std::count(rig.manager.calls.begin(), rig.manager.calls.end(), "probe"),
                  c.status == AgentStatus::enabled ? 1 : 0);
    }
}

// Three agents share one rig: a headless one, a windowed one and a second windowed one standing
// for the next process.
TEST(KeepAliveAgent, RepairsOncePerRunAndNeverHeadless) {
    AgentRig rig;
    // The status stays enabled and the probe keeps naming the other copy even after a
    // registration, so every ensureRegistered call finds the same reason for a repair.
    rig.manager.probed = Registration{rig.other, 0};

    Agent headless = rig.make(true);
    headless.ensureRegistered();
    EXPECT_EQ(rig.logs, std::vector<std::string>{"keep-alive agent needs a repair (agent pointed at " + rig.other +
                                                 ", this copy is " + rig.own + "); left to the next windowed launch"});
    // The headless run leaves no stamp, so a repair it merely reported is not mistaken for one
    // that was carried out.
    EXPECT_EQ(rig.settings.count("keepalive.repairedAt"), 0u);

    rig.logs.clear();
    rig.manager.unregisterError = "Unit not loaded.";
    Agent windowed = rig.make();
    windowed.ensureRegistered();
    windowed.ensureRegistered();  // the job manager still names the other copy
    EXPECT_EQ(rig.logs, (std::vector<std::string>{
                            "keep-alive agent re-registered: agent pointed at " + rig.other + ", this copy is " + rig.own,
                            "keep-alive agent unregister failed: Unit not loaded."}));
    // One registration after two calls shows two rules: a failed unregister does not stop the
    // registration that follows, and the same Agent does not start a second repair.
    EXPECT_EQ(std::count(rig.manager.calls.begin(), rig.manager.calls.end(), "register " + rig.own), 1);
    // A new process may repair again.
    Agent nextRun = rig.make();
    // This repair goes ahead although the previous one was stamped moments ago. The time limit
    // seen with exit code 78 therefore does not hold back a repair for a wrong path.
    nextRun.ensureRegistered();
    EXPECT_EQ(std::count(rig.manager.calls.begin(), rig.manager.calls.end(), "register " + rig.own), 2);
}

TEST(KeepAliveAgent, AFailedRegistrationIsLoggedAndApprovalIsAskedOnceOutsideHeadlessRuns) {
    AgentRig rig;
    // The first entry answers the check before registration, the second the check after it, when
    // the system wants the user's approval.
    rig.manager.statuses = {AgentStatus::notRegistered, AgentStatus::requiresApproval};
    rig.manager.registerError = "Failed to connect to bus: No medium found";
    rig.make(true).ensureRegistered();
    EXPECT_EQ(rig.logs, std::vector<std::string>{"keep-alive agent register failed: Failed to connect to bus: No "
                                                 "medium found"});
    // The path is stored after a successful registration only. Storing it on failure would make a
    // later run believe this copy had been registered.
    EXPECT_EQ(rig.settings.count("keepalive.registeredPath"), 0u);
    EXPECT_EQ(rig.approvals, 0);

    rig.manager.registerError.reset();
    for (int run = 0; run < 2; ++run) {
        // Refilled for each run because status() uses up the first entry. Without this the second
        // run would start at requiresApproval and skip registering.
        rig.manager.statuses = {AgentStatus::notRegistered, AgentStatus::requiresApproval};
        rig.make().ensureRegistered();
    }
    // Both runs reach requiresApproval, yet the user is asked once. Each run has a new Agent, so
    // it is the stored approvalAsked setting that remembers.
    EXPECT_EQ(rig.approvals, 1);
    EXPECT_EQ(rig.settings["keepalive.approvalAsked"], "true");
    EXPECT_EQ(rig.settings["keepalive.registeredPath"], rig.own);
}

// Checks how the output of systemctl show becomes a Registration, with each field left empty when
// its value is absent or unreadable.
TEST(KeepAliveAgent, ParsesTheJobManagersAnswer) {
    struct Case {
        std::string text;
        Registration expected;
    };
    // A path runs up to the " ;" or " }" after it, so blanks inside it survive. A number may be
    // followed by a colon and text, as in "78: EX_CONFIG", but "7-8" is rejected whole instead of
    // being read as 7, and 99999999999 is dropped because it does not fit an int. When a key is
    // repeated the last line wins: 78 then 0 gives 0, and /a then /b gives /b. Lines with similar
    // keys, such as Executable, are ignored.
    const Case cases[] = {
        {"ExecStart={ path=/opt/Ostra lyn/ostralyn ; argv[]=/opt/Ostra lyn/ostralyn --keep-alive ; ignore_errors=no ; "
         "start_time=[n/a] ; stop_time=[n/a] ; pid=0 ; code=(null) ; status=0/0 }\nExecMainStatus=78\n",
         {"/opt/Ostra lyn/ostralyn", 78}},
        {"\n  ExecMainStatus=78: EX_CONFIG\t\n\nExecStart=\n", {std::nullopt, 78}},
        {"ExecMainStatus=(n/a)\n", {}},
        {"ExecMainStatus=\n", {}},
        {"ExecMainStatus=7-8\n", {}},
        {"ExecMainStatus=-1\n", {std::nullopt, -1}},
        {"ExecMainStatus=99999999999\n", {}},
        {"ExecMainStatus=78\nExecMainStatus=0\nExecStart={ path=/a ; }\nExecStart={ path=/b }\n", {"/b", 0}},
        {"Executable=/x\nlast exit code = 78\n", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parse(c.text), c.expected);
    }
}

// The text holds one block per unit, split by a blank line, with the service first and the timer
// second, in the order status() names them to systemctl.
TEST(KeepAliveAgent, StatusFromUnitStates) {
    struct Case {
        std::string text;
        AgentStatus expected;
    };
    // The agent counts as enabled when the service is loaded and the timer is enabled; a static
    // service is fine. A missing service gives notRegistered even if the timer is enabled. A
    // disabled or masked timer gives other, and so does a text with a single block, since the
    // timer's state is then unknown.
    const Case cases[] = {
        {"LoadState=loaded\nUnitFileState=static\n\nLoadState=loaded\nUnitFileState=enabled\n", AgentStatus::enabled},
        {"LoadState=not-found\nUnitFileState=\n\nLoadState=not-found\nUnitFileState=\n", AgentStatus::notRegistered},
        {"LoadState=not-found\nUnitFileState=\n\nLoadState=loaded\nUnitFileState=enabled\n",
         AgentStatus::notRegistered},
        {"LoadState=loaded\nUnitFileState=static\n\nLoadState=loaded\nUnitFileState=disabled\n", AgentStatus::other},
        {"LoadState=loaded\nUnitFileState=static\n\nLoadState=masked\nUnitFileState=masked\n", AgentStatus::other},
        {"LoadState=loaded\nUnitFileState=enabled\n", AgentStatus::other},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(statusFrom(c.text), c.expected);
    }
}

TEST(KeepAliveAgent, LocationCheckNamesReadOnlyFoldersOnly) {
    TestKit::TempDir temp;
    std::filesystem::create_directories(temp / "real" / "bin");
    std::filesystem::create_directory_symlink(temp / "real", temp / "alias");
    // Goes through a directory link and a needless ".." step, so the expected message proves the
    // folder is resolved first: alias/bin/../bin is reported as real/bin.
    std::string through = (temp / "alias" / "bin" / ".." / "bin").string();
    EXPECT_EQ(unstableLocation(through, true), "a read-only disk image (" + (temp / "real" / "bin").string() + ")");
    EXPECT_EQ(unstableLocation(through, false), std::nullopt);
    EXPECT_EQ(unstableLocation(through), std::nullopt);  // a temporary folder is writable
}

TEST(KeepAliveAgent, AlertsOncePerOutage) {
    TestKit::TempDir data;
    auto marker = data / "ads-session.alerted";
    int opened = 0;
    // Nothing but the marker file carries over between calls, so the rule also holds when each
    // check runs in a new process.
    auto check = [&](bool signedIn) { alertOncePerOutage(signedIn, marker, [&] { ++opened; }); };
    struct Step {
        bool signedIn;
        // Running total of windows opened, not the number for this step.
        int opened;
        bool marker;
    };
    // The first signed-out check opens a window and leaves the marker, and the next one finds the
    // marker and stays quiet. Signing in removes the marker, which lets the following outage open
    // window number two.
    const Step steps[] = {{true, 0, false}, {false, 1, true}, {false, 1, true},
                          {true, 1, false}, {false, 2, true}, {false, 2, true}};
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        check(steps[i].signedIn);
        EXPECT_EQ(opened, steps[i].opened);
        EXPECT_EQ(std::filesystem::exists(marker), steps[i].marker);
    }
    // With no data folder the marker cannot be made; the window still opens.
    alertOncePerOutage(false, data / "missing" / "ads-session.alerted", [&] { ++opened; });
    EXPECT_EQ(opened, 3);
}

TEST(KeepAliveAgent, SystemctlManagerDrivesUserUnitsWithArgumentLists) {
    TestKit::TempDir temp;
    // A stand-in systemctl that records its arguments and answers from files.
    auto program = temp / "systemctl";
    // After --user, $2 is the verb and $4 is the property list for show, which picks the answer
    // file. For enable, $4 is the timer's name, so the pattern matches any. The script changes
    // into the temporary folder so that the bare file names resolve there. Enabling fails while a
    // file named refuse exists, with two lines on stderr to show which one is reported.
    TestKit::writeFile(program, "#!/bin/sh\n"
                                "printf '%s\\n' \"$*\" >> '" + (temp / "calls").string() + "'\n"
                                "cd '" + temp.path().string() + "'\n"
                                "case \"$2 $4\" in\n"
                                "  'show LoadState,UnitFileState') cat status.out ;;\n"
                                "  'show ExecStart,ExecMainStatus') cat probe.out ;;\n"
                                "  'enable '*) [ -f refuse ] && { echo first >&2; echo 'Access denied' >&2; exit 1; } ;;\n"
                                "esac\n"
                                "exit 0\n");
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    // Left uncreated on purpose: registerAgent has to make the missing folders itself.
    auto units = temp / "config" / "systemd" / "user";
    SystemctlManager manager(program.string(), units);
    // Returns the calls logged since the last look and deletes the log. A bare calls() further
    // down throws away entries that the next check should not see.
    auto calls = [&] {
        std::string text = TestKit::readFile(temp / "calls");
        std::filesystem::remove(temp / "calls");
        return text;
    };

    // The timer's block lacks its UnitFileState line, and the status must still come out as
    // notRegistered.
    TestKit::writeFile(temp / "status.out", "LoadState=not-found\nUnitFileState=\n\nLoadState=not-found\n");
    EXPECT_EQ(manager.status(), AgentStatus::notRegistered);
    EXPECT_EQ(calls(), "--user show -p LoadState,UnitFileState com.quenfold.ostralyn.keepalive.service "
                       "com.quenfold.ostralyn.keepalive.timer\n");

    const std::string executable = "/opt/My Apps/ostralyn";
    manager.registerAgent(executable);
    // The reload has to come before enable, since systemd would otherwise not know the unit files
    // just written.
    EXPECT_EQ(calls(), "--user daemon-reload\n--user enable --now com.quenfold.ostralyn.keepalive.timer\n");
    EXPECT_EQ(TestKit::readFile(units / kServiceUnit), serviceUnit(executable));
    EXPECT_NE(serviceUnit(executable).find("ExecStart=\"/opt/My Apps/ostralyn\" --keep-alive\n"), std::string::npos);
    EXPECT_EQ(TestKit::readFile(units / kTimerUnit), timerUnit());

    TestKit::writeFile(temp / "probe.out", "ExecStart={ path=/opt/My Apps/ostralyn ; argv[]=/opt/My Apps/ostralyn "
                                           "--keep-alive ; status=0/0 }\nExecMainStatus=78\n");
    EXPECT_EQ(manager.probe(), (Registration{executable, 78}));
    TestKit::writeFile(temp / "probe.out", "ExecStart=\nExecMainStatus=0\n");
    // Without a path in ExecStart there is no registration to report, even though the exit status
    // of 0 is readable.
    EXPECT_EQ(manager.probe(), std::nullopt);
    calls();

    TestKit::writeFile(temp / "refuse", "");
    try {
        manager.registerAgent(executable);
        ADD_FAILURE() << "no error";
    } catch (const ServiceError& error) {
        // The error carries the last line of stderr, not the "first" printed before it.
        EXPECT_STREQ(error.what(), "Access denied");
    }
    calls();
    manager.unregisterAgent();
    // The timer is disabled before the reload, and the reload lets systemd forget the removed
    // files. The refuse file is still there but affects enable alone.
    EXPECT_EQ(calls(), "--user disable --now com.quenfold.ostralyn.keepalive.timer\n--user daemon-reload\n");
    EXPECT_FALSE(std::filesystem::exists(units / kServiceUnit));
    EXPECT_FALSE(std::filesystem::exists(units / kTimerUnit));

    // No user manager to reach: nothing on this system can run the agent.
    SystemctlManager missing((temp / "absent").string(), units);
    EXPECT_EQ(missing.status(), AgentStatus::notFound);
    // Read after status(), whose failed attempt supplies the reason.
    EXPECT_EQ(missing.problem(), "systemctl could not be started");
    // systemctl runs, but no user service manager answers it: its own words say why.
    auto busless = temp / "busless";
    TestKit::writeFile(busless, "#!/bin/sh\necho 'Failed to connect to bus: No medium found' >&2\nexit 1\n");
    std::filesystem::permissions(busless, std::filesystem::perms::owner_all);
    SystemctlManager unreachable(busless.string(), units);
    EXPECT_EQ(unreachable.status(), AgentStatus::notFound);
    EXPECT_EQ(unreachable.problem(), "Failed to connect to bus: No medium found");
    // A probe that cannot run gives an empty result, which the agent can work around, while a
    // failed registration throws so that the caller can log it.
    EXPECT_EQ(missing.probe(), std::nullopt);
    EXPECT_THROW(missing.registerAgent(executable), ServiceError);
}

std::string run(const std::string& command) { return TestKit::shellOutput(command + " 2>&1"); }

TEST(KeepAliveAgent, GeneratedUnitsPassSystemdVerification) {
    if (run("command -v systemd-analyze").empty()) GTEST_SKIP() << "systemd-analyze is not installed";
    TestKit::TempDir temp;
    // Each name tries a different hazard in a unit file: a blank splits arguments, % starts a
    // specifier, $ starts a variable, and the last adds a non-ASCII letter and a semicolon.
    for (std::string folder : {"plain", "with space", "per%cent $HOME", "ümlaut;semi"}) {
        SCOPED_TRACE(folder);
        auto bin = temp / folder;
        std::filesystem::create_directories(bin);
        // A harmless real program, because the check needs an executable file at the path in
        // ExecStart.
        std::filesystem::copy_file("/bin/true", bin / "ostralyn");
        // Hashing the folder name gives a plain directory of digits for the units, so the odd
        // characters are tested inside the unit file and not in the path handed to the shell.
        auto units = temp / ("units-" + std::to_string(std::hash<std::string>{}(folder)));
        std::filesystem::create_directories(units);
        TestKit::writeFile(units / kServiceUnit, serviceUnit((bin / "ostralyn").string()));
        TestKit::writeFile(units / kTimerUnit, timerUnit());
        // verify also checks that ExecStart names an existing executable, so the quoting is proved.
        std::string out = run("cd '" + units.string() + "' && systemd-analyze verify ./" + kServiceUnit + " ./" +
                              kTimerUnit + "; echo status=$?");
        // The echoed value is the exit status of the verification, or of cd if that failed, as &&
        // then skips the rest.
        EXPECT_NE(out.find("status=0"), std::string::npos) << out;
        EXPECT_EQ(out.find("ostralyn.keepalive"), std::string::npos) << out;
    }
    // The path is put in double quotes, % is doubled so that systemd does not expand %h, and each
    // byte beyond ASCII is written as a hex escape: ü is the two UTF-8 bytes c3 and bc.
    EXPECT_EQ(execPath("/opt/a b/%h/ü"), "\"/opt/a b/%%h/\\xc3\\xbc\"");
    // Relative paths, either kind of quote, backslashes and control characters are refused instead
    // of escaped. execPath reports this with an empty result, which serviceUnit turns into a
    // ServiceError, so no unit text is produced for such a path.
    for (std::string refused : {"relative/ostralyn", "/opt/quo\"te", "/opt/apo'st", "/opt/back\\slash", "/opt/tab\t"}) {
        SCOPED_TRACE(refused);
        EXPECT_EQ(execPath(refused), std::nullopt);
        EXPECT_THROW(serviceUnit(refused), ServiceError);
    }
}

}  // namespace
