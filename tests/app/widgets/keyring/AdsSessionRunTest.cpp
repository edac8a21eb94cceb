// The real program under a private X server and a window manager, with the
// fake ads console and the unlocked keyring of the private session bus that
// with-keyring starts: a sign-in through the sign-in window clears the
// keywords board's banner where it stands, the board's refresh that follows
// counts as a sync, Esc closes that window while its page has the focus, and
// a sign-out leaves no saved session behind, neither seconds later nor after
// the program has quit; signed in again in the same run, the windows follow.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/widgets/WindowedHome.h"
#include "fakes/FakeAdsConsole.h"
#include "support/TestKit.h"
#include "support/XServer.h"

namespace {

namespace fs = std::filesystem;

// Every wait is bounded; a step that does not happen prints why and the
// rest follows as far as it can, so the whole output tells what went wrong.
const char* kDriver = R"SH(
log=$2
data=$3
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --sm-disable --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
window_named() { visible_window "^$1\$" 60; }
# Runs the rest until it succeeds, for at most $1 seconds; prints yes or no.
within() {
  end=$(($(date +%s) + $1)); shift
  until "$@"; do [ "$(date +%s)" -ge $end ] && { echo no; return; }; sleep 0.1; done
  echo yes
}
# Pixels of the banner's fill in a picture of the main window: the light
# look's accent at 14% over the board, a colour nothing else there has.
banner() { import -window "$main" png:- 2>/dev/null | convert - -fill black +opaque '#CEDBEB' -fill white -opaque '#CEDBEB' -format '%[fx:round(mean*w*h)]' info:; }
banner_shown() { [ "$(banner)" -gt 20000 ]; }
# Gone as soon as it starts to fade, and still gone a second later.
banner_gone() { [ "$(banner)" -eq 0 ] && sleep 1 && [ "$(banner)" -eq 0 ]; }
saved() { secret-tool lookup service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads >/dev/null 2>&1; }
# The fake's sign-in page is one link from edge to edge.
click_page() { xdotool mousemove --window "$signin" $((WIDTH / 2)) $((HEIGHT / 2)) click 1; sleep 0.2; saved; }
signin_gone() { ! xdotool getwindowname "$signin" >/dev/null 2>&1; }
settings_gone() { ! xdotool getwindowname "$settings" >/dev/null 2>&1; }
# The board's refresh after the sign-in stores its value and leaves the
# refresh log, which only the refresh of every pair writes, alone.
noted() { [ "$(sqlite3 "$VT_DB" "SELECT count(*) FROM console_pop WHERE cc='us'" 2>/dev/null)" -ge 1 ] 2>/dev/null && [ ! -e "$data/popularity-refresh.log" ]; }
signed_out() { grep -q 'sign-out: delete session' "$log"; }
any_item() { secret-tool search --all account apple-ads 2>/dev/null | grep -q . && echo found || echo none; }
finish() { kill $wm; wait $wm 2>/dev/null; exit 0; }

"$1" & app=$!
main=$(window_named Gearline)
if [ -z "$main" ]; then echo "no window"; kill $app; wait $app; finish; fi
echo "banner before sign-in: $(within 20 banner_shown)"

timeout 20 "$1" --sign-in; echo "sign-in start: $?"
signin=$(window_named 'Apple Ads sign-in')
if [ -z "$signin" ]; then echo "no sign-in window"; kill $app; wait $app; finish; fi
# Beside the main window, so the whole banner stays in sight.
eval "$(xdotool getwindowgeometry --shell "$main")"
xdotool windowmove --sync "$signin" $((X + WIDTH + 40)) 0
xdotool windowactivate --sync "$signin"
# The lead-in's "Sign in to Apple Ads" has the focus.
xdotool key --clearmodifiers space
eval "$(xdotool getwindowgeometry --shell "$signin")"
echo "session saved: $(within 30 click_page)"
# Nothing touches the main window: the board stays the one on screen.
echo "banner gone after sign-in: $(within 10 banner_gone)"
echo "refresh noted after sign-in: $(within 20 noted)"
# With the page holding the focus, Esc still closes the window.
xdotool mousemove --window "$signin" $((WIDTH / 2)) $((HEIGHT / 2)) click 1
xdotool key --clearmodifiers Escape
echo "sign-in window closed by Esc: $(within 10 signin_gone)"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+comma
settings=$(window_named Settings)
if [ -z "$settings" ]; then echo "no settings"; kill $app; wait $app; finish; fi
# "Sign out and delete session…" sits at the foot of the Apple Ads tab.
eval "$(xdotool getwindowgeometry --shell "$settings")"
xdotool mousemove --window "$settings" 100 $((HEIGHT - 41)) click 1
confirm=$(window_named Ostralyn)
if [ -z "$confirm" ]; then echo "no confirmation"; kill $app; wait $app; finish; fi
xdotool windowactivate --sync "$confirm"
xdotool key --clearmodifiers Return
echo "signed out: $(within 20 signed_out)"
# The page's cookie changes are saved two seconds after they settle; five
# seconds on, the deleted item has not come back.
sleep 5
echo "5 s after sign-out: $(any_item)"
xdotool windowactivate --sync "$settings"
xdotool key --clearmodifiers Escape
# Settings opens over the banner; the banner is looked for once it has gone.
echo "settings closed by Esc: $(within 10 settings_gone)"
shown=$(within 20 banner_shown)
[ "$shown" = no ] && shown="no ($(banner) pixels of it)"
echo "banner after sign-out: $shown"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+q
wait $app; echo "exit $?"
echo "after quit: $(any_item)"
finish
)SH";

