#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <regex>

#include "engine/Engine.h"
#include "fakes/FakeAdsConsole.h"
#include "support/RefusingPort.h"
#include "support/TestKit.h"

// The headless popularity modes through the real executable, against the fake
// console. Each run gets its own home; there is no Secret Service on the
// (missing) session bus, so the cookie vault only logs that it failed.

namespace {

namespace fs = std::filesystem;

class AdsHeadlessTest : public ::testing::Test {
protected:
    void SetUp() override {
        env = fake.home(home.path());
        env["VT_DB"] = db.path().string();
        db.seed("INSERT INTO added_apps (app_id, name, cc, added) VALUES ('111', 'Mine', 'us', '{day:-3}');"
                "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
                " ('111', 'us', 'cat', '{day:-3}', 'user'), ('111', 'us', 'dog', '{day:-3}', 'user'),"
                " ('111', 'us', 'emu', '{day:-3}', 'user'), ('222', 'gb', 'fox', '{day:-3}', 'user');");
        fake.own("111", {{"cat", 40}, {"dog", 12}, {"photo editor", 61}});
    }

    TestKit::Run run(const std::vector<std::string>& arguments) { return TestKit::ostralyn(arguments, env); }

    std::string sessionLog() const { return TestKit::readFile(home / "state/Ostralyn/Ostralyn-cookies.log"); }
    Engine::Value json(const fs::path& path) const { return Engine::Value::parse(TestKit::readFile(path)); }
    static unsigned mode(const fs::path& path) {
        struct stat info {};
        ::stat(path.c_str(), &info);
        return info.st_mode & 0777;
    }

    TestKit::TempDir home;
    TestKit::TempDatabase db;
    Fakes::FakeAdsConsole fake;
    std::map<std::string, std::string> env;
};

TEST_F(AdsHeadlessTest, KeepAliveWithAWorkingSessionReportsSignedIn) {
    TestKit::writeFile(home / "data/Ostralyn/ads-session.alerted", "");
    auto result = run({"--keep-alive"});
    EXPECT_EQ(result.status, 0);
    fs::path status = home / "data/Ostralyn/ads-session.json";
    Engine::Value session = json(status);
    EXPECT_EQ(session["ok"], true);
    EXPECT_EQ(session["state"], "signedIn");
    EXPECT_EQ(session["page"], fake.home());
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

TEST_F(AdsHeadlessTest, KeepAliveOnTheSignInPageReportsSignedOutWithoutItsQuery) {
    fake.setSignedOut(true);
    TestKit::writeFile(home / "data/Ostralyn/ads-session.json", R"({"ok":true,"state":"signedIn"})");
    auto result = run({"--keep-alive"});
    EXPECT_EQ(result.status, 0);
    Engine::Value session = json(home / "data/Ostralyn/ads-session.json");
    const std::string page = "http://" + fake.signInHost() + "/signin";
    EXPECT_EQ(session["ok"], false);
    EXPECT_EQ(session["state"], "signedOut");
    EXPECT_EQ(session["page"], page);
    std::string log = sessionLog();
    EXPECT_NE(log.find(" keep-alive: signedOut (page: " + page + ")\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("secret-token"), std::string::npos) << log;
    EXPECT_TRUE(fake.popularityRequests().empty());
    EXPECT_TRUE(fs::exists(home / "data/Ostralyn/ads-session.alerted"));  // one sign-in prompt per outage
}

TEST_F(AdsHeadlessTest, KeepAliveWithTheConsoleDownReportsUnreachable) {
    TestKit::RefusingPort closed;
    fake.home(home.path(), "console.localhost:" + std::to_string(closed.port()));
    auto result = run({"--keep-alive"});
    EXPECT_EQ(result.status, 0);
    Engine::Value session = json(home / "data/Ostralyn/ads-session.json");
    EXPECT_EQ(session["ok"], false);
    EXPECT_EQ(session["state"], "unreachable");
    std::string log = sessionLog();
    EXPECT_NE(log.find(" console load failed: ConnectionErrorDomain -102\n"), std::string::npos) << log;
    EXPECT_TRUE(std::regex_search(log, std::regex(R"( keep-alive: unreachable \(page: [^)]*\)\n)"))) << log;
    EXPECT_FALSE(fs::exists(home / "data/Ostralyn/ads-session.alerted"));  // no prompt while unreachable
}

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
    EXPECT_EQ(Engine::Value::parse(asked.back().body),
              Engine::Value::parse(R"({"storefronts":["US"],"terms":["cat","photo editor"]})"));
}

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
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir folder;
        TestKit::writeFile(folder / "pop-request.out.json", R"({"ok":true,"stored":9})");
        if (c.content) TestKit::writeFile(folder / "req.json", *c.content);
        EXPECT_EQ(run({"--pop-request", (folder / "req.json").string()}).status, 0);
        EXPECT_EQ(json(folder / "pop-request.out.json"),
                  Engine::Value::parse(R"({"ok":false,"error":"bad request file"})"));
    }
    EXPECT_TRUE(fake.popularityRequests().empty());
}

TEST_F(AdsHeadlessTest, RefreshWritesOneCountLinePerTrackedAppAndCountry) {
    auto result = run({"--refresh-popularity"});
    EXPECT_EQ(result.status, 0);
    std::string text = TestKit::readFile(home / "data/Ostralyn/popularity-refresh.log");
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\n111 us: 3\n222 gb: 1\n)"))) << text;
    EXPECT_EQ(db.rows("SELECT cc, term, pop FROM console_pop ORDER BY cc, term"),
              (std::vector<std::string>{"gb|fox|5", "us|cat|40", "us|dog|12", "us|emu|5"}));
}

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
        for (const auto& file : {session, refreshed, answered}) fs::remove(file);
        EXPECT_EQ(run(c.arguments).status, 0);
        for (const auto& file : {session, refreshed, answered}) EXPECT_EQ(fs::exists(file), file == c.written) << file;
    }
}

}  // namespace
