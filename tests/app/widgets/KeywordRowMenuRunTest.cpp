// The real program under a private X server with a window manager: a
// right-click on a row of the keywords board opens the menu of that very row,
// and its "Stop tracking" removes that keyword and no other.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QImage>
#include <QRect>

#include "support/ServerProcess.h"
#include "support/TestKit.h"
#include "support/XServer.h"
#include "app/widgets/WindowedHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Starts a window manager, then the program; once the window named $2 shows
// it writes "<window> <pid>" to descriptor $3 and waits for the program. Told
// to stop, it ends both.
const char* kStarter = R"SH(
# dash redirects only to descriptors 0-9, so the window is told through /dev/fd.
# openbox runs the startup command once it manages windows; one mapped earlier may never be.
up=$(mktemp -d); trap 'rm -rf "$up"' EXIT
openbox --sm-disable --startup "touch $up/ready" >/dev/null 2>&1 & wm=$!
trap 'kill $app $wm 2>/dev/null; exit 0' TERM
for i in $(seq 300); do [ -e "$up/ready" ] && break; sleep 0.05; done
"$1" & app=$!
main=$(visible_window "^$2\$" 60)
[ -n "$main" ] && echo "$main $app" >"/dev/fd/$3"
wait $app
kill $wm 2>/dev/null
)SH";

// A uniform stretch of one pixel column.
struct Run {
    QRgb colour;
    int start, length;
};

std::vector<Run> runsDown(const QImage& image, int x) {
    std::vector<Run> runs;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb pixel = image.pixel(x, y);
        if (!runs.empty() && runs.back().colour == pixel) ++runs.back().length;
        else runs.push_back({pixel, y, 1});
    }
    return runs;
}

// Where the table's rows lie in a picture of the window: the first rows
// alternate between two backgrounds, so a blank column through them reads as
// a run of the first background, then the second, the first and the second
// again, the last three exactly one row tall.
struct Rows {
    int x;       // a column through the rows, clear of text
    int top;     // of the first row
    int height;  // of each row
    int centre(int row) const { return top + row * height + height / 2; }
    bool operator==(const Rows&) const = default;
};

std::optional<Rows> findRows(const QImage& window) {
    for (int x = window.width() * 45 / 100; x < window.width() * 95 / 100; x += 8) {
        const std::vector<Run> runs = runsDown(window, x);
        for (std::size_t i = 1; i + 2 < runs.size(); ++i) {
            const Run &before = runs[i - 1], &second = runs[i], &third = runs[i + 1], &fourth = runs[i + 2];
            const int height = second.length;
            if (height >= 16 && third.length == height && fourth.length == height && before.length >= height &&
                second.colour == fourth.colour && before.colour == third.colour && second.colour != third.colour)
                return Rows{x, second.start - height, height};
        }
    }
    return std::nullopt;
}

class KeywordRowMenuRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = WindowedHome::missingTool({"Xvfb", "openbox", "xdotool", "xprop", "import"}))
            GTEST_SKIP() << *missing;
        // Five keywords in the United States; the table lists them by name
        // (no popularity yet), so the third row is the long one.
        database.seed(
            "INSERT INTO added_apps VALUES ('2222222222','Tidewatch',NULL,'us','2026-01-02');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
            " ('2222222222','us','anchor','2026-01-02','manual'),"
            " ('2222222222','us','buoy','2026-01-02','manual'),"
            " ('2222222222','us','compass rose navigation chart','2026-01-02','manual'),"
            " ('2222222222','us','dinghy','2026-01-02','manual'),"
            " ('2222222222','us','ebb','2026-01-02','manual');");
        WindowedHome::make(fixture.path());
        TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                           "[General]\nonboarding.done=true\nshell.lastApp=2222222222\nshell.lastSection=Keywords\n" +
                               WindowedHome::askedLine() +
                               "[services]\nadsConsole=console.localhost:9\nadsParentDomain=localhost\n");
        server.emplace(1400, 900);
        x11 = server->environment();
        std::map<std::string, std::string> env = x11;
        env.merge(WindowedHome::environment(fixture.path(), database.path()));
        env["VT_NO_CATCHUP"] = "1";

        const WindowedHome::Started started =
            WindowedHome::start(env, kStarter, {TestKit::ostralynBin(), "Tidewatch", "{fd}"}, fixture / "starter.log");
        starter = started.starter;
        main = started.window;
        pid = started.pid;
    }

    void TearDown() override { TestKit::stopServer(starter); }

    std::string tool(std::vector<std::string> argv) {
        argv.front() = TestKit::onPath(argv.front());
        TestKit::Run run = TestKit::runProgram(argv, x11, std::nullopt, 30s);
        return run.out;
    }

    QImage picture(const std::string& window, const std::string& name) {
        const fs::path file = fixture / "shots" / (name + ".png");
        tool({"import", "-window", window, file.string()});
        return QImage(QString::fromStdString(file.string()));
    }

    // The program's visible windows other than the main one: an open menu.
    std::vector<std::string> popups() {
        return WindowedHome::otherWindows(tool({"xdotool", "search", "--onlyvisible", "--pid", pid}), main);
    }

    QRect geometry(const std::string& window) {
        const std::string shell = tool({"xdotool", "getwindowgeometry", "--shell", window});
        auto value = [&](const std::string& key) {
            const std::size_t at = shell.find(key + "=");
            return at == std::string::npos ? -1 : std::stoi(shell.substr(at + key.size() + 1));
        };
        return {value("X"), value("Y"), value("WIDTH"), value("HEIGHT")};
    }

    // Right-clicks the middle of a row and waits (bounded) for its menu.
    std::optional<std::string> openMenu(const Rows& rows, int row) {
        tool({"xdotool", "mousemove", "--window", main, std::to_string(rows.x), std::to_string(rows.centre(row)),
              "click", "3"});
        for (int tries = 0; tries < 200; ++tries) {
            if (std::vector<std::string> open = popups(); open.size() == 1) return open.front();
            std::this_thread::sleep_for(50ms);
        }
        return std::nullopt;
    }

    bool closesMenu() {
        tool({"xdotool", "key", "Escape"});
        for (int tries = 0; tries < 200; ++tries) {
            if (popups().empty()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::vector<std::string> tracked() const {
        return database.rows("SELECT term FROM tracked WHERE app_id='2222222222' AND cc='us' ORDER BY term");
    }

    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    std::optional<TestKit::XServer> server;
    std::map<std::string, std::string> x11;
    pid_t starter = -1;
    std::string main, pid;
};

TEST_F(KeywordRowMenuRun, TheThirdRowsMenuStopsTrackingThatKeywordAlone) {
    // Out of the way, so no row shows a hover.
    tool({"xdotool", "mousemove", "0", "0"});
    // The rows, once three pictures in a row agree: a banner fading in above
    // the table moves them while the window settles.
    std::optional<Rows> rows;
    for (int tries = 0, same = 0; tries < 300 && same < 3; ++tries) {
        const std::optional<Rows> found = findRows(picture(main, "window"));
        if (!found) same = 0;
        else if (found == rows) ++same;
        else same = 1;
        rows = found;
        if (same < 3) std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(rows) << "no keyword rows on screen; see " << (fixture / "shots/window.png");

    // A menu is as wide as its longest item, "Stop tracking “…”", so the
    // third row's long keyword makes a wider menu than the second row's short one.
    std::optional<std::string> second = openMenu(*rows, 1);
    ASSERT_TRUE(second) << "no menu on the second row";
    const int secondWidth = geometry(*second).width();
    ASSERT_TRUE(closesMenu());

    std::optional<std::string> third = openMenu(*rows, 2);
    ASSERT_TRUE(third) << "no menu on the third row";
    const QRect menu = geometry(*third);
    // For a person to look at (kept when OSTRALYN_SHOTS names a folder): the
    // menu and the rows around it, their keywords included.
    const QImage around = picture("root", "screen").copy(menu.adjusted(-400, -100, 40, 20));
    around.save(QString::fromStdString((fixture / "shots/third-row-menu.png").string()));
    if (const char* kept = std::getenv("OSTRALYN_SHOTS")) around.save(QString(kept) + "/third-row-menu.png");
    EXPECT_GT(menu.width(), secondWidth + 80) << "the third row's menu names a short keyword";
    EXPECT_EQ(tracked().size(), 5u);

    // Up from no chosen item reaches the last one, "Stop tracking".
    tool({"xdotool", "key", "Up", "Return"});
    for (int tries = 0; tries < 200 && tracked().size() == 5; ++tries) std::this_thread::sleep_for(50ms);
    EXPECT_EQ(tracked(), (std::vector<std::string>{"anchor", "buoy", "dinghy", "ebb"}));
}

}  // namespace