// The program's home under `fixture`, its preferences pointing the console at
// `console`, with with-keyring's bus, where the keyring is and a later start
// finds the window; the database holds Gearline with one tracked keyword.
std::map<std::string, std::string> gearlineHome(const TestKit::TempDir& fixture, const TestKit::TempDatabase& database,
                                                const Fakes::FakeAdsConsole& console, const TestKit::XServer& server,
                                                const std::string& keyword) {
    database.seed("INSERT INTO added_apps VALUES ('1111111111','Gearline',NULL,'us','2026-01-01');"
                  "INSERT INTO tracked VALUES ('1111111111','us','" + keyword + "','2026-01-02','manual');");
    WindowedHome::make(fixture.path());
    std::map<std::string, std::string> env = server.environment();
    env.merge(WindowedHome::environment(fixture.path(), database.path()));
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    env["DBUS_SESSION_BUS_ADDRESS"] = bus ? bus : "";
    env["VT_NO_CATCHUP"] = "1";
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                       "[General]\nonboarding.done=true\nshell.lastApp=1111111111\nshell.lastSection=Keywords\n" +
                           WindowedHome::askedLine() + "[services]\nadsConsole=" + console.consoleHost() +
                           "\nadsSignIn=" + console.signInHost() + "\nadsParentDomain=localhost\n");
    return env;
}

