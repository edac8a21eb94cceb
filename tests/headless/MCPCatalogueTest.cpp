/*
 * Runs each tool of the MCPServer catalogue against a scripted backend, so no engine or network is
 * needed. A test scripts a Recorder, passes a tool name and JSON text to call, then compares the
 * commands that were sent and the value or exception that came back. The script has to be in place
 * before the call, because the backend reads it while the tool runs. Recorded commands pile up, so
 * a test that checks them starts with a fresh Recorder.
 */
#include <gtest/gtest.h>

#include <set>

#include "headless/MCPServer.h"
#include "support/TestKit.h"

using Engine::Command;
using MCPServer::Value;

namespace {

// Records every command a tool sends and answers from a script.
struct Recorder {
    std::vector<Command> sent;
    // The default reply is a success without an app_id, so add_app stops after its first step;
    // that is why its row in the table below expects a single command.
    std::function<Value(const Command&)> answer = [](const Command&) { return Value{{"ok", true}}; };
    Engine::KnownPop known;
    int lookups = 0;

    // The closures keep a pointer to this Recorder, so it must stay in place and alive for as long
    // as tools built from the backend are used.
    MCPServer::Backend backend() {
        MCPServer::Backend b;
        b.dispatch = [this](const Command& command) {
            // Recorded before answering, so a command still counts as sent when the script throws.
            sent.push_back(command);
            return answer(command);
        };
        // The arguments are ignored: a test must script have and missing to fit the terms it asks
        // for.
        b.knownPop = [this](const std::string&, const std::vector<std::string>&) {
            ++lookups;
            return known;
        };
        return b;
    }
};

// The result refers into the vector passed in, so the caller has to keep that vector alive; a
// temporary would leave it dangling.
const MCPServer::Tool& find(const std::vector<MCPServer::Tool>& tools, const std::string& name) {
    for (const auto& tool : tools)
        if (tool.name == name) return tool;
    throw std::runtime_error("no tool " + name);
}

// Runs a tool as a call does: shape check, then the action.
Value call(Recorder& recorder, const std::string& name, const std::string& arguments) {
    auto tools = MCPServer::catalogue(recorder.backend());
    const auto& tool = find(tools, name);
    Value raw = Value::parse(arguments);
    // A rejection can come from this step or from run; the tests see the exception text, not which
    // of the two threw it.
    tool.validate(raw);
    return tool.run(MCPServer::Input{raw});
}

TEST(MCPCatalogue, EveryToolSendsItsCommand) {
    struct Case {
        const char* tool;
        const char* arguments;
        // Compared whole and in order. Empty means nothing may be sent, which holds for rejected
        // input and also for keyword_popularity, which reads through knownPop instead.
        std::vector<Command> commands;
        // Null means the call must succeed.
        const char* failure = nullptr;  // thrown before any command is sent
    };
    // In the first track_keywords row, " 42" is trimmed, "Photo  Editor" is lowercased and its
    // double space collapsed, and the second spelling is then dropped as a duplicate, leaving
    // "photo editor" and "cat". An omitted country becomes "us", and a score of 5.0 is sent as
    // "5".
    const Case cases[] = {
        {"list_apps", "{}", {{"added-apps"}}},
        {"list_keywords", R"({"app_id":"42","country":"GB"})", {{"list", "42", "gb"}}},
        {"track_keywords", R"({"app_id":" 42","terms":["Photo  Editor","photo editor","cat"]})",
         {{"track", "42", "us", "photo editor", "cat"}}},
        {"track_keywords", R"({"app_id":"x","terms":["cat"]})", {},
         "app_id must be an App Store numeric id, like 1234567890"},
        {"track_keywords", R"({"app_id":"42","terms":[]})", {}, "terms must be a non-empty list of keywords"},
        {"untrack_keywords", R"({"app_id":"42","country":"de","terms":["Cat"]})", {{"untrack", "42", "de", "cat"}}},
        {"refresh_ranks", R"({"app_id":"42"})", {{"ranks", "42", "us"}}},
        // Terms, notes, tags and prefixes reach commands that read no options: unchanged.
        {"keyword_hints", R"({"country":"de","prefix":" --pho "})", {{"hints", "de", "--pho"}}},
        {"keyword_hints", R"({"prefix":"  "})", {}, "prefix is required"},
        {"discover_keywords", R"({"app_id":"42","seed":"photo"})", {{"discover", "42", "us", "photo"}}},
        {"discover_keywords", R"({"app_id":"42","seed":"--max"})", {}, "seed must not begin with --"},
        {"competitor_keywords", R"({"keyword":"photo"})", {{"competitors", "us", "photo", "--score", "0"}}},
        {"competitor_keywords", R"({"keyword":"photo","app_id":"42","score":5.0,"country":"FR"})",
         {{"competitors", "fr", "photo", "--app", "42", "--score", "5"}}},
        {"competitor_keywords", R"({"keyword":"--app 1"})", {}, "keyword must not begin with --"},
        {"app_ratings", R"({"app_id":"42"})", {{"ratings", "42", "--stored"}}},
        {"app_ratings", R"({"app_id":"42","countries":["us","GB"],"live":true})", {{"ratings", "42", "us", "gb"}}},
        {"rival_ratings", R"({"app_id":"42","country":"jp"})", {{"rivals", "42", "jp"}}},
        {"watch_rivals", R"({"app_id":"42"})", {{"watch", "42", "--days", "30", "--cc", "us"}}},
        {"watch_rivals", R"({"app_id":"42","days":90,"country":"gb"})", {{"watch", "42", "--days", "90", "--cc", "gb"}}},
        {"set_keyword_note", R"({"app_id":"42","term":" Cat "})", {{"note", "42", "us", "Cat", ""}}},
        {"set_keyword_note", R"({"app_id":"42","term":"cat","note":"--keep"})", {{"note", "42", "us", "cat", "--keep"}}},
        {"tag_keywords", R"({"app_id":"42","tag":"fav","terms":["Cat"]})", {{"tag", "42", "us", "fav", "cat"}}},
        {"tag_keywords", R"({"app_id":"42","tag":"fav","terms":["cat","dog"],"remove":true})",
         {{"untag", "42", "us", "fav", "cat", "dog"}}},
        {"rival_listing_changes", R"({"app_id":"42"})", {{"history", "42", "--cc", "us", "--days", "90"}}},
        {"rival_listing_changes", R"({"app_id":"42","refresh":true,"days":10})",
         {{"history-snap", "42", "--cc", "us"}, {"history", "42", "--cc", "us", "--days", "10"}}},
        {"alerts", R"({"app_id":"42"})", {{"alerts", "42", "--cc", "us", "--days", "7"}}},
        {"get_listing", R"({"app_id":"42"})", {{"aso", "42"}}},
        {"list_reviews", "{}", {{"reviews", "50"}}},
        {"list_reviews", R"({"per_app":200})", {{"reviews", "200"}}},
        {"add_app", R"({"app":" https://apps.apple.com/app/id42 ","country":"GB"})",
         {{"add-app", "app", "https://apps.apple.com/app/id42", "--cc", "gb"}}},
        {"keyword_popularity", R"({"terms":["cat"]})", {}},
    };
    std::set<std::string> covered;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tool) + " " + c.arguments);
        covered.insert(c.tool);
        Recorder recorder;
        std::string failure = TestKit::failureOf([&] { call(recorder, c.tool, c.arguments); });
        EXPECT_EQ(failure, c.failure ? c.failure : "(no failure)");
        // Checked on failing rows too, which proves that bad input is refused before the first
        // command goes out.
        EXPECT_EQ(recorder.sent, c.commands);
    }
    Recorder recorder;
    auto tools = MCPServer::catalogue(recorder.backend());
    // A new tool needs this count raised and a row in the table, or the loop below reports it by
    // name.
    EXPECT_EQ(tools.size(), 19u);
    for (const auto& tool : tools) EXPECT_TRUE(covered.count(tool.name)) << tool.name << " has no case";
}

