// The real program under a private X server: it opens its main window over a
// fixture database and home, restores the stored app and section, ends with
// Ctrl+Q, and writes nothing but what its start-up writes.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "support/TestKit.h"
#include "support/XServer.h"

namespace {

namespace fs = std::filesystem;

// Every file under a folder with its size and change time.
std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> files(const fs::path& root) {
    std::map<std::string, std::pair<std::uintmax_t, fs::file_time_type>> out;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            out[fs::relative(entry.path(), root).string()] = {entry.file_size(), entry.last_write_time()};
    return out;
}

std::set<std::string> changed(const fs::path& root, const decltype(files({}))& before) {
    std::set<std::string> out;
    for (const auto& [name, stamp] : files(root)) {
        auto old = before.find(name);
        if (old == before.end() || old->second != stamp) out.insert(name);
    }
    return out;
}

// The program's surroundings under `server`: every folder it writes to under
// `fixture`, the database at `database`.
std::map<std::string, std::string> programEnvironment(const TestKit::XServer& server, const fs::path& fixture,
                                                      const fs::path& database) {
    std::map<std::string, std::string> env = server.environment();
    env.insert({{"HOME", (fixture / "home").string()},
                {"XDG_CONFIG_HOME", (fixture / "config").string()},
                {"XDG_DATA_HOME", (fixture / "data").string()},
                {"XDG_STATE_HOME", (fixture / "state").string()},
                {"XDG_CACHE_HOME", (fixture / "cache").string()},
                {"XDG_RUNTIME_DIR", (fixture / "run").string()},
                {"VT_DB", database.string()},
                // Only loopback: a store request of the rank catch-up is refused at once.
                {"VT_STORE_ENDPOINT", "http://127.0.0.1:9"},
                // The GL driver's own shader cache is no write of the program.
                {"MESA_SHADER_CACHE_DISABLE", "true"}});
    return env;
}

// Waits (bounded) for the window named `title`, prints its size, takes a
// picture of the screen, then presses Ctrl+Q in it and prints the exit status.
const char* kDriver = R"SH(
"$1" & app=$!
window=$(timeout 40 xdotool search --sync --onlyvisible --name "^$2\$" | head -n 1)
if [ -z "$window" ]; then echo "no window"; kill $app; wait $app; exit 0; fi
xwininfo -id "$window" | sed -n 's/^ *\(Width\|Height\): */\1 /p'
import -window root "$3" 2>/dev/null
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
wait $app
echo "exit $?"
)SH";

TEST(WindowedRun, OpensTheRestoredWindowAndQuitsWithCtrlQ) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    database.seed(
        "INSERT INTO added_apps VALUES ('1111111111','Gearline: Bike Tracker',NULL,'us','2026-01-01');"
        "INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'de','2026-01-02');");
    for (const char* folder : {"home", "config/Ostralyn", "data", "state", "cache", "run", "shots"})
        fs::create_directories(fixture / folder);
    fs::permissions(fixture / "run", fs::perms::owner_all, fs::perm_options::replace);
    // A build folder under the temporary folder is a place the program asks
    // to be moved out of, in a modal that would take the Ctrl+Q; this one was
    // asked about already.
    const std::string asked =
        "shell.moveToApplicationsAskedPaths=" +
        (fs::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() + "\n";
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                           asked);
    const auto homeBefore = files(fixture.path());
    const auto databaseBefore = files(database.path().parent_path());

    TestKit::XServer server(1400, 900);
    const std::map<std::string, std::string> env = programEnvironment(server, fixture.path(), database.path());
    const fs::path shot = fixture / "shots/window.png";
    auto run = TestKit::runProgram({"/bin/sh", "-c", kDriver, "driver", TestKit::ostralynBin(), "Tidewatch", shot.string()},
                                   env, std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "Width 1280\nHeight 800\nexit 0\n") << run.err;
    EXPECT_TRUE(fs::exists(shot));

    // What the start-up writes: the restored choices and, at quit, the
    // window's frame and splitter panes in the preferences, and
    // the catch-up's lock and log beside the database, which it opens.
    EXPECT_EQ(changed(fixture.path(), homeBefore),
              (std::set<std::string>{"config/Ostralyn/Ostralyn.conf", "shots/window.png"}));
    for (const std::string& name : changed(database.path().parent_path(), databaseBefore)) {
        SCOPED_TRACE(name);
        EXPECT_TRUE((std::set<std::string>{"keywords.sqlite", "keywords.sqlite-wal", "keywords.sqlite-shm",
                                           "rank-catchup.lock", "rank-catchup.log"})
                        .count(name));
    }
    EXPECT_EQ(TestKit::readFile(fixture / "config/Ostralyn/Ostralyn.conf"),
              "[General]\nNSSplitView%20Subview%20Frames%20main%2C%20root=\"0, 0, 240, 782\", \"241, 0, 1039, 782\"\n"
              "NSWindow%20Frame%20main=0 0 1280 800\nonboarding.done=true\nshell.app=2222222222\n"
              "shell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                  asked + "shell.section=Ratings\n");
}

