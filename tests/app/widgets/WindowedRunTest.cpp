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

// Makes the fixture's home and folders; gives the preference line that says
// the move prompt was asked already. A build folder under the temporary
// folder is a place the program asks to be moved out of, in a modal that
// would take the keys the tests press.
std::string homeFolders(const fs::path& fixture) {
    for (const char* folder : {"home", "config/Ostralyn", "data", "state", "cache", "run", "shots"})
        fs::create_directories(fixture / folder);
    fs::permissions(fixture / "run", fs::perms::owner_all, fs::perm_options::replace);
    return "shell.moveToApplicationsAskedPaths=" +
           (fs::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() + "\n";
}

// The program's surroundings: the server, the fixture's home and folders, the database.
std::map<std::string, std::string> programEnvironment(const TestKit::XServer& server, const fs::path& fixture,
                                                      const TestKit::TempDatabase& database) {
    std::map<std::string, std::string> env = server.environment();
    env.insert({{"HOME", (fixture / "home").string()},
                {"XDG_CONFIG_HOME", (fixture / "config").string()},
                {"XDG_DATA_HOME", (fixture / "data").string()},
                {"XDG_STATE_HOME", (fixture / "state").string()},
                {"XDG_CACHE_HOME", (fixture / "cache").string()},
                {"XDG_RUNTIME_DIR", (fixture / "run").string()},
                {"VT_DB", database.path().string()},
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
    const std::string asked = homeFolders(fixture.path());
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                           asked);
    const auto homeBefore = files(fixture.path());
    const auto databaseBefore = files(database.path().parent_path());

    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = programEnvironment(server, fixture.path(), database);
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

}  // namespace

namespace {

// Starts a window manager and the program with --sign-in, then waits (bounded)
// until both windows show and prints the name of the window that has the focus.
const char* kSignInDriver = R"SH(
openbox >/dev/null 2>&1 & wm=$!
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
    const std::string asked = homeFolders(fixture.path());
    // The console's hosts are loopback names nobody answers on.
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\n" + asked +
                           "\n[services]\nadsConsole=console.localhost:9\nadsSignIn=signin.localhost:9\n"
                           "adsParentDomain=localhost\n");
    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = programEnvironment(server, fixture.path(), database);
    env.insert({{"VT_NO_CATCHUP", "1"}, {"QTWEBENGINE_DISABLE_SANDBOX", "1"}});
    auto run = TestKit::runProgram({"/bin/sh", "-c", kSignInDriver, "driver", TestKit::ostralynBin()}, env,
                                   std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "active Apple Ads sign-in\n") << run.err;
}

}  // namespace