TEST(AdsSessionRun, SignInClearsTheBannerAndSignOutLeavesNoSavedSession) {
    Fakes::FakeAdsConsole console;
    console.setSignedOut(true);
    console.own("1111111111", {{"photo editor", 40}});
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    // Room beside the main window for the sign-in window.
    TestKit::XServer server(2400, 1000);
    std::map<std::string, std::string> env = gearlineHome(fixture, database, console, server, "photo editor");
    ASSERT_FALSE(env["DBUS_SESSION_BUS_ADDRESS"].empty()) << "run under with-keyring";
    // The data folder, where the database would be without VT_DB.
    fs::create_directories(fixture / "data/Ostralyn");
    const fs::path log = fixture / "state/Ostralyn/Ostralyn-cookies.log";

    auto run = TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(kDriver), "driver",
                                    TestKit::ostralynBin(), log.string(), (fixture / "data/Ostralyn").string()},
                                   env, std::nullopt, std::chrono::minutes(4));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "banner before sign-in: yes\n"
              "sign-in start: 0\n"
              "session saved: yes\n"
              "banner gone after sign-in: yes\n"
              "refresh noted after sign-in: yes\n"
              "sign-in window closed by Esc: yes\n"
              "signed out: yes\n"
              "5 s after sign-out: none\n"
              "settings closed by Esc: yes\n"
              "banner after sign-out: yes\n"
              "exit 0\n"
              "after quit: none\n")
        << run.err;

    // The sign-in went through the console's own pages, and the session was
    // saved once it was proven; after the sign-out nothing more was saved.
    bool completed = false;
    for (const auto& request : console.requests()) {
        EXPECT_EQ(request.rejected, "") << request.method << " " << request.path;
        completed = completed || request.path == "/signin/complete";
    }
    EXPECT_TRUE(completed);
    const std::string lines = TestKit::readFile(log);
    const auto saved = lines.find("save 1 cookies: status 0");
    const auto signedOut = lines.find("sign-out: delete session, secret store status 0");
    ASSERT_NE(saved, std::string::npos) << lines;
    ASSERT_NE(signedOut, std::string::npos) << lines;
    EXPECT_LT(saved, signedOut) << lines;
    EXPECT_EQ(lines.find("save", signedOut), std::string::npos) << lines;
}

// Signed in again, the sign-in window and the board stay with what is true:
// a refresh turned away (401) leaves its bar once the session is proven
// again, a minimised sign-in window asked for comes back in front, and after
// a sign-out the window starts at the console's sign-in page, so the user
// signs in again without a restart.
const char* kAgainDriver = R"SH(
tree=$2
data=$3
log=$4
within() {
  end=$(($(date +%s) + $1)); shift
  until "$@"; do [ "$(date +%s)" -ge $end ] && { echo no; return; }; sleep 0.1; done
  echo yes
}
# The board's tree was read and shows none of these words (a hidden bar keeps its text).
unsaid() {
  t=$("$tree" $app 2>/dev/null) && echo "$t" | grep -qF 'Top 10:' && ! echo "$t" | grep -F "$1" | grep -q 'showing'
}
saved() { secret-tool lookup service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads >/dev/null 2>&1; }
click_page() {
  eval "$(xdotool getwindowgeometry --shell "$signin")"
  xdotool mousemove --window "$signin" $((WIDTH / 2)) $((HEIGHT / 2)) click 1; sleep 0.2; saved
}
gone() { ! xdotool getwindowname "$1" >/dev/null 2>&1; }
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q 'Map State: IsViewable'; }
noted() { [ "$(sqlite3 "$VT_DB" "SELECT count(*) FROM console_pop WHERE cc='us'" 2>/dev/null)" -ge 1 ] 2>/dev/null && [ ! -e "$data/popularity-refresh.log" ]; }
signed_out() { grep -q 'sign-out: delete session' "$log"; }
turned_away() { grep -q 'popularities 401' "$log"; }
# Asks the running program for the sign-in window; its lead-in's button has the focus.
sign_in_window() {
  timeout 20 "$1" --sign-in; echo "sign-in start: $?"
  signin=$(window_named 'Apple Ads sign-in')
}
close_window() { xdotool windowactivate --sync "$1"; xdotool key --clearmodifiers Escape; within 10 gone "$1"; }
stop() { kill $app; wait $app; end_a11y; finish; exit 0; }

QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" & app=$!
main=$(window_named Gearline)
[ -z "$main" ] && { echo "no window"; stop; }

sign_in_window "$1"
[ -z "$signin" ] && { echo "no sign-in window"; stop; }
xdotool windowactivate --sync "$signin"
xdotool key --clearmodifiers space
echo "session saved: $(within 30 click_page)"
# The board's refresh after the sign-in is turned away; a check still under
# way may prove the session again at once, so the bar may already be gone.
echo "board's refresh turned away: $(within 30 turned_away)"
# Closing the window checks the session once more: proven, and the board's
# refresh stores its value.
echo "sign-in window closed: $(close_window $signin)"
echo "401 bar gone after a proven sign-in: $(within 30 unsaid 'Apple Ads signed you out')"
echo "refresh noted: $(within 20 noted)"

