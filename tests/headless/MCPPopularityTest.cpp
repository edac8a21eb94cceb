/*
 * Checks how keyword_popularity combines stored values with a fetch from the ads console. Rig
 * calls the tool directly with scripted reads and a scripted fetch outcome, which covers each
 * outcome and a failing second read. askToolServer goes the whole way instead: it seeds a
 * database, starts the real server against a fake console and returns the tool's reply. In both,
 * stored terms keep their values whatever the console does, and just the missing ones are asked
 * for.
 */
#include <gtest/gtest.h>

#include "fakes/FakeAdsConsole.h"
#include "headless/McpPipe.h"
#include "headless/MCPServer.h"
#include "support/TestKit.h"

using MCPServer::AdsOutcome;
using MCPServer::Value;

namespace {

// This text and the next are compared whole with the reply's note, so a change of wording in the
// server has to be made here too.
const char* const kSignedOut =
    "Not signed in to Apple Ads: open Ostralyn > Apple Ads sign-in to fetch popularity for new keywords.";
const char* const kUnreachable =
    "Apple Ads can't be reached right now (offline or Apple is down). Showing the popularity already known; "
    "try again later.";

// "keyword_popularity" with a scripted store and console: the store's reads in
// turn (an empty one throws), what the console makes of the fetch.
struct Rig {
    // Used up in order by the scripted store; a read past the end throws std::out_of_range.
    std::vector<std::optional<Engine::KnownPop>> reads;
    AdsOutcome outcome;
    std::vector<std::pair<std::string, std::vector<std::string>>> fetched;
    int read = 0;

    // Runs the tool without the JSON-RPC layer around it, so an exception from the tool reaches
    // the test.
    Value call(const std::string& arguments) {
        MCPServer::Backend backend;
        backend.knownPop = [this](const std::string&, const std::vector<std::string>&) {
            auto& next = reads.at(read++);
            if (!next) throw Engine::Failure("database is locked");
            return *next;
        };
        backend.ads.fetch = [this](const std::string& cc, const std::vector<std::string>& terms) {
            fetched.push_back({cc, terms});
            return outcome;
        };
        // An exception_ptr has to be rethrown to get at its text. The prefix shows in the note
        // that the message came through this function.
        backend.ads.plain = [](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const std::exception& e) {
                return std::string("plain: ") + e.what();
            }
        };
        for (const auto& tool : MCPServer::catalogue(backend))
            if (tool.name == "keyword_popularity") return tool.run(MCPServer::Input{Value::parse(arguments)});
        throw std::runtime_error("no keyword_popularity tool");
    }
};

