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

// A home, a fixture database with two apps and a preferences file that
// brings back "Tidewatch" on Ratings, and the environment to run in them.
struct Home {
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    std::string asked;

    explicit Home(const std::string& preferences = "") {
        database.seed(
            "INSERT INTO added_apps VALUES ('1111111111','Gearline: Bike Tracker',NULL,'us','2026-01-01');"
            "INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'de','2026-01-02');");
        for (const char* folder : {"home", "config/Ostralyn", "data", "state", "cache", "run", "shots"})
            fs::create_directories(fixture / folder);
        fs::permissions(fixture / "run", fs::perms::owner_all, fs::perm_options::replace);
        // A build folder under the temporary folder is a place the program asks
        // to be moved out of, in a modal that would take the Ctrl+Q; this one was
        // asked about already.
        asked = "shell.moveToApplicationsAskedPaths=" +
                (fs::canonical(TestKit::ostralynBin()).parent_path() / "ostralyn-desktop").string() + "\n";
        TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                           "[General]\n" + preferences +
                               "onboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Ratings\n" + asked);
    }
    std::map<std::string, std::string> environment(const TestKit::XServer& server) const {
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
    std::string preferences() const { return TestKit::readFile(fixture / "config/Ostralyn/Ostralyn.conf"); }
};

TEST(WindowedRun, OpensTheRestoredWindowAndQuitsWithCtrlQ) {
    Home home;
    TestKit::TempDir& fixture = home.fixture;
    TestKit::TempDatabase& database = home.database;
    const std::string& asked = home.asked;
    const auto homeBefore = files(fixture.path());
    const auto databaseBefore = files(database.path().parent_path());

    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = home.environment(server);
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
    EXPECT_EQ(home.preferences(),
              "[General]\nonboarding.done=true\nshell.app=2222222222\nshell.lastApp=2222222222\n"
              "shell.lastSection=Ratings\n" +
                  asked +
                  "shell.section=Ratings\nshell.windowFrame=0 0 1280 800\n"
                  "shell.windowPanes=\"0, 0, 240, 782\", \"241, 0, 1039, 782\"\n");
}

// Under a window manager that puts a title bar on the window, three
// launches in a row open the window where the last one left it: the frame
// read from the old key name comes back unchanged every time.
const char* kRelaunches = R"SH(
openbox --sm-disable >/dev/null 2>&1 & wm=$!
for i in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
for run in 1 2 3; do
  "$1" & app=$!
  window=$(timeout 40 xdotool search --sync --onlyvisible --name "^Tidewatch\$" | head -n 1)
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
    Home home("NSWindow%20Frame%20main=120 97 1000 700\n");
    TestKit::XServer server(1400, 900);
    auto run = TestKit::runProgram({"/bin/sh", "-c", kRelaunches, "driver", TestKit::ostralynBin(),
                                    (home.fixture / "config/Ostralyn/Ostralyn.conf").string()},
                                   home.environment(server), std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(run.status, 0) << run.err;
    // The frame, then the borders the window manager drew, the same every time.
    std::vector<std::string> frames;
    for (std::size_t start = 0, end; (end = run.out.find('\n', start)) != std::string::npos; start = end + 1)
        frames.push_back(run.out.substr(start, end - start));
    ASSERT_EQ(frames.size(), 3u) << run.out << run.err;
    EXPECT_TRUE(frames[0].starts_with("shell.windowFrame=120 97 1000 700 ")) << frames[0];
    EXPECT_EQ(frames[1], frames[0]);
    EXPECT_EQ(frames[2], frames[0]);
    EXPECT_EQ(home.preferences().find("NSWindow"), std::string::npos);
}

}  // namespace