sign_in_window "$1"
xdotool windowminimize --sync "$signin"
sign_in_window "$1"
echo "minimised sign-in window mapped: $(within 10 mapped $signin)"
echo "minimised sign-in window in front: $(comes_front $signin)"
echo "sign-in window closed: $(close_window $signin)"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+comma
settings=$(window_named Settings)
[ -z "$settings" ] && { echo "no settings"; stop; }
# "Sign out and delete session…" sits at the foot of the Apple Ads tab.
eval "$(xdotool getwindowgeometry --shell "$settings")"
xdotool mousemove --window "$settings" 100 $((HEIGHT - 41)) click 1
confirm=$(window_named Ostralyn)
[ -z "$confirm" ] && { echo "no confirmation"; stop; }
xdotool windowactivate --sync "$confirm"
xdotool key --clearmodifiers Return
echo "signed out: $(within 20 signed_out)"
echo "settings closed: $(close_window $settings)"

# The same run: the window shows the console's sign-in page, whose link
# signs in again.
sign_in_window "$1"
xdotool windowactivate --sync "$signin"
xdotool key --clearmodifiers space
echo "signed in again: $(within 40 click_page)"

xdotool windowactivate --sync "$main"
xdotool key --clearmodifiers ctrl+q
wait $app; echo "exit $?"
end_a11y
finish
)SH";

TEST(AdsSessionRun, SignedInAgainTheWindowsFollowAndASignOutLeadsBackToTheSignInPage) {
    Fakes::FakeAdsConsole console;
    console.setSignedOut(true);
    console.setSessionInCookie(true);
    console.own("1111111111", {{"photo editor", 40}, {"tide clock", 35}});
    console.scriptFor("tide clock", {{401, R"({"error":"UNAUTHORIZED"})"}});
    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    TestKit::XServer server(1600, 1000);
    // No data folder: the database lives elsewhere (VT_DB).
    std::map<std::string, std::string> env = gearlineHome(fixture, database, console, server, "tide clock");
    ASSERT_FALSE(env["DBUS_SESSION_BUS_ADDRESS"].empty()) << "run under with-keyring";
    const fs::path data = fixture / "data/Ostralyn";
    const fs::path log = fixture / "state/Ostralyn/Ostralyn-cookies.log";

    const std::string script = std::string(WindowedHome::kHelpers) + WindowedHome::kAccessibility + kAgainDriver;
    auto run = TestKit::runProgram({"/bin/sh", "-c", WindowedHome::withWindowSearch(script.c_str()), "driver",
                                    TestKit::ostralynBin(), TestKit::accessibleTreeBin(), data.string(), log.string()},
                                   env, std::nullopt, std::chrono::minutes(4));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              "sign-in start: 0\n"
              "session saved: yes\n"
              "board's refresh turned away: yes\n"
              "sign-in window closed: yes\n"
              "401 bar gone after a proven sign-in: yes\n"
              "refresh noted: yes\n"
              "sign-in start: 0\n"
              "sign-in start: 0\n"
              "minimised sign-in window mapped: yes\n"
              "minimised sign-in window in front: yes\n"
              "sign-in window closed: yes\n"
              "signed out: yes\n"
              "settings closed: yes\n"
              "sign-in start: 0\n"
              "signed in again: yes\n"
              "exit 0\n")
        << run.err << TestKit::readFile(log);

    // Both sign-ins went through the console's sign-in page, the second after
    // the sign-out sent the page home again.
    int pages = 0, completed = 0;
    for (const auto& request : console.requests()) {
        EXPECT_EQ(request.rejected, "") << request.method << " " << request.path;
        pages += request.method == "GET" && request.path == "/signin";
        completed += request.path == "/signin/complete";
    }
    EXPECT_GE(pages, 2);
    EXPECT_EQ(completed, 2);
}

}  // namespace
