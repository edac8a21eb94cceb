// The real program under a private X server: it opens its main window over a
// fixture database and home, restores the stored app and section, ends with
// Ctrl+Q, and writes nothing but what its start-up writes.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support/TestKit.h"
#include "support/XServer.h"
#include "app/widgets/WindowedHome.h"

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

// Waits (bounded) for the window named `title`, prints its size, takes a
// picture of the screen, then presses Ctrl+Q in it and prints the exit status.
const char* kDriver = R"SH(
"$1" & app=$!
window=$(visible_window "^$2\$" 40)
if [ -z "$window" ]; then echo "no window"; kill $app; wait $app; exit 0; fi
xwininfo -id "$window" | sed -n 's/^ *\(Width\|Height\): */\1 /p'
import -window root "$3" 2>/dev/null
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
wait $app
echo "exit $?"
)SH";

// The program's folders inside `fixture`, and the environment that points it
// at them, at `database` and at the X server.
std::map<std::string, std::string> environment(const TestKit::XServer& server, const TestKit::TempDir& fixture,
                                               const fs::path& database) {
    WindowedHome::make(fixture.path());
    std::map<std::string, std::string> env = server.environment();
    env.merge(WindowedHome::environment(fixture.path(), database));
    return env;
}

TEST(WindowedRun, OpensTheRestoredWindowAndQuitsWithCtrlQ) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    database.seed(
        "INSERT INTO added_apps VALUES ('1111111111','Gearline: Bike Tracker',NULL,'us','2026-01-01');"
        "INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'de','2026-01-02');");
    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = environment(server, fixture, database.path());
    const std::string asked = WindowedHome::askedLine();
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                           asked);
    const auto homeBefore = files(fixture.path());
    const auto databaseBefore = files(database.path().parent_path());

    const fs::path shot = fixture / "shots/window.png";
    auto run = TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(kDriver), "driver", TestKit::ostralynBin(), "Tidewatch", shot.string()},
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
              "[General]\nonboarding.done=true\nshell.app=2222222222\nshell.lastApp=2222222222\n"
              "shell.lastSection=Ratings\n" +
                  asked +
                  "shell.section=Ratings\nshell.windowFrame=0 0 1280 800\n"
                  "shell.windowPanes=\"0, 0, 240, 782\", \"241, 0, 1039, 782\"\n");
}

// As kDriver, under a window manager that frames the window (openbox): a
// frame of its own around the client area, as on a desktop.
const char* kManagedDriver = R"SH(
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
"$1" & app=$!
window=$(visible_window "^$2\$" 40)
if [ -z "$window" ]; then echo "no window"; kill $app; wait $app; kill $wm; wait $wm; exit 0; fi
xdotool windowfocus --sync "$window"
xdotool key --clearmodifiers ctrl+q
wait $app
echo "exit $?"
kill $wm; wait $wm 2>/dev/null
exit 0
)SH";

ino_t inode(const fs::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A start that changes nothing writes nothing: the window comes back where it
// was (not one title bar lower), so the second start leaves the very same
// preferences file. A second link holds the first one's file.
TEST(WindowedRun, ASecondStartUnderAWindowManagerLeavesThePreferencesAlone) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = environment(server, fixture, database.path());
    env["VT_NO_CATCHUP"] = "1";
    const fs::path conf = fixture / "config/Ostralyn/Ostralyn.conf";
    TestKit::writeFile(conf, "[General]\nonboarding.done=true\nshell.moveToApplicationsAskedPaths=" +
                                 (fs::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() +
                                 "\n");
    auto start = [&] {
        return TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(kManagedDriver), "driver", TestKit::ostralynBin(), "Ostralyn"},
                                   env, std::nullopt, TestKit::kChildBound);
    };
    auto first = start();
    ASSERT_EQ(first.out, "exit 0\n") << first.err;
    const std::string stored = TestKit::readFile(conf);
    ASSERT_NE(stored.find("shell.windowFrame="), std::string::npos) << stored;
    fs::create_hard_link(conf, fixture / "held.conf");

    auto second = start();
    ASSERT_EQ(second.out, "exit 0\n") << second.err;
    EXPECT_EQ(TestKit::readFile(conf), stored);
    EXPECT_EQ(inode(conf), inode(fixture / "held.conf"));
}

// Under a window manager that puts a title bar on the window, five
// launches in a row open the window where the last one left it: the frame
// read from the old key name comes back unchanged every time.
const char* kRelaunches = R"SH(
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --sm-disable --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
for run in 1 2 3 4 5; do
  "$1" & app=$!
  window=$(visible_window "^Tidewatch\$" 40)
  if [ -z "$window" ]; then echo "no window"; kill $app; wait $app; break; fi
  xdotool windowfocus --sync "$window"
  xdotool key --clearmodifiers ctrl+q
  wait $app
  grep '^shell.windowFrame=' "$2"
