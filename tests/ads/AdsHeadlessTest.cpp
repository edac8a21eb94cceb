/*
 * Checks the three modes that run without a window, --pop-request, --keep-alive and
 * --refresh-popularity, by the files they leave. Each run of the program is expected to exit with
 * 0 even when Apple Ads fails, so the outcome has to be read from the answer file, the session
 * file or the refresh log. AdsHeadlessTest hands a child process an environment, a temporary
 * database and the address of a fake console. AdsHeadlessModeTest calls the same modes directly
 * with Surroundings made from a ConsoleRig, whose clock makes long waits instant. In both, the
 * session is checked before any keyword is asked about, so a test has to set up the page or
 * console first.
 */
#include "ads/AdsHeadless.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>

#include "ads/AdsShared.h"
#include "ads/ConsoleRig.h"
#include "base/LogFile.h"
#include "engine/Engine.h"
#include "fakes/FakeAdsConsole.h"
#include "support/RefusingPort.h"
#include "support/TestKit.h"

// The headless popularity modes through the real executable, against the fake
// console, once per mode and outcome that proves quickly. Each run gets its own
// home; there is no Secret Service on the (missing) session bus, so the cookie
// vault only logs that it failed. The outcomes that wait ten probes 3 s apart
// run the same mode functions in this process on the console rig's fake clock.

namespace {

namespace fs = std::filesystem;

// A test changes the fake, the database or env first and then calls run(), which passes env as it
// stands at that moment. Several runs in one test share the same home, so files of an earlier run
// are still there unless removed.
class AdsHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This assignment replaces the whole map, so VT_DB has to be added after it.
        env = fake.home(home.path());
        env["VT_DB"] = db.path().string();
        // The {day:-3} marks stand for a day counted back from today, which keeps the rows equally
        // old whenever the test runs. Keywords are tracked for two apps in two countries, so a
        // refresh has two pairs to go through.
        db.seed("INSERT INTO added_apps (app_id, name, cc, added) VALUES ('111', 'Mine', 'us', '{day:-3}');"
                "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
                " ('111', 'us', 'cat', '{day:-3}', 'user'), ('111', 'us', 'dog', '{day:-3}', 'user'),"
                " ('111', 'us', 'emu', '{day:-3}', 'user'), ('222', 'gb', 'fox', '{day:-3}', 'user');");
        // "emu" is tracked but gets no popularity here, and app 222 is not among the owned ones;
        // the refresh test relies on both. "photo editor" is not tracked but is what the session
        // probe asks about.
        fake.own("111", {{"cat", 40}, {"dog", 12}, {"photo editor", 61}});
    }

    TestKit::Run run(const std::vector<std::string>& arguments) { return TestKit::ostralyn(arguments, env); }

    std::string sessionLog() const { return TestKit::readFile(home / "state/Ostralyn/Ostralyn-cookies.log"); }
    Engine::Value json(const fs::path& path) const { return Engine::Value::parse(TestKit::readFile(path)); }
    static unsigned mode(const fs::path& path) {
        // Starts at zero so that a file that is not there reads as mode 0 and fails the comparison
        // with 0600. The mask below drops the file type bits.
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    // Members are destroyed from last to first, so the fake console goes before the database and
    // the home folder.
    TestKit::TempDir home;
    TestKit::TempDatabase db;
    Fakes::FakeAdsConsole fake;
    std::map<std::string, std::string> env;
};

