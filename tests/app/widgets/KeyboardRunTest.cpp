// The real program under a private X server with a window manager, driven by
// keys alone: choose an app, sort its keyword table, leave the table with one
// Tab, tag a keyword from the row's menu, find and track two phrases on
// Discover, go back to Keywords from the section tabs, and start a new
// country from its sheet. Each step is checked in the database or in what
// the window shows to a screen reader.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fakes/FakeAppStore.h"
#include "support/ServerProcess.h"
#include "support/SessionBus.h"
#include "support/TestKit.h"
#include "support/XServer.h"
#include "app/widgets/WindowedHome.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Fakes::FakeAppStore;

// A window manager and the accessibility bus, then the program with its tree
// served; once the window named $2 shows it writes "<window> <pid>" to
// descriptor $3 and waits for the program. Told to stop, it ends them all.
const char* kKeyboardStarter = R"SH(
trap 'kill $app 2>/dev/null; wait $app; end_a11y; finish; exit 0' TERM
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 "$1" & app=$!
main=$(window_named "$2")
[ -n "$main" ] && echo "$main $app" >"/dev/fd/$3"
wait $app
end_a11y
finish
)SH";

// One element of the tree as accessible_tree prints it: the role and name of
// the element itself, and its states.
struct ShownElement {
    std::string path;    // the whole line before the states
    std::string leaf;    // role "name"
    std::string states;  // as printed between the brackets
    bool has(const std::string& state) const {
        return (" " + states + " ").find(" " + state + " ") != std::string::npos;
    }
    bool shown() const { return has("showing"); }
};

