#pragma once
// A private home for the real windowed program under a test's X server: its
// XDG folders in a temporary folder, and the environment that points the
// program at them and at a test database.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/ServerProcess.h"
#include "support/TestKit.h"

namespace WindowedHome {

// Makes home, config/Ostralyn, data, state, cache, run (0700) and shots under `root`.
inline void make(const std::filesystem::path& root) {
    for (const char* folder : {"home", "config/Ostralyn", "data", "state", "cache", "run", "shots"})
        std::filesystem::create_directories(root / folder);
    std::filesystem::permissions(root / "run", std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
}

// A build folder under the temporary folder is a place the program asks to
// be moved out of, in a modal that would take the keys; this preference line
// says it was asked about already.
inline std::string askedLine() {
    return "shell.moveToApplicationsAskedPaths=" +
           (std::filesystem::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() + "\n";
}

// A driver script with `visible_window PATTERN [SECONDS]` in front: the first
// visible window whose name matches, waited for up to SECONDS (40). xdotool's
// own --sync search ends with an X error when a window it looks at goes away
// meanwhile, as the program's windows do while it starts; this looks again.
inline std::string withWindowSearch(const char* script) {
    return std::string(R"SH(visible_window() {
  tries=$(( ${2:-40} * 10 ))
  while [ "$tries" -gt 0 ]; do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then echo "$found"; return 0; fi
    tries=$((tries - 1))
    sleep 0.1
  done
  return 1
}
)SH") + script;
}

inline std::map<std::string, std::string> environment(const std::filesystem::path& root,
                                                      const std::filesystem::path& database) {
    return {{"HOME", (root / "home").string()},
            {"XDG_CONFIG_HOME", (root / "config").string()},
            {"XDG_DATA_HOME", (root / "data").string()},
            {"XDG_STATE_HOME", (root / "state").string()},
            {"XDG_CACHE_HOME", (root / "cache").string()},
            {"XDG_RUNTIME_DIR", (root / "run").string()},
            {"VT_DB", database.string()},
            // No session bus unless the test brings its own.
            {"DBUS_SESSION_BUS_ADDRESS", ""},
            // Only loopback: a store request of the rank catch-up is refused at once.
            {"VT_STORE_ENDPOINT", "http://127.0.0.1:9"},
            // The GL driver's own shader cache is no write of the program.
            {"MESA_SHADER_CACHE_DISABLE", "true"}};
}

// Why a test of the real window cannot run here: the first of `tools` that
// is not installed, in the finder's words; nothing when all are.
inline std::optional<std::string> missingTool(std::initializer_list<const char*> tools) {
    for (const char* tool : tools) {
        try {
            TestKit::onPath(tool);
        } catch (const std::exception& missing) {
            return missing.what();
        }
    }
    return std::nullopt;
}

// A starter script that runs until it is told to stop and, once the window
// shows, writes "<window> <program's pid>" to descriptor {fd} (an item of
// `arguments`).
struct Started {
    pid_t starter = -1;
    std::string window, pid;
};
inline Started start(const std::map<std::string, std::string>& env, const std::string& script,
                     const std::vector<std::string>& arguments, const std::filesystem::path& log) {
    // The starter gets exactly this environment; an empty value unsets.
    std::vector<std::string> argv{TestKit::onPath("env")};
    for (const auto& [key, value] : env) {
        if (value.empty()) argv.insert(argv.end(), {"-u", key});
        else argv.push_back(key + "=" + value);
    }
    argv.insert(argv.end(), {"/bin/sh", "-c", withWindowSearch(script.c_str()), "starter"});
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    TestKit::StartedServer started = TestKit::startServer(argv, log, std::chrono::seconds(60));
    const std::size_t space = started.line.find(' ');
    return {started.pid, started.line.substr(0, space), started.line.substr(space + 1)};
}

// The window ids that `xdotool search` listed, one a line, other than `main`.
inline std::vector<std::string> otherWindows(const std::string& listed, const std::string& main) {
    std::vector<std::string> out;
    for (std::size_t start = 0, end; (end = listed.find('\n', start)) != std::string::npos; start = end + 1)
        if (std::string id = listed.substr(start, end - start); id != main) out.push_back(id);
    return out;
}

// Shell helpers for the drivers: a window manager, waiting (bounded) for a
// window, and whether a window is the active and the topmost one.
inline constexpr const char* kHelpers = R"SH(
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --sm-disable --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
window_named() { visible_window "^$1\$" 60; }
count_named() { xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | wc -l; }
in_front() {
  top=$(xprop -root _NET_CLIENT_LIST_STACKING | sed 's/.*, //; s/.*# //')
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && [ $((top)) = "$1" ]
}
comes_front() {
  for i in $(seq 200); do in_front "$1" && { echo yes; return; }; sleep 0.1; done
  echo no
}
finish() { kill $other 2>/dev/null; kill $wm; wait $wm 2>/dev/null; }
)SH";

// The accessibility bus, as a desktop with a screen reader has it, so that
// what the window shows can be read ($2 prints a program's tree). The
// launcher starts the bus and, once a program registers, the registry.
inline constexpr const char* kAccessibility = R"SH(
a11y_bus() { gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus --method org.a11y.Bus.GetAddress 2>/dev/null | sed -n "s/^('\(.*\)',)$/\1/p"; }
for launcher in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do [ -x $launcher ] && break; done
$launcher >/dev/null 2>&1 & a11y=$!
for i in $(seq 300); do [ -n "$(a11y_bus)" ] && break; sleep 0.1; done
# The section tab that the program with that id shows as chosen.
shown_section() { "$2" "$1" 2>/dev/null | sed -n 's|.*/ filler "Sections" / check box "\([^"]*\)" \[checked .*showing.*|\1|p'; }
section_becomes() {
  end=$(($(date +%s) + 20))
  while [ $(date +%s) -lt $end ]; do [ "$(shown_section $1 "$tree")" = "$2" ] && break; sleep 0.1; done
  shown_section $1 "$tree"
}
end_a11y() {
  registry=$(DBUS_SESSION_BUS_ADDRESS=$(a11y_bus) gdbus call --session --dest org.freedesktop.DBus \
    --object-path /org/freedesktop/DBus --method org.freedesktop.DBus.GetConnectionUnixProcessID org.a11y.atspi.Registry \
    2>/dev/null | sed -n 's/.*uint32 \([0-9]*\).*/\1/p')
  [ -n "$registry" ] && kill $registry
  kill $a11y; wait $a11y 2>/dev/null
}
)SH";

}  // namespace WindowedHome