// The whole path in one run: the page loads, the probe proves the session, and the mode writes the
// session file for its owner alone, adds a log line and clears the outage marker.
TEST_F(AdsHeadlessTest, KeepAliveWithAWorkingSessionReportsSignedIn) {
    // The marker of an earlier outage. A signed-in result has to delete it, or the next outage
    // would pass without a prompt.
    TestKit::writeFile(home / "data/Ostralyn/ads-session.alerted", "");
    auto result = run({"--keep-alive"});
    EXPECT_EQ(result.status, 0);
    fs::path status = home / "data/Ostralyn/ads-session.json";
    Engine::Value session = json(status);
    EXPECT_EQ(session["ok"], true);
    EXPECT_EQ(session["state"], "signedIn");
    EXPECT_EQ(session["page"], fake.home());
    // The child process uses the real clock, so only the shape of the UTC time can be compared.
    EXPECT_TRUE(std::regex_match(session["at"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
    EXPECT_EQ(mode(status), 0600u);
    std::string log = sessionLog();
    EXPECT_NE(log.find(" keep-alive: signedIn\n"), std::string::npos) << log;
    // The probe asked the console about the added app, which it owns.
    auto asked = fake.popularityRequests();
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(asked.front().query, "adamId=111");
    EXPECT_EQ(asked.front().rejected, "");
    EXPECT_FALSE(fs::exists(home / "data/Ostralyn/ads-session.alerted"));  // the outage is over
}

// The answer goes beside the request file under a fixed name. An unknown key such as "other" is
// ignored, and the country is sent to the console in capitals but stored in small letters.
TEST_F(AdsHeadlessTest, PopRequestStoresWhatTheConsoleGave) {
    TestKit::writeFile(home / "req.json", R"({"terms":["cat","photo editor"],"cc":"us","other":1})");
    auto result = run({"--pop-request", (home / "req.json").string()});
    EXPECT_EQ(result.status, 0);
    fs::path out = home / "pop-request.out.json";
    EXPECT_EQ(json(out), Engine::Value::parse(R"({"ok":true,"stored":2})"));
    EXPECT_EQ(mode(out), 0600u);
    EXPECT_EQ(db.rows("SELECT term, pop FROM console_pop WHERE cc = 'us' ORDER BY term"),
              (std::vector<std::string>{"cat|40", "photo editor|61"}));
    auto asked = fake.popularityRequests();
    ASSERT_FALSE(asked.empty());
    // The session check has asked about its own term before, so the request for the two terms is
    // the last one recorded.
    EXPECT_EQ(Engine::Value::parse(asked.back().body),
              Engine::Value::parse(R"({"storefronts":["US"],"terms":["cat","photo editor"]})"));
}

// A page in place of the console's JSON fails the request with the JSON
// reader's own words, which the answer carries; the session log gets no line.
TEST_F(AdsHeadlessTest, PopRequestAnswersAPageInPlaceOfJSONWithTheReadersError) {
    const std::string page = "<html><body>Sign in</body></html>";
    // Scripted for "cat" alone: the session probe asks about another term and still succeeds, so
    // the failure falls on the request itself.
    fake.scriptFor("cat", {{200, page}});
    TestKit::writeFile(home / "req.json", R"({"terms":["cat"],"cc":"us"})");
    EXPECT_EQ(run({"--pop-request", (home / "req.json").string()}).status, 0);
    // The expected words come from the same reader on the same page, so the test does not depend
    // on how the JSON library phrases them.
    std::string reader;
    try {
        (void)Engine::Value::parse(page);
    } catch (const std::exception& error) {
        reader = error.what();
    }
    ASSERT_FALSE(reader.empty());
    EXPECT_EQ(json(home / "pop-request.out.json"), (Engine::Value{{"ok", false}, {"error", reader}}));
    EXPECT_EQ(sessionLog().find("popularities"), std::string::npos) << sessionLog();
    EXPECT_EQ(db.rows("SELECT term FROM console_pop"), std::vector<std::string>{});
}

// The answer tells the two failures apart, because the caller needs different advice: sign in, or
// try again later. In neither case is a keyword asked about.
TEST_F(AdsHeadlessTest, PopRequestNamesTheSessionStateWhenTheCheckFails) {
    TestKit::RefusingPort closed;
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* answer;
    };
    // The second case points the home folder at a port that refuses connections. The signed-out
    // setting of the first case stays on but no longer matters, as the fake is not reached.
    const std::vector<Case> cases = {
        {"signed out", [&] { fake.setSignedOut(true); },
         R"({"ok":false,"error":"NOT SIGNED IN to Apple Ads: open Ostralyn > Apple Ads sign-in"})"},
        {"console down", [&] { fake.home(home.path(), "console.localhost:" + std::to_string(closed.port())); },
         R"({"ok":false,"error":"Apple Ads unreachable (offline or Apple is down); try again later"})"},
    };
    // One check each: the spacing between checks is tested in process on the fake clock.
    TestKit::writeFile(home / "req.json", R"({"terms":["cat"],"cc":"us","tries":1})");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(run({"--pop-request", (home / "req.json").string()}).status, 0);
        EXPECT_EQ(json(home / "pop-request.out.json"), Engine::Value::parse(c.answer));
    }
    EXPECT_TRUE(fake.popularityRequests().empty());
}

// The request file is judged before the console is used, and one wrong element spoils the whole
// request: with ["cat",3] the mode does not go on with "cat" alone.
TEST_F(AdsHeadlessTest, PopRequestAnswersBadRequestFilesWithoutAskingTheConsole) {
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file at all
    };
    const std::vector<Case> cases = {
        {"missing file", std::nullopt},
        {"not JSON", "terms: cat"},
        {"a number among the terms", R"({"terms":["cat",3],"cc":"us"})"},
        {"no country", R"({"terms":["cat"]})"},
        {"a pipe, not a file", "fifo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir folder;
        // An old success lies where the answer goes. The mode has to overwrite it even for a file
        // it cannot read, or the caller would take "stored: 9" for its own result.
        TestKit::writeFile(folder / "pop-request.out.json", R"({"ok":true,"stored":9})");
        // An optional without content is unequal to "fifo" and also fails the next test, so for
        // the missing file nothing is written.
        if (c.content == "fifo")
            ASSERT_EQ(::mkfifo((folder / "req.json").c_str(), 0600), 0);  // must not block the mode
        else if (c.content)
            TestKit::writeFile(folder / "req.json", *c.content);
        EXPECT_EQ(run({"--pop-request", (folder / "req.json").string()}).status, 0);
        EXPECT_EQ(json(folder / "pop-request.out.json"),
                  Engine::Value::parse(R"({"ok":false,"error":"bad request file"})"));
    }
    EXPECT_TRUE(fake.popularityRequests().empty());
}

// Each line holds what the pair's refresh stored: a value measured yesterday
// is not fetched again and does not count.
TEST_F(AdsHeadlessTest, RefreshWritesOneCountLinePerTrackedAppAndCountry) {
    // Adds a second keyword to the pair 222 gb with a value of 33 from yesterday, recent enough to
    // be left alone.
    db.seed("INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('222', 'gb', 'owl', '{day:-3}', 'user');"
            "INSERT INTO console_pop VALUES ('{day:-1}', 'gb', 'owl', 33, 'console');");
    auto result = run({"--refresh-popularity"});
    EXPECT_EQ(result.status, 0);
    std::string text = TestKit::readFile(home / "data/Ostralyn/popularity-refresh.log");
    // Three for 111 us are cat, dog and emu. The pair 222 gb tracks fox and owl, but owl was not
    // fetched, which leaves 1.
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n111 us: 3\n222 gb: 1\n)"))) << text;
    // owl keeps its 33. The keywords that were given no popularity, emu and fox, are stored as 5
    // and not left out, which is why they count in the log.
    EXPECT_EQ(db.rows("SELECT cc, term, pop FROM console_pop ORDER BY cc, term"),
              (std::vector<std::string>{"gb|fox|5", "gb|owl|33", "us|cat|40", "us|dog|12", "us|emu|5"}));
}