std::vector<ShownElement> parseTree(const std::string& tree) {
    std::vector<ShownElement> out;
    for (std::size_t start = 0, end; (end = tree.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = tree.substr(start, end - start);
        const std::size_t open = line.rfind(" [");
        if (open == std::string::npos || line.back() != ']') continue;
        ShownElement element;
        element.path = line.substr(0, open);
        element.states = line.substr(open + 2, line.size() - open - 3);
        const std::size_t slash = element.path.rfind(" / ");
        element.leaf = slash == std::string::npos ? element.path : element.path.substr(slash + 3);
        out.push_back(std::move(element));
    }
    return out;
}

class KeyboardRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (auto missing = WindowedHome::missingTool({"Xvfb", "openbox", "xdotool", "gdbus", "dbus-daemon"}))
            GTEST_SKIP() << *missing;
        // The launcher of the accessibility bus, where the starter looks for it.
        if (!fs::exists("/usr/libexec/at-spi-bus-launcher") && !fs::exists("/usr/lib/at-spi2-core/at-spi-bus-launcher"))
            GTEST_SKIP() << "no at-spi-bus-launcher";
        // Two apps; the second tracks five keywords in the United States,
        // listed by popularity at first, and is sold (it has ratings) in the
        // United Kingdom and Germany, where nothing is tracked yet.
        database.seed(
            "INSERT INTO added_apps VALUES ('1111111111','Gearline',NULL,'us','2026-01-01'),"
            " ('2222222222','Tidewatch',NULL,'us','2026-01-02');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
            " ('1111111111','us','bike','2026-01-01','manual'),"
            " ('2222222222','us','buoy','2026-01-02','manual'), ('2222222222','us','ebb','2026-01-02','manual'),"
            " ('2222222222','us','anchor','2026-01-02','manual'), ('2222222222','us','dinghy','2026-01-02','manual'),"
            " ('2222222222','us','compass','2026-01-02','manual');"
            "INSERT INTO console_pop VALUES ('{day:-1}','us','buoy',60,'console'),"
            " ('{day:-1}','us','ebb',50,'console'),"
            " ('{day:-1}','us','anchor',40,'console'), ('{day:-1}','us','dinghy',30,'console'),"
            " ('{day:-1}','us','compass',20,'console'),"
            // The phrases Discover finds, every one below 40.
            " ('{day:-1}','us','sail',12,'console'), ('{day:-1}','us','sailing',25,'console'),"
            " ('{day:-1}','us','sailboat',8,'console'), ('{day:-1}','us','sail tracker',30,'console');"
            "INSERT INTO ratings VALUES ('{day:-1}','2222222222','gb',4.5,120),"
            " ('{day:-1}','2222222222','de',4.2,30);");
        store.script(FakeAppStore::kHints, {FakeAppStore::hints({"sail", "sailing", "sailboat", "sail tracker"})});
        store.script(FakeAppStore::kSearch, {FakeAppStore::search({{}})});

        WindowedHome::make(fixture.path());
        TestKit::writeFile(conf(), "[General]\nonboarding.done=true\nshell.lastApp=1111111111\n"
                                   "shell.lastSection=Keywords\n" +
                                       WindowedHome::askedLine() +
                                       "[services]\nadsConsole=console.localhost:9\nadsParentDomain=localhost\n");
        server.emplace(1400, 900);
        env = server->environment();
        env.merge(WindowedHome::environment(fixture.path(), database.path()));
        env["VT_NO_CATCHUP"] = "1";
        env["VT_STORE_ENDPOINT"] = store.endpoint();
        env["DBUS_SESSION_BUS_ADDRESS"] = bus.address();
        const std::string script =
            std::string(WindowedHome::kHelpers) + WindowedHome::kAccessibility + kKeyboardStarter;
        const WindowedHome::Started started =
            WindowedHome::start(env, script, {TestKit::ostralynBin(), "Gearline", "{fd}"}, fixture / "starter.log");
        starter = started.starter;
        main = started.window;
        pid = started.pid;
        tool({"xdotool", "windowactivate", "--sync", main});
    }

    void TearDown() override {
        if (starter > 0) TestKit::stopServer(starter);
    }

    fs::path conf() const { return fixture / "config/Ostralyn/Ostralyn.conf"; }

    std::string tool(std::vector<std::string> argv) {
        argv.front() = TestKit::onPath(argv.front());
        return TestKit::runProgram(argv, env, std::nullopt, 30s).out;
    }
    void keys(std::vector<std::string> names) {
        names.insert(names.begin(), {"xdotool", "key", "--clearmodifiers"});
        tool(names);
    }
    void type(const std::string& text) { tool({"xdotool", "type", "--delay", "40", text}); }

    // What the window shows; what it keeps hidden is left out.
    std::vector<ShownElement> tree() {
        return parseTree(
            TestKit::runProgram({TestKit::accessibleTreeBin(), "--showing", pid}, env, std::nullopt, 30s).out);
    }
    // Waits (bounded) until what the window shows meets `met`; false when it never does.
    bool until(const std::function<bool(const std::vector<ShownElement>&)>& met) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            last = tree();
            if (met(last)) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }
    bool untilShown(const std::string& leaf) {
        return until([&](const auto& all) {
            return std::any_of(all.begin(), all.end(),
                               [&](const ShownElement& e) { return e.leaf == leaf && e.shown(); });
        });
    }
    // The focused element, leaving out the table cells, which keep their
    // focus mark while the table has none.
    static std::string focusIn(const std::vector<ShownElement>& all) {
        for (const ShownElement& e : all)
            if (e.has("focused") && e.leaf.rfind("cell ", 0) != 0) return e.leaf;
        return {};
    }
    bool untilFocus(const std::string& leaf) {
        return until([&](const auto& all) { return focusIn(all) == leaf; });
    }
    // Presses `key` until the focus reaches `leaf`, at most `presses` times.
    bool walkTo(const std::string& key, const std::string& leaf, int presses) {
        last = tree();
        for (int i = 0; i < presses && focusIn(last) != leaf; ++i) {
            const std::string before = focusIn(last);
            keys({key});
            if (!until([&](const auto& all) { return focusIn(all) != before; })) return false;
        }
        return focusIn(last) == leaf;
    }
    // The shown elements whose leaf starts with `prefix`, in tree order.
    std::vector<ShownElement> shown(const std::string& prefix) {
        std::vector<ShownElement> out;
        for (const ShownElement& e : last)
            if (e.shown() && e.leaf.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
    std::string lastTree() const {
        std::string text;
        for (const ShownElement& e : last) text += e.path + " [" + e.states + "]\n";
        return text;
    }
    // The program's visible windows other than the main one.
    std::vector<std::string> others() {
        return WindowedHome::otherWindows(tool({"xdotool", "search", "--onlyvisible", "--pid", pid}), main);
    }
    std::vector<std::string> rows(const std::string& sql) const { return database.rows(sql); }
    bool untilRows(const std::string& sql, const std::vector<std::string>& expected) {
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            if (rows(sql) == expected) return true;
            std::this_thread::sleep_for(100ms);
        }
        return false;
    }

    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    FakeAppStore store;
    TestKit::SessionBus bus;
    std::optional<TestKit::XServer> server;
    std::map<std::string, std::string> env;
    pid_t starter = -1;
    std::string main, pid;
    std::vector<ShownElement> last;
};