TEST(MCPCatalogue, ToolsReturnTheEngineReplyUnchanged) {
    Recorder recorder;
    // A reply with ok false is still an ordinary return value; only an exception from dispatch
    // reaches the caller as a failure.
    recorder.answer = [](const Command&) { return Value{{"ok", false}, {"error", "boom"}, {"extra", {1, 2}}}; };
    EXPECT_EQ(call(recorder, "list_keywords", R"({"app_id":"42"})"), recorder.answer({}));
    // The return type is spelled out because a body that only throws would be deduced as void,
    // which does not convert to this std::function.
    recorder.answer = [](const Command&) -> Value { throw Engine::Failure("ValueError: no"); };
    EXPECT_EQ(TestKit::failureOf([&] { call(recorder, "alerts", R"({"app_id":"42"})"); }), "ValueError: no");
}

TEST(MCPCatalogue, AddAppRunsItsStepsOnlyAfterAGoodFirstStep) {
    Recorder recorder;
    recorder.answer = [](const Command& command) {
        if (command[1] == "app") return Value{{"ok", true}, {"app_id", "42"}, {"name", "Snap"}};
        // A failure here must not stop the run: ranks is still sent, the error is nested under
        // "rivals", and the overall ok stays true.
        if (command[1] == "rivals") return Value{{"ok", false}, {"error", "no rivals"}};
        return Value{{"ok", true}, {"step", command[1]}};
    };
    Value reply = call(recorder, "add_app", R"({"app":"42"})");
    EXPECT_EQ(recorder.sent, (std::vector<Command>{{"add-app", "app", "42", "--cc", "us"},
                                                   {"add-app", "keywords", "42", "--cc", "us"},
                                                   {"add-app", "rivals", "42", "--cc", "us"},
                                                   {"add-app", "ranks", "42", "--cc", "us"}}));
    EXPECT_EQ(reply, Value::parse(R"({"ok":true,"app_id":"42","name":"Snap",
        "keywords":{"ok":true,"step":"keywords"},"rivals":{"ok":false,"error":"no rivals"},
        "ranks":{"ok":true,"step":"ranks"}})"));

    // Going on takes a boolean true in ok and a string app_id. These replies break that in turn:
    // ok is false, app_id is absent, app_id is a number, ok is a string.
    for (const char* first : {R"({"ok":false,"error":"not found"})", R"({"ok":true})", R"({"ok":true,"app_id":42})",
                              R"({"ok":"true","app_id":"42"})"}) {
        SCOPED_TRACE(first);
        Recorder failing;
        failing.answer = [&](const Command&) { return Value::parse(first); };
        EXPECT_EQ(call(failing, "add_app", R"({"app":"42"})"), Value::parse(first));
        EXPECT_EQ(failing.sent.size(), 1u);
    }
}