// The pop request goes before the keep-alive, and the keep-alive before the refresh. Exactly one
// mode runs, so the files of the other two must be absent. No req.json is written, but even the
// answer to a bad request shows which mode ran.
TEST_F(AdsHeadlessTest, TheFirstModeInTheFixedOrderRunsWhateverTheArgumentOrder) {
    const fs::path session = home / "data/Ostralyn/ads-session.json";
    const fs::path refreshed = home / "data/Ostralyn/popularity-refresh.log";
    const fs::path answered = home / "pop-request.out.json";
    struct Case {
        std::vector<std::string> arguments;
        fs::path written;
    };
    const std::vector<Case> cases = {
        {{"--refresh-popularity", "--keep-alive"}, session},
        {{"--keep-alive", "--pop-request", (home / "req.json").string()}, answered},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        // Clears what the case before wrote, which would otherwise look like a second mode having
        // run.
        for (const auto& file : {session, refreshed, answered}) fs::remove(file);
        EXPECT_EQ(run(c.arguments).status, 0);
        for (const auto& file : {session, refreshed, answered}) EXPECT_EQ(fs::exists(file), file == c.written) << file;
    }
}

TEST_F(AdsHeadlessTest, AsRootWithTheSandboxOnTheModesSayWhyInsteadOfStartingTheWebEngine) {
    if (::geteuid() != 0) GTEST_SKIP() << "Chromium refuses only root";
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "";  // removed from the child's environment
    env["QTWEBENGINE_CHROMIUM_FLAGS"] = "";
    // Taken from the function that words the refusal, so a new wording does not break the test;
    // value() throws if there is no refusal. The same sentence then has to turn up in each mode's
    // own place: the answer's error, the session file with its log line, and the refresh log.
    const std::string why = AdsShared::webEngineRefusal(0, nullptr, nullptr).value();

    TestKit::writeFile(home / "req.json", R"({"terms":["cat"],"cc":"us"})");
    auto asked = run({"--pop-request", (home / "req.json").string()});
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(json(home / "pop-request.out.json"), (Engine::Value{{"ok", false}, {"error", why}}));

    auto kept = run({"--keep-alive"});
    EXPECT_EQ(kept.status, 0) << kept.err;
    Engine::Value session = json(home / "data/Ostralyn/ads-session.json");
    EXPECT_EQ(session["ok"], false);
    EXPECT_EQ(session["state"], "unreachable");
    EXPECT_EQ(session["error"], why);
    EXPECT_NE(sessionLog().find(" keep-alive: unreachable (" + why + ")\n"), std::string::npos) << sessionLog();

    auto refreshed = run({"--refresh-popularity"});
    EXPECT_EQ(refreshed.status, 0) << refreshed.err;
    std::string text = TestKit::readFile(home / "data/Ostralyn/popularity-refresh.log");
    // The first line is the time of the run, so the comparison starts after the first line break.
    EXPECT_EQ(text.substr(text.find('\n') + 1), why + "\n");

    EXPECT_TRUE(fake.popularityRequests().empty());
}