TEST_F(KeyboardRun, FromChoosingAnAppToOpeningANewCountry) {
    ASSERT_TRUE(untilShown("frame \"Gearline\"")) << "the window serves no tree\n" << lastTree();

    // Choose the app in the Go-to palette.
    keys({"ctrl+k"});
    ASSERT_TRUE(untilFocus("text \"Go to an app, country or keyword\"")) << lastTree();
    type("Tide");
    ASSERT_TRUE(until([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const ShownElement& e) {
            return e.leaf == "list item \"Tidewatch\"" && e.has("selected");
        });
    })) << lastTree();
    keys({"Return"});
    ASSERT_TRUE(untilShown("frame \"Tidewatch\"")) << lastTree();
    const std::string table = "table \"Tracked keywords, 5 rows\"";
    ASSERT_TRUE(untilShown(table)) << lastTree();
    // The palette gone, the focus is somewhere to see, not nowhere.
    ASSERT_TRUE(until([](const auto& all) { return !focusIn(all).empty(); })) << lastTree();

    // Sort by keyword from the header, the stop just before the rows.
    // (The header itself is no element of the tree; the sort shows it took the keys.)
    ASSERT_TRUE(walkTo("shift+Tab", table, 30)) << lastTree();
    keys({"shift+Tab"});
    ASSERT_TRUE(until([&](const auto& all) { return focusIn(all) != table; })) << lastTree();
    keys({"Home", "space"});
    ASSERT_TRUE(untilShown("column header \"Keyword \u25B4\"")) << lastTree();
    auto cells = shown("cell ");
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells.front().leaf, "cell \"anchor\"");

    // Back to the rows, then out of the table with one Tab and in again with one Shift+Tab.
    keys({"Tab"});
    ASSERT_TRUE(untilFocus(table)) << lastTree();
    keys({"Tab"});
    ASSERT_TRUE(until([&](const auto& all) { return !focusIn(all).empty() && focusIn(all) != table; })) << lastTree();
    const std::string after = focusIn(last);
    EXPECT_EQ(after.find("cell "), std::string::npos) << after;
    keys({"shift+Tab"});
    ASSERT_TRUE(untilFocus(table)) << lastTree();

    // The first row's menu by the menu key: its second item tags the keyword.
    keys({"Home", "Menu"});
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (others().empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(100ms);
    ASSERT_EQ(others().size(), 1u) << "no menu on the row";
    keys({"Down", "Down", "Return"});
    ASSERT_TRUE(untilFocus("text \"Tag name\"")) << lastTree();
    type("harbour");
    keys({"Return"});
    EXPECT_TRUE(untilRows("SELECT term, tag FROM tags WHERE app_id='2222222222' AND cc='us'", {"anchor|harbour"}));

    // Discover: a first search shows the phrases, the track bar and the
    // popularity filter, in that order from the field; the keys set the
    // filter to 40+, and a second search then ticks none of its phrases, all
    // below 40.
    keys({"ctrl+2"});
    ASSERT_TRUE(untilFocus("text \"Search prefix\"")) << lastTree();
    type("sai");
    keys({"Return"});
    ASSERT_TRUE(untilShown("check box \"sail tracker\"")) << lastTree();
    keys({"Tab"});
    ASSERT_TRUE(until([](const auto& all) { return focusIn(all).rfind("check box \"sai", 0) == 0; })) << lastTree();
    keys({"Tab"});
    ASSERT_TRUE(untilFocus("push button \"Track 5\"")) << lastTree();
    keys({"Tab", "Tab", "Tab", "Tab", "space"});
    ASSERT_TRUE(until([](const auto& all) {
        std::vector<std::string> on;
        for (const ShownElement& e : all)
            if (e.shown() && e.leaf.rfind("check box \"Minimum popularity ", 0) == 0 && e.has("checked"))
                on.push_back(e.leaf);
        return on == std::vector<std::string>{"check box \"Minimum popularity 40\""};
    })) << lastTree();
    keys({"shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab"});
    ASSERT_TRUE(untilFocus("text \"Search prefix\"")) << lastTree();
    keys({"ctrl+a"});
    type("sail");
    keys({"Return"});
    auto phrases = [&] {
        std::vector<ShownElement> out;
        for (const ShownElement& e : shown("check box \"sail"))
            if (e.path.find("Sections") == std::string::npos) out.push_back(e);
        return out;
    };
    ASSERT_TRUE(until([&](const auto&) {
        const auto boxes = phrases();
        return boxes.size() == 4 &&
               std::none_of(boxes.begin(), boxes.end(), [](const ShownElement& e) { return e.has("checked"); });
    })) << lastTree();
    // Down into the results; Space ticks the first two phrases.
    keys({"Down", "space", "Down", "space"});
    auto ticks = [&] {
        std::vector<bool> on;
        for (const ShownElement& e : phrases()) on.push_back(e.has("checked"));
        return on;
    };
    ASSERT_TRUE(until([&](const auto&) { return ticks() == std::vector<bool>{true, true, false, false}; }))
        << lastTree();
    const std::vector<ShownElement> boxes = phrases();
    EXPECT_EQ(focusIn(last), boxes[1].leaf);
    // The two phrases' names, as the database holds them.
    std::vector<std::string> ticked;
    for (std::size_t i = 0; i < 2; ++i) {
        const std::string& leaf = boxes[i].leaf;
        const std::size_t quote = leaf.find('"');
        ticked.push_back(leaf.substr(quote + 1, leaf.size() - quote - 2));
    }
    std::sort(ticked.begin(), ticked.end());
    keys({"ctrl+Return"});
    EXPECT_TRUE(untilRows("SELECT term FROM tracked WHERE app_id='2222222222' AND cc='us' AND term LIKE 'sail%'"
                          " ORDER BY term",
                          ticked));

    // The section tabs are one stop: Shift+Tab from the phrases comes to the
    // current tab, Left moves to Keywords and Return opens it.
    auto named = [](const std::string& leaf, const std::string& name) {
        const std::string quoted = "\"" + name + "\"";
        return leaf.size() > quoted.size() && leaf.compare(leaf.size() - quoted.size(), quoted.size(), quoted) == 0;
    };
    for (int i = 0; i < 30 && !named(focusIn(last), "Discover"); ++i) {
        const std::string before = focusIn(last);
        keys({"shift+Tab"});
        ASSERT_TRUE(until([&](const auto& all) { return focusIn(all) != before; })) << lastTree();
    }
    ASSERT_TRUE(named(focusIn(last), "Discover")) << lastTree();
    keys({"Left"});
    ASSERT_TRUE(until([&](const auto& all) { return named(focusIn(all), "Keywords"); })) << lastTree();
    keys({"Return"});
    ASSERT_TRUE(until([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const ShownElement& e) {
            return e.shown() && e.leaf.rfind("table \"Tracked keywords, ", 0) == 0;
        });
    })) << lastTree();

    // A new country: All Countries, its "New country", the United Kingdom
    // chosen with Return in the search, tracked with Return on "Track" and
    // opened with Return.
    keys({"ctrl+0"});
    ASSERT_TRUE(walkTo("Tab", "push button \"New country\"", 20)) << lastTree();
    keys({"space"});
    ASSERT_TRUE(untilShown("label \"Pick a country to see where its first keywords come from\"")) << lastTree();
    ASSERT_TRUE(untilFocus("text \"Country or code\"")) << lastTree();
    type("gb");
    keys({"Return"});
    ASSERT_TRUE(untilShown("push button \"Track 7 words \u21A9\"")) << lastTree();
    // Return again in the search only chooses the country chosen already.
    keys({"Return"});
    ASSERT_TRUE(walkTo("Tab", "push button \"Track 7 words \u21A9\"", 30)) << lastTree();
    EXPECT_EQ(rows("SELECT count(*) FROM tracked WHERE app_id='2222222222' AND cc='gb'"), std::vector<std::string>{"0"});
    keys({"Return"});
    EXPECT_TRUE(untilRows("SELECT count(*) FROM tracked WHERE app_id='2222222222' AND cc='gb'", {"7"}));
    ASSERT_TRUE(untilShown("push button \"Open United Kingdom \u21A9\"")) << lastTree();
    keys({"Return"});
    ASSERT_TRUE(untilShown("push button \"Country, United Kingdom\"")) << lastTree();
    EXPECT_NE(TestKit::readFile(conf()).find("\nshell.cc=gb\n"), std::string::npos) << TestKit::readFile(conf());
    EXPECT_TRUE(others().empty()) << "the sheet stayed open";
}

}  // namespace

