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
    WindowedHome::make(fixture.path());
    const std::string asked = WindowedHome::askedLine();
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Ratings\n" +
                           asked);
    const auto homeBefore = files(fixture.path());
    const auto databaseBefore = files(database.path().parent_path());

    TestKit::XServer server(1400, 900);
    std::map<std::string, std::string> env = server.environment();
    env.merge(WindowedHome::environment(fixture.path(), database.path()));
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