// A desktop program without the web page library beside it (Qt WebEngine not
// installed, say) still runs its modes, and they say why Apple Ads is missing.
TEST_F(AdsHeadlessTest, WithoutTheWebPageLibraryTheModesSayAppleAdsIsNotAvailable) {
    TestKit::TempDir alone;
    const fs::path desktop = alone / "ostralyn-desktop";
    // The library is looked for beside the executable, so a copy alone in a folder is enough to
    // make it missing while the build stays untouched.
    fs::copy_file(fs::path(TestKit::buildDir()) / "ostralyn-desktop", desktop);
    // Switches the sandbox off so that a run as root is not refused for that reason and the
    // missing library is what gets reported.
    env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";
    // The part in brackets is the system loader's own message, starting with the full path it
    // tried.
    const std::string why = "Apple Ads is not available: its web page library could not be loaded (" +
                            (alone / "libostralyn-web.so").string() +
                            ": cannot open shared object file: No such file or directory).";

    // run() would start the program in the build folder, where the library is present, so the copy
    // is started by its path.
    auto kept = TestKit::runProgram({desktop.string(), "--keep-alive"}, env, std::nullopt, TestKit::kChildBound);
    EXPECT_EQ(kept.status, 0) << kept.err;
    Engine::Value session = json(home / "data/Ostralyn/ads-session.json");
    EXPECT_EQ(session["ok"], false);
    EXPECT_EQ(session["state"], "unreachable");
    EXPECT_EQ(session["error"], why);

    TestKit::writeFile(home / "req.json", R"({"terms":["cat"],"cc":"us"})");
    auto asked = TestKit::runProgram({desktop.string(), "--pop-request", (home / "req.json").string()}, env,
                                     std::nullopt, TestKit::kChildBound);
    EXPECT_EQ(asked.status, 0) << asked.err;
    EXPECT_EQ(json(home / "pop-request.out.json"), (Engine::Value{{"ok", false}, {"error", why}}));
    EXPECT_TRUE(fake.popularityRequests().empty());
}