done
kill $wm; wait $wm 2>/dev/null
exit 0
)SH";

TEST(WindowedRun, TheWindowComesBackWhereItWasLeftUnderAWindowManager) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    database.seed("INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'de','2026-01-02');");
    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = environment(server, fixture, database.path());
    const fs::path conf = fixture / "config/Ostralyn/Ostralyn.conf";
    TestKit::writeFile(conf, "[General]\nNSWindow%20Frame%20main=120 97 1000 700\nonboarding.done=true\n"
                             "shell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                                 WindowedHome::askedLine());
    auto run = TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(kRelaunches), "driver", TestKit::ostralynBin(), conf.string()},
                                   env, std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.err;
    // The frame, then the borders the window manager drew, the same every time.
    std::vector<std::string> frames;
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        frames.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(frames.size(), 5u) << run.out << run.err;
    EXPECT_TRUE(frames[0].starts_with("shell.windowFrame=120 97 1000 700 ")) << frames[0];
    for (std::size_t launch = 1; launch < frames.size(); ++launch) EXPECT_EQ(frames[launch], frames[0]) << launch;
    EXPECT_EQ(TestKit::readFile(conf).find("NSWindow"), std::string::npos);
}

// Under a window manager: waits for the main window, opens the settings with
// Ctrl+, and prints whether it lies over the main window and whether both
// carry the program's icon (its 128-pixel size: the window manager gives a
// window without one a small icon of its own), closes it with Esc and prints
// whether it went. The main window's class is printed too: the desktop entry
// names it (StartupWMClass) to tie the window to the entry.
const char* kSettingsDriver = R"SH(
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
"$1" & app=$!
main=$(visible_window "^$2\$" 40)
if [ -z "$main" ]; then echo "no window"; kill $app $wm; wait $app; exit 0; fi
xprop -id "$main" _NET_WM_ICON | grep -q "Icon (128 x 128)" && echo "main icon"
echo "main class: $(xprop -id "$main" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = ".*", "\(.*\)"$/\1/p')"
xdotool windowfocus --sync "$main"
xdotool key --clearmodifiers ctrl+comma
settings=$(visible_window "^Settings\$" 20)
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
    TestKit::XServer server(1400, 900);
    const std::map<std::string, std::string> env = environment(server, fixture, database.path());
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\n" + WindowedHome::askedLine());
    auto run = TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(kSettingsDriver), "driver", TestKit::ostralynBin(), "Ostralyn"},
                                   env, std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.out, "main icon\nmain class: ostralyn\nsettings over main\nsettings icon\nsettings closed\n")
        << run.err;
}

// Starts a window manager and the program with --sign-in, then waits (bounded)
// until both windows show and prints the name of the window that has the focus.
const char* kSignInDriver = R"SH(
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
"$1" --sign-in & app=$!
active=""
for i in $(seq 1 600); do
  if xdotool search --onlyvisible --name '^Apple Ads sign-in$' >/dev/null 2>&1 &&
     xdotool search --onlyvisible --name '^Gearline' >/dev/null 2>&1; then
    active=$(xdotool getactivewindow getwindowname 2>/dev/null)
    [ "$active" = "Apple Ads sign-in" ] && break
  fi
  sleep 0.1
done
echo "active $active"
[ "$active" = "Apple Ads sign-in" ] || xdotool search --onlyvisible --name . getwindowname %@ >&2
kill $app $wm; wait $app; wait $wm
exit 0
)SH";

TEST(WindowedRun, TheSignInSwitchOpensItsWindowInFrontWithTheFocus) {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    database.seed("INSERT INTO added_apps VALUES ('1111111111','Gearline: Bike Tracker',NULL,'us','2026-01-01');");
    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = environment(server, fixture, database.path());
    // The console's hosts are loopback names nobody answers on.
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\n" + WindowedHome::askedLine() +
                           "\n[services]\nadsConsole=console.localhost:9\nadsSignIn=signin.localhost:9\n"
                           "adsParentDomain=localhost\n");
    env.insert({{"VT_NO_CATCHUP", "1"}, {"QTWEBENGINE_DISABLE_SANDBOX", "1"}});
    auto run = TestKit::runProgram({"/bin/sh", "-c", kSignInDriver, "driver", TestKit::ostralynBin()}, env,
                                   std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "active Apple Ads sign-in\n") << run.err;
}

}  // namespace