namespace {

// A rank check of an app with 400 keywords marks the app's data changed
// after each batch; Discover, open meanwhile, keeps the ticks the user took
// off and asks the store for no more hints.
TEST_F(KeyboardRun, DiscoverKeepsTheUsersTicksThroughARankCheck) {
    std::string many = "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ";
    for (int i = 0; i < 400; ++i)
        many += std::string(i ? "," : "") + "('2222222222','us','tide word " + std::to_string(i) + "','2026-01-02','manual')";
    database.seed(many + ";");
    ASSERT_TRUE(untilShown("frame \"Gearline\"")) << "the window serves no tree\n" << lastTree();
    keys({"ctrl+k"});
    ASSERT_TRUE(untilFocus("text \"Go to an app, country or keyword\"")) << lastTree();
    type("Tide");
    ASSERT_TRUE(untilShown("list item \"Tidewatch\"")) << lastTree();
    keys({"Return"});
    ASSERT_TRUE(untilShown("table \"Tracked keywords, 405 rows\"")) << lastTree();

    keys({"ctrl+2"});
    ASSERT_TRUE(untilFocus("text \"Search prefix\"")) << lastTree();
    type("sail");
    keys({"Return"});
    auto ticks = [&] {
        std::vector<bool> on;
        for (const ShownElement& e : shown("check box \"sail"))
            if (e.path.find("Sections") == std::string::npos) on.push_back(e.has("checked"));
        return on;
    };
    // Every phrase is ticked at first; the user takes the ticks off the first two.
    ASSERT_TRUE(until([&](const auto&) { return ticks() == std::vector<bool>(4, true); })) << lastTree();
    keys({"Down", "space", "Down", "space"});
    const std::vector<bool> chosen{false, false, true, true};
    ASSERT_TRUE(until([&](const auto&) { return ticks() == chosen; })) << lastTree();
    ASSERT_EQ(store.requests(FakeAppStore::kHints).size(), 1u);

    // Check Ranks shows the keywords board, where the check stores batches
    // of 25; each batch it stores marks the app's data changed. Back on
    // Discover meanwhile, the ticks stay as the user left them.
    keys({"ctrl+r"});
    ASSERT_TRUE(until([](const auto& all) {
        return std::any_of(all.begin(), all.end(), [](const ShownElement& e) {
            return e.shown() && e.leaf.rfind("table \"Tracked keywords, ", 0) == 0;
        });
    })) << lastTree();
    keys({"ctrl+2"});
    ASSERT_TRUE(until([&](const auto&) { return !ticks().empty(); })) << lastTree();
    const std::string stored = "SELECT count(DISTINCT term) >= 75 FROM ranks WHERE app_id='2222222222' AND cc='us'";
    const auto end = std::chrono::steady_clock::now() + 90s;
    while (std::chrono::steady_clock::now() < end && rows(stored) != std::vector<std::string>{"1"}) {
        last = tree();
        ASSERT_EQ(ticks(), chosen) << "a rank landing changed the ticks\n" << lastTree();
        std::this_thread::sleep_for(250ms);
    }
    ASSERT_EQ(rows(stored), std::vector<std::string>{"1"}) << "the check stored less than three batches";
    last = tree();
    EXPECT_EQ(ticks(), chosen) << lastTree();
    EXPECT_EQ(store.requests(FakeAppStore::kHints).size(), 1u) << "Discover asked the store again";
    // Kept for a look when OSTRALYN_SHOTS names a folder.
    if (const char* folder = std::getenv("OSTRALYN_SHOTS"))
        tool({"import", "-window", "root", (fs::path(folder) / "discover-ticks.png").string()});
}

}  // namespace