// Every mode function here runs on the test's own thread, and the console's state, the sleeps and
// the log lines can be read directly afterwards.
class AdsHeadlessModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.hosts = AdsHosts{"console.localhost:8443", "signin.localhost:8443", "signup.localhost:8443", "localhost"};
        rig.make();
    }

    // Reads rig.console at the time of the call and does not own it, so the console must be set up
    // before and stay alive during the mode. The console and the modes write to the same rig.logs,
    // which shows the order of their lines. Alerts are recorded with the flag they were given.
    AdsHeadless::Surroundings around() {
        AdsHeadless::Surroundings surroundings;
        surroundings.console = rig.console.get();
        surroundings.log = [this](const std::string& line) { rig.logs.push_back(line); };
        surroundings.alertOncePerOutage = [this](bool signedIn) { alerts.push_back(signedIn); };
        surroundings.dataFolder = folder;
        return surroundings;
    }
    Engine::Value session() const { return Engine::Value::parse(TestKit::readFile(folder / "ads-session.json")); }
    // What the check slept: ten probes, 3 s apart.
    static std::vector<std::chrono::milliseconds> tenProbes() {
        // Nine pauses lie between ten probes; none follows the last.
        return std::vector<std::chrono::milliseconds>(9, std::chrono::seconds(3));
    }

    ConsoleRig rig;
    // Puts the rig's clock in place for as long as the fixture lives. It refers to rig, so it has
    // to be declared after it.
    Clock::Scoped scoped{rig.clock};
    TestKit::TempDir data;
    // Only a path at first: a test that needs the folder creates it, and the last test relies on
    // its absence. It is built from data, which therefore comes before it.
    fs::path folder = data / "Ostralyn";
    std::vector<bool> alerts;
};

// The session stays signed out through all ten probes, each settled by the page's address without
// a call. The address loses its query in both the session file and the log line, so the token is
// written to neither.
TEST_F(AdsHeadlessModeTest, KeepAliveOnTheSignInPageReportsSignedOutWithoutItsQuery) {
    fs::create_directories(folder);
    // An earlier success that has to be replaced as a whole, with the file ending up readable by
    // its owner alone.
    TestKit::writeFile(folder / "ads-session.json", R"({"ok":true,"state":"signedIn"})");
    rig.page.setUrl("http://signin.localhost:8443/signin?token=secret-token");
    // Ends the page's loading; without it the check would add its half-second waits to the pauses
    // compared below.
    rig.console->loadFinished();
    AdsHeadless::keepAlive(around());

    const std::string page = "http://signin.localhost:8443/signin";
    EXPECT_EQ(session(), (Engine::Value{{"ok", false},
                                        {"state", "signedOut"},
                                        {"at", LogFile::timeStamp(rig.clock.now())},
                                        {"page", page}}));
    struct stat info {};
    ::stat((folder / "ads-session.json").c_str(), &info);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(rig.clock.sleeps(), tenProbes());
    EXPECT_EQ(rig.logs, std::vector<std::string>{"keep-alive: signedOut (page: " + page + ")"});
    EXPECT_TRUE(rig.page.calls().empty());
    EXPECT_EQ(alerts, std::vector<bool>{false});  // one sign-in prompt per outage
}