TEST(MCPCatalogue, KeywordPopularityAnswersFromTheStore) {
    const char* unreachable =
        "Apple Ads can't be reached right now (offline or Apple is down). Showing the popularity already known; "
        "try again later.";
    Recorder known;
    // Terms come back in the order asked, lowercased and without repeats: "Dog", "cat", "dog"
    // gives dog, then cat.
    known.known.have = {{"cat", 40}, {"dog", 12}};
    // Everything known: no note, and the app id is never looked at.
    EXPECT_EQ(call(known, "keyword_popularity", R"({"terms":["Dog","cat","dog"],"country":"GB","app_id":"bad"})"),
              Value::parse(R"({"ok":true,"country":"gb","note":null,"missing":[],
                  "terms":[{"term":"dog","popularity":12},{"term":"cat","popularity":40}]})"));
    EXPECT_TRUE(known.sent.empty());

    Recorder partly;
    partly.known.have = {{"cat", 40}};
    // One missing term is enough to add the note, and its popularity is null rather than left out.
    partly.known.missing = {"emu"};
    Value reply = call(partly, "keyword_popularity", R"({"terms":["emu","cat"]})");
    EXPECT_EQ(reply, (Value{{"ok", true},
                            {"country", "us"},
                            {"note", unreachable},
                            {"missing", {"emu"}},
                            {"terms", Value::parse(R"([{"term":"emu","popularity":null},{"term":"cat","popularity":40}])")}}));
    // Here "emu" is missing, so the app id is checked, while "bad" passed above because everything
    // was known.
    EXPECT_EQ(TestKit::failureOf([&] { call(partly, "keyword_popularity", R"({"terms":["emu"],"app_id":"x"})"); }),
              "app_id must be an App Store numeric id, like 1234567890");
    // A bad term list fails before the store is read.
    Recorder none;
    // A blank term is dropped, so the list counts as empty and gets the same message as [].
    EXPECT_EQ(TestKit::failureOf([&] { call(none, "keyword_popularity", R"({"terms":[" "]})"); }),
              "terms must be a non-empty list of keywords");
    EXPECT_EQ(none.lookups, 0);
}

}  // namespace