// Under a window manager: waits for the main window, opens the settings with
// Ctrl+, and prints whether it lies over the main window and whether both
// carry the program's icon (its 128-pixel size: the window manager gives a
// window without one a small icon of its own), closes it with Esc and prints
// whether it went.
const char* kSettingsDriver = R"SH(
openbox >/dev/null 2>&1 & wm=$!
"$1" & app=$!
main=$(timeout 40 xdotool search --sync --onlyvisible --name "^$2\$" | head -n 1)
if [ -z "$main" ]; then echo "no window"; kill $app $wm; wait $app; exit 0; fi
xprop -id "$main" _NET_WM_ICON | grep -q "Icon (128 x 128)" && echo "main icon"
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+comma
settings=$(timeout 20 xdotool search --sync --onlyvisible --name "^Settings\$" | head -n 1)
if [ -n "$settings" ]; then
  eval "$(xdotool getwindowgeometry --shell "$main")"; mx=$X; my=$Y; mw=$WIDTH; mh=$HEIGHT
  eval "$(xdotool getwindowgeometry --shell "$settings")"
  [ "$X" -ge "$mx" ] && [ $((X + WIDTH)) -le $((mx + mw)) ] && [ "$Y" -ge "$my" ] && [ $((Y + HEIGHT)) -le $((my + mh)) ] && echo "settings over main"
  xprop -id "$settings" _NET_WM_ICON | grep -q "Icon (128 x 128)" && echo "settings icon"
  xdotool windowfocus --sync "$settings"
  xdotool key --clearmodifiers Escape
  for i in $(seq 100); do
    xdotool search --onlyvisible --name "^Settings\$" >/dev/null || { echo "settings closed"; break; }
    sleep 0.1
  done
fi
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+q
wait $app
kill $wm
exit 0
)SH";

TEST(WindowedRun, SettingsOpenOverTheMainWindowAndCloseWithEsc) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    for (const char* folder : {"home", "config/Ostralyn", "data", "state", "cache", "run"})
        fs::create_directories(fixture / folder);
    fs::permissions(fixture / "run", fs::perms::owner_all, fs::perm_options::replace);
    const std::string asked =
        "shell.moveToApplicationsAskedPaths=" +
        (fs::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() + "\n";
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf", "[General]\nonboarding.done=true\n" + asked);
    TestKit::XServer server(1400, 900);
    const std::map<std::string, std::string> env = programEnvironment(server, fixture.path(), database.path());
    auto run = TestKit::runProgram({"/bin/sh", "-c", kSettingsDriver, "driver", TestKit::ostralynBin(), "Ostralyn"},
                                   env, std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "main icon\nsettings over main\nsettings icon\nsettings closed\n") << run.err;
}

}  // namespace
