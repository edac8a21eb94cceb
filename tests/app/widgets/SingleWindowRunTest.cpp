// The real program under a private X server with a window manager: on a
// session bus a later start hands its request to the window already open and
// ends; without one every start opens its own window.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/SessionBus.h"
#include "support/TestKit.h"
#include "support/XServer.h"
#include "app/widgets/WindowedHome.h"

namespace {

namespace fs = std::filesystem;

// A home, preferences and a database with one app, shown on its Keywords.
class SingleWindowRun : public ::testing::Test {
protected:
    // Prepares what the program reads at its start: a seeded database, a home, and preferences
    // that name the app and section to open. The tests change only the environment after this.
    void SetUp() override {
        database.seed("INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'us','2026-01-02');");
        WindowedHome::make(fixture.path());
        // The ads console on a closed loopback port: the sign-in window reaches nothing.
        TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                           "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Keywords\n" +
                               WindowedHome::askedLine() +
                               "[services]\nadsConsole=console.localhost:9\nadsParentDomain=localhost\n");
        env = server.environment();
        // map::merge keeps keys already present, so where both sides set a variable the X server's
        // value wins. The assignment on the next line replaces any earlier value instead.
        env.merge(WindowedHome::environment(fixture.path(), database.path()));
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    }

    // Runs the script under sh with the arguments that follow it: "driver" becomes $0, the program
    // $1 and the accessible-tree tool $2. kChildBound limits the run, so a script that hangs fails
    // the test instead of blocking it.
    TestKit::Run drive(const char* script) {
        return TestKit::runProgram(
            {"/bin/sh", "-c", WindowedHome::withWindowSearch(script), "driver", TestKit::ostralynBin(),
             TestKit::accessibleTreeBin()},
            env,
            std::nullopt, TestKit::kChildBound);
    }
    std::string preferences() const { return TestKit::readFile(fixture / "config/Ostralyn/Ostralyn.conf"); }

    // Members are destroyed in reverse order, so the X server goes before the database and the
    // home directory.
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    TestKit::XServer server{1400, 900};
    std::map<std::string, std::string> env;
};

// Starts the program once in the background, then again with different requests, and checks that
// the first process answers them all. The script prints one line per step, and the test compares
// the whole output, so a missing, extra or reordered line fails it.
TEST_F(SingleWindowRun, ALaterStartRaisesTheOpenWindowAndHandsItsRequestOver) {
    // The bus is a local that lives to the end of the test, so it is there for every start the
    // script makes.
    TestKit::SessionBus bus;
    env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
    // `timeout` returns 124 when it has to stop a program, so "plain start: 0" shows that the
    // later start ended by itself. "main in front before" is printed only if xlogo failed to cover
    // the window, and the expected text leaves it out for that reason. The sign-in window's
    // process id is compared with $first to show who opened it.
    const std::string script = std::string(WindowedHome::kHelpers) + WindowedHome::kAccessibility + R"SH(
tree=$2
# A toolkit switch: the window serves its tree without a screen reader running.
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" & first=$!
main=$(window_named Tidewatch)
if [ -z "$main" ]; then echo "no window"; kill $first; end_a11y; finish; exit 0; fi
echo "section shown: $(section_becomes $first Keywords)"
# Another program's window over it, with the focus. A later start that
# opened a window of its own would not end: `timeout` says so.
xlogo & other=$!
logo=$(window_named xlogo)
xdotool windowactivate --sync "$logo"
in_front "$main" && echo "main in front before"
timeout 20 "$1"; echo "plain start: $?"
echo "main comes to the front: $(comes_front $main)"
echo "main windows: $(count_named Tidewatch)"
# Minimised, it comes back.
xdotool windowminimize --sync "$main"
timeout 20 "$1"; echo "plain start: $?"
echo "minimised main comes to the front: $(comes_front $main)"
timeout 20 "$1" --section Ratings; echo "section start: $?"
echo "section shown: $(section_becomes $first Ratings)"
timeout 20 "$1" --sign-in; echo "sign-in start: $?"
signin=$(window_named 'Apple Ads sign-in')
[ -n "$signin" ] && [ "$(xdotool getwindowpid $signin)" = "$first" ] && echo "sign-in window of the first: yes"
echo "main windows: $(count_named Tidewatch)"
"$1" --engine added-apps >/dev/null; echo "engine: $?"
xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+q
wait $first; echo "exit $?"
end_a11y
finish
)SH";
    TestKit::Run run = drive(script.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    // The branch for a missing window also ends with exit 0, so the status check above does not
    // catch it; this comparison does.
    EXPECT_EQ(run.out,
              "section shown: Keywords\n"
              "plain start: 0\n"
              "main comes to the front: yes\n"
              "main windows: 1\n"
              "plain start: 0\n"
              "minimised main comes to the front: yes\n"
              "section start: 0\n"
              "section shown: Ratings\n"
              "sign-in start: 0\n"
              "sign-in window of the first: yes\n"
              "main windows: 1\n"
              "engine: 0\n"
              "exit 0\n")
        << run.err;
    // The section handed over was shown, and so kept as the window's last.
    EXPECT_NE(preferences().find("shell.section=Ratings\n"), std::string::npos) << preferences();
}

// Two background starts with an empty bus address must give two windows with the same title, and
// both processes must end with 0 once their windows get Ctrl+Q.
TEST_F(SingleWindowRun, WithoutASessionBusEachStartOpensItsOwnWindow) {
    env["DBUS_SESSION_BUS_ADDRESS"] = "";
    // The second start waits for the first window, so the two do not race. The loop then polls for
    // up to 600 × 0.1 = 60 seconds; if the second window never comes, it goes on and prints the
    // lower count, which fails the comparison. Each window is activated before its Ctrl+Q because
    // the key goes to the one with the focus.
    const std::string script = std::string(WindowedHome::kHelpers) + R"SH(
"$1" & first=$!
window_named Tidewatch >/dev/null
"$1" & second=$!
for i in $(seq 600); do [ "$(count_named Tidewatch)" = 2 ] && break; sleep 0.1; done
echo "main windows: $(count_named Tidewatch)"
for window in $(xdotool search --onlyvisible --name '^Tidewatch$'); do
  xdotool windowactivate --sync "$window"
  xdotool key --clearmodifiers ctrl+q
done
wait $first; echo "first: $?"
wait $second; echo "second: $?"
finish
)SH";
    TestKit::Run run = drive(script.c_str());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "main windows: 2\nfirst: 0\nsecond: 0\n") << run.err;
}

}  // namespace
