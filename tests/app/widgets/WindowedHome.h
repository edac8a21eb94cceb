#pragma once
// A private home for the real windowed program under a test's X server: its
// XDG folders in a temporary folder, and the environment that points the
// program at them and at a test database.

#include <filesystem>
#include <map>
#include <string>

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

}  // namespace WindowedHome