TEST(MCPPopularity, MissingValuesGoThroughTheConsoleAndNothingFailsAfterTheFirstRead) {
    // The first read knows "cat" and lacks two terms. The second has gained "emu" with 22 and
    // still lacks "yak".
    const Engine::KnownPop first{{{"cat", 40}}, {"emu", "yak"}};
    const Engine::KnownPop second{{{"cat", 40}, {"emu", 22}}, {"yak"}};
    struct Case {
        const char* name;
        AdsOutcome outcome;
        std::optional<Engine::KnownPop> secondRead;  // none: the second read throws
        Value note;
        Value emu;
        Value missing;
        int reads;
    };
    // Only a stored outcome leads to a second read. If that read throws, the values of the first
    // one stand and the error becomes the note, so "emu" stays null and missing. The other
    // outcomes stop after one read.
    const std::vector<Case> cases = {
        {"stored, read again", {AdsOutcome::Kind::stored, ""}, second, nullptr, 22, {"yak"}, 2},
        {"stored, second read fails", {AdsOutcome::Kind::stored, ""}, std::nullopt, "plain: database is locked",
         nullptr, {"emu", "yak"}, 2},
        {"signed out", {AdsOutcome::Kind::signedOut, ""}, second, kSignedOut, nullptr, {"emu", "yak"}, 1},
        {"unreachable", {AdsOutcome::Kind::unreachable, ""}, second, kUnreachable, nullptr, {"emu", "yak"}, 1},
        {"fetch failed", {AdsOutcome::Kind::failed, "Apple Ads is limiting requests right now."}, second,
         "Apple Ads is limiting requests right now.", nullptr, {"emu", "yak"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig{{first, c.secondRead}, c.outcome};
        // "Cat" and "GB" are given in capitals to show that the reply and the fetch use "cat" and
        // "gb".
        Value reply = rig.call(R"({"terms":["Cat","emu","yak"],"country":"GB","app_id":"42"})");
        EXPECT_EQ(reply["ok"], true);
        EXPECT_EQ(reply["note"], c.note);
        EXPECT_EQ(reply["terms"][0], (Value{{"term", "cat"}, {"popularity", 40}}));
        EXPECT_EQ(reply["terms"][1], (Value{{"term", "emu"}, {"popularity", c.emu}}));
        EXPECT_EQ(reply["missing"], c.missing);
        EXPECT_EQ(rig.read, c.reads);
        ASSERT_EQ(rig.fetched.size(), 1u);
        EXPECT_EQ(rig.fetched[0].first, "gb");
        // Just the terms the first read lacked are fetched, so "cat" is not among them.
        EXPECT_EQ(rig.fetched[0].second, (std::vector<std::string>{"emu", "yak"}));
    }
}

TEST(MCPPopularity, NothingMissingNeverReachesTheConsole) {
    Rig rig{{Engine::KnownPop{{{"cat", 40}}, {}}}, {AdsOutcome::Kind::stored, ""}};
    EXPECT_EQ(rig.call(R"({"terms":["cat"]})")["note"], nullptr);
    EXPECT_TRUE(rig.fetched.empty());
    // A bad app id stops the call before the console is asked.
    Rig bad{{Engine::KnownPop{{}, {"cat"}}}, {AdsOutcome::Kind::stored, ""}};
    // "cat" is missing from the store here, so it is the bad id alone that keeps the console from
    // being asked.
    EXPECT_EQ(TestKit::failureOf([&] { bad.call(R"({"terms":["cat"],"app_id":"x"})"); }),
              "app_id must be an App Store numeric id, like 1234567890");
    EXPECT_TRUE(bad.fetched.empty());
}

// "keyword_popularity" for "cat" (stored) and "emu" (missing) through the
// built tool server, whose console is the desktop executable's popularity mode
// against `fake`; the tool's reply as JSON.
nlohmann::json askToolServer(const Fakes::FakeAdsConsole& fake) {
    TestKit::TempDir home;
    TestKit::TempDatabase db;
    // No country is sent with the call below; both rows are for "us", which is also the country in
    // the reply.
    db.seed("INSERT INTO added_apps (app_id, name, cc, added) VALUES ('111', 'Mine', 'us', '{day:-3}');"
            "INSERT INTO console_pop (day, cc, term, pop, source) VALUES ('{day:-1}', 'us', 'cat', 40, 'console');");
    auto env = fake.home(home.path());
    env["VT_DB"] = db.path().string();
    McpPipe server(env);
    server.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"keyword_popularity",)"
                R"("arguments":{"terms":["cat","emu"]}}})"
                "\n");
    auto reply = nlohmann::json::parse(server.readLine());
    server.closeInput();
    // GoogleTest's fatal ASSERT macros can't be used in a function that returns a value.
    EXPECT_EQ(server.wait(), 0);
    // An error reply has no result. The null returned for it also fails the caller's comparison.
    if (!reply.contains("result")) {
        ADD_FAILURE() << reply.dump();
        return nullptr;
    }
    return nlohmann::json::parse(reply["result"]["content"][0]["text"].get<std::string>());
}

// The tool server's console, end to end: the missing term is fetched from the
// fake console, stored and read back in the reply.
TEST(MCPPopularity, ToolServerFetchesMissingTermsThroughTheConsole) {
    Fakes::FakeAdsConsole fake;
    fake.own("111", {{"emu", 33}});
    EXPECT_EQ(askToolServer(fake), nlohmann::json::parse(R"({"ok":true,"country":"us","note":null,"missing":[],
                  "terms":[{"term":"cat","popularity":40},{"term":"emu","popularity":33}]})"));
    auto asked = fake.popularityRequests();
    // Stops the test before back() is called on an empty list.
    ASSERT_FALSE(asked.empty());
    EXPECT_EQ(nlohmann::json::parse(asked.back().body)["terms"], nlohmann::json::array({"emu"}));
}

// The child's verdict on the session reaches the note; what is stored still shows.
TEST(MCPPopularity, ToolServerNotesASignedOutConsole) {
    Fakes::FakeAdsConsole fake;
    fake.own("111", {{"emu", 33}});
    // The console still holds 33 for "emu", so the null in the reply comes from the sign-out.
    fake.setSignedOut(true);
    nlohmann::json expected = {{"ok", true},      {"country", "us"}, {"note", kSignedOut}, {"missing", {"emu"}},
                               {"terms", {{{"term", "cat"}, {"popularity", 40}}, {{"term", "emu"}, {"popularity", nullptr}}}}};
    EXPECT_EQ(askToolServer(fake), expected);
    // Signed out, the console is not even asked for popularity.
    EXPECT_TRUE(fake.popularityRequests().empty());
}

}  // namespace