// A "tries" of 1 to 10 sets the number of checks (the tool server asks for
// two); any other value is ignored like every other key, leaving ten.
TEST_F(AdsHeadlessModeTest, PopRequestChecksTheSessionAsOftenAsItAsks) {
    rig.page.setUrl("http://signin.localhost:8443/signin");
    rig.console->loadFinished();
    fs::create_directories(folder);
    const struct Case {
        const char* tries;
        // One less than the number of checks: "tries" of 2 gives one pause. Values out of range,
        // the text "2" and the fraction 2.5 fall back to ten checks and so to nine pauses.
        std::size_t pauses;
    } cases[] = {{"2", 1}, {"1", 0}, {"10", 9}, {"0", 9}, {"11", 9}, {"\"2\"", 9}, {"2.5", 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tries);
        // The clock keeps the sleeps of all cases, so each case compares just those added after
        // this point.
        const std::size_t before = rig.clock.sleeps().size();
        TestKit::writeFile(folder / "req.json", std::string(R"({"terms":["cat"],"cc":"us","tries":)") + c.tries + "}");
        AdsHeadless::popRequest(around(), (folder / "req.json").string());
        EXPECT_EQ(TestKit::readFile(folder / "pop-request.out.json"),
                  R"({"error":"NOT SIGNED IN to Apple Ads: open Ostralyn > Apple Ads sign-in","ok":false})");
        const std::vector<std::chrono::milliseconds> all = rig.clock.sleeps();
        EXPECT_EQ(std::vector<std::chrono::milliseconds>(all.begin() + before, all.end()),
                  std::vector<std::chrono::milliseconds>(c.pauses, std::chrono::seconds(3)));
    }
}

// The failed load ends the loading, so the check goes straight to its ten probes. With no address
// to show, the file and the log say "no page". The file has no "error" key, which is kept for a
// console that could not be had at all.
TEST_F(AdsHeadlessModeTest, KeepAliveWithTheConsoleDownReportsUnreachable) {
    rig.console->loadFailed("ConnectionErrorDomain", -102);
    AdsHeadless::keepAlive(around());

    Engine::Value written = session();
    EXPECT_EQ(written["ok"], false);
    EXPECT_EQ(written["state"], "unreachable");
    EXPECT_EQ(written["page"], "no page");
    EXPECT_FALSE(written.contains("error"));
    EXPECT_EQ(rig.clock.sleeps(), tenProbes());
    EXPECT_EQ(rig.logs, (std::vector<std::string>{"console load failed: ConnectionErrorDomain -102",
                                                  "keep-alive: unreachable (page: no page)"}));
    EXPECT_TRUE(alerts.empty());  // no prompt while unreachable
}

// A missing console is reported in each mode's usual file with the given reason and without any
// waiting. It counts as unreachable and not as signed out, so no sign-in prompt is raised.
TEST_F(AdsHeadlessModeTest, WithoutAConsoleEachModeWritesWhy) {
    AdsHeadless::Surroundings none = around();
    none.console = nullptr;
    none.unavailable = "no console here";
    fs::create_directories(folder);

    // Lies outside the program's data folder on purpose of the check below: the answer follows the
    // request file and does not go to the data folder.
    TestKit::writeFile(data / "req.json", R"({"terms":["cat"],"cc":"us"})");
    AdsHeadless::popRequest(none, (data / "req.json").string());
    EXPECT_EQ(TestKit::readFile(data / "pop-request.out.json"), R"({"error":"no console here","ok":false})");

    // A bad request file is still named first.
    TestKit::writeFile(data / "req.json", "terms: cat");
    AdsHeadless::popRequest(none, (data / "req.json").string());
    EXPECT_EQ(TestKit::readFile(data / "pop-request.out.json"), R"({"error":"bad request file","ok":false})");

    AdsHeadless::keepAlive(none);
    EXPECT_EQ(session(), (Engine::Value{{"ok", false},
                                        {"state", "unreachable"},
                                        {"at", LogFile::timeStamp(rig.clock.now())},
                                        {"page", "no page"},
                                        {"error", "no console here"}}));
    EXPECT_EQ(rig.logs, std::vector<std::string>{"keep-alive: unreachable (no console here)"});

    AdsHeadless::refreshAll(none);
    EXPECT_EQ(TestKit::readFile(folder / "popularity-refresh.log"),
              LogFile::timeStamp(rig.clock.now()) + "\nno console here\n");
    EXPECT_TRUE(alerts.empty());
}

// Each pair's line holds what its refresh returned, the values this run
// stored, or why it failed; the earlier log goes as a whole. Without the
// data folder the refresh makes none and writes nothing.
TEST_F(AdsHeadlessModeTest, TheRefreshLogHoldsWhatEachPairsRefreshReturned) {
    fs::create_directories(folder);
    TestKit::writeFile(folder / "popularity-refresh.log", "2026-01-01T00:00:00Z\n9999999999 fr: 40\n");
    rig.remembered = "1111111111";
    // Answers the console's own commands. need-pop names the keywords of a pair that still want a
    // value: two for the first app, none for the second, and an error for the third. A command not
    // expected here throws and would show up in the log.
    rig.engine = [](const Engine::Command& command) -> Engine::Value {
        if (command.at(0) == "added-apps") return {{"ok", true}, {"apps", Engine::Value::array()}};
        if (command.at(0) != "need-pop") throw std::runtime_error("unexpected command " + command.at(0));
        if (command.at(1) == "1111111111") return {{"ok", true}, {"terms", {"cat", "dog"}}};
        if (command.at(1) == "2222222222") return {{"ok", true}, {"terms", Engine::Value::array()}};
        throw std::runtime_error("database is locked");
    };
    rig.onConsole();
    // Replies are used in the order they are queued, so the one for the session check has to come
    // before the keywords' values.
    rig.page.reply(200, R"({"data":[{"name":"photo editor","popularity":20}]})");  // the session check
    // Both keywords of the first pair; the second pair has none to fetch.
    rig.page.reply(200, R"({"data":[{"name":"cat","popularity":40},{"name":"dog","popularity":12}]})");
    AdsHeadless::Surroundings surroundings = around();
    surroundings.engine = [](const Engine::Command& command) -> Engine::Value {
        EXPECT_EQ(command, Engine::Command{"pairs"});
        // The "terms" numbers 7, 4 and 1 differ from the counts in the log, 2 and 0, which shows
        // that the log counts stored values and not tracked keywords.
        return Engine::Value::parse(R"({"ok":true,"pairs":[{"app_id":"1111111111","cc":"us","terms":7},)"
                                    R"({"app_id":"2222222222","cc":"gb","terms":4},)"
                                    R"({"app_id":"3333333333","cc":"us","terms":1}]})");
    };
    AdsHeadless::refreshAll(surroundings);
    // The third pair's failure becomes the text of its own line, and the lines of the pairs before
    // it stay.
    EXPECT_EQ(TestKit::readFile(folder / "popularity-refresh.log"),
              LogFile::timeStamp(rig.clock.now()) +
                  "\n1111111111 us: 2\n2222222222 gb: 0\n3333333333 us: database is locked\n");

    fs::remove_all(folder);
    AdsHeadless::refreshAll(surroundings);
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
