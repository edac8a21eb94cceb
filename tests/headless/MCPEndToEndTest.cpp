/*
 * Runs the tool server as a child process and checks the JSON lines it writes back. The fixture
 * gives a test its own database, home and environment map; what a test adds to the map must be
 * there before a McpPipe is started with it. Some tests pass all input in one exchange, others
 * converse line by line, then close the input, read to the end and check the exit status. Store
 * answers held back by the test keep calls in flight while more lines are sent. The last test runs
 * the executable with different flags instead.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <future>
#include <memory>
#include <thread>

#include "fakes/FakeAdsConsole.h"
#include "fakes/FakeAppStore.h"
#include "headless/McpPipe.h"
#include "support/TestKit.h"

using nlohmann::json;

namespace {

// Makes one tools/call line. Arguments are pasted in as raw JSON and the tool name is not escaped,
// so both must already be valid. The line feed is included, so calls can simply be joined.
std::string call(int id, const std::string& tool, const std::string& arguments) {
    return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"tools/call","params":{"name":")" + tool +
           R"(","arguments":)" + arguments + "}}\n";
}

struct McpEndToEnd : ::testing::Test {
    // A missing popularity goes to the ads console, here pointed at a port
    // that Chromium refuses, in a home of its own.
    void SetUp() override {
        // This assignment replaces the whole map, so VT_DB has to be set after it.
        env = Fakes::FakeAdsConsole().home(home.path(), "console.localhost:9");
        env["VT_DB"] = db.path().string();
    }
    TestKit::TempDatabase db;
    TestKit::TempDir home;
    std::map<std::string, std::string> env;
};

TEST_F(McpEndToEnd, PingAnswersOneLineAndExitsZero) {
    auto [lines, status] = McpPipe::exchange("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n", env);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0]), json::parse(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
}

TEST_F(McpEndToEnd, ErrorTableOverAPipe) {
    // Nine lines go in and eight replies come out, since the notification has no id and gets none.
    // An unusable id such as 1.5 is answered with a null id, while "a" and 2 come back in their
    // errors.
    const std::string input =
        "not json\n"
        "[1,2]\n"
        "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":1.5,\"method\":\"ping\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":\"a\",\"method\":\"frobnicate\"}\n"
        "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\",\"params\":[]}\n" +
        call(3, "nope", "{}") + call(4, "list_keywords", "{}") + call(5, "list_reviews", R"({"per_app":0})");
    auto [lines, status] = McpPipe::exchange(input, env);
    EXPECT_EQ(status, 0);
    const char* expected[] = {
        R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32600,"message":"Invalid request id"},"id":null,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32601,"message":"Method not found: frobnicate"},"id":"a","jsonrpc":"2.0"})",
        R"({"error":{"code":-32602,"message":"params must be an object"},"id":2,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32602,"message":"Unknown tool: nope"},"id":3,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32602,"message":"Missing required or unknown tool argument"},"id":4,"jsonrpc":"2.0"})",
        R"({"error":{"code":-32602,"message":"Invalid tool argument: per_app"},"id":5,"jsonrpc":"2.0"})",
    };
    // Must stop the test on a mismatch, since the loop below indexes expected by the number of
    // lines received.
    ASSERT_EQ(lines.size(), std::size(expected));
    // Both sides are parsed, so key order does not count, but the order of the replies does.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(json::parse(lines[i]), json::parse(expected[i]));
}

TEST_F(McpEndToEnd, ToolsListMatchesTheGoldenFile) {
    const std::string golden = TestKit::readSourceFile("tests/headless/golden/tools-list.json");
    auto [lines, status] = McpPipe::exchange("{\"jsonrpc\":\"2.0\",\"id\":7,\"method\":\"tools/list\"}\n", env);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(json::parse(lines[0])["result"], json::parse(golden));
}

TEST_F(McpEndToEnd, TracksAndListsKeywordsOfAnAddedApp) {
    auto result = [](const std::string& line) { return json::parse(line)["result"]; };
    // App 42 is not in the database yet. A tool that refuses its work still gives a result, with
    // isError set and the reason as text, not a JSON-RPC error object.
    auto [before, status] = McpPipe::exchange(call(1, "track_keywords", R"({"app_id":"42","terms":["cat"]})"), env);
    ASSERT_EQ(before.size(), 1u);
    EXPECT_EQ(result(before[0])["isError"], true);
    EXPECT_EQ(result(before[0])["content"][0]["text"],
              "Add this app first. Ostralyn tracks keywords only for apps you've added.");

    db.seed("INSERT INTO added_apps VALUES ('42','Snap',NULL,'us','{day:0}');"
            "INSERT INTO console_pop VALUES ('{day:-3}','us','photo editor',47,'console');");
    // One server handles the remaining calls. Each reply is read before the next call is sent,
    // because calls in flight together may finish in any order and list_keywords needs the terms
    // already tracked.
    McpPipe server(env);
    // Three terms go in and two are tracked: "Photo  Editor" is lower-cased and its double space
    // made one, and the second "cat" is a duplicate, which does not count as dropped.
    server.send(call(2, "track_keywords", R"({"app_id":"42","country":"US","terms":["Photo  Editor","cat","cat"]})"));
    auto tracked = result(server.readLine());
    EXPECT_EQ(tracked["isError"], false);
    EXPECT_EQ(tracked["content"][0]["text"], R"({"added":2,"dropped":0,"ok":true,"tracked":2})");
    server.send(call(3, "list_keywords", R"({"app_id":"42"})"));
    auto listed = result(server.readLine());
    EXPECT_EQ(listed["isError"], false);
    // The tool's reply is JSON held as a string inside the envelope, so it is parsed a second
    // time.
    auto board = json::parse(listed["content"][0]["text"].get<std::string>());
    std::vector<std::string> terms;
    for (const auto& row : board["terms"]) terms.push_back(row["term"]);
    std::sort(terms.begin(), terms.end());
    EXPECT_EQ(terms, (std::vector<std::string>{"cat", "photo editor"}));
    server.send(call(4, "list_apps", "{}"));
    EXPECT_EQ(json::parse(result(server.readLine())["content"][0]["text"].get<std::string>())["apps"][0]["id"], "42");
    server.send(call(5, "keyword_popularity", R"({"terms":["Photo Editor","emu"]})"));
    // The console can't be reached, yet the call succeeds: 47 comes from the seeded row, and
    // "emu", which has none, is listed as missing with a null popularity.
    EXPECT_EQ(json::parse(result(server.readLine())["content"][0]["text"].get<std::string>()),
              json::parse(R"({"country":"us","missing":["emu"],"note":"Apple Ads can't be reached right now (offline or Apple is down). Showing the popularity already known; try again later.","ok":true,
                  "terms":[{"popularity":47,"term":"photo editor"},{"popularity":null,"term":"emu"}]})"));
    // The server runs until its input ends, so this comes before wait. An empty line from readLine
    // then marks the end of the output.
    server.closeInput();
    EXPECT_EQ(server.readLine(), "");
    EXPECT_EQ(server.wait(), 0);
}

// A store whose hints answer waits until it is released, so that a call stays in flight.
struct HeldHints {
    // The handler reports the request through arrived, then blocks until release. A promise can be
    // set only once, so one HeldHints is good for a single hints request.
    HeldHints() {
        store.handle(Fakes::FakeAppStore::kHints, [this](const Fakes::Request&) {
            arrived.set_value();
            released.wait();
            return Fakes::FakeAppStore::hints({"photo editor"});
        });
    }
    // A test that stops early must not leave the handler blocked while the store is being
    // destroyed.
    ~HeldHints() { release(); }
    // May be called again, as the destructor does after a test has released by hand: exchange lets
    // only the first caller through, and a second set_value would throw std::future_error.
    void release() {
        if (!done.exchange(true)) releasing.set_value();
    }

    std::promise<void> arrived, releasing;
    std::shared_future<void> released = releasing.get_future().share();
    std::atomic<bool> done{false};
    // Last, so that it ends first, while what its handler uses is still there.
    Fakes::FakeAppStore store;
};

TEST_F(McpEndToEnd, SlowCallInFlightWhenInputEndsIsStillAnswered) {
    HeldHints held;
    env["VT_STORE_ENDPOINT"] = held.store.endpoint();
    McpPipe server(env);
    server.send(call(1, "keyword_hints", R"({"prefix":"pho"})"));
    server.send("{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
    server.closeInput();
    // Once the store has the request, the slow call is known to be in flight.
    held.arrived.get_future().wait();
    // Id 2 overtakes id 1. The hints answer is still held, so a server that answered strictly in
    // turn would write nothing here.
    EXPECT_EQ(json::parse(server.readLine()), json::parse(R"({"id":2,"jsonrpc":"2.0","result":{}})"));
    held.release();
    auto reply = json::parse(server.readLine());
    EXPECT_EQ(reply["id"], 1);
    EXPECT_EQ(reply["result"]["isError"], false);
    EXPECT_EQ(json::parse(reply["result"]["content"][0]["text"].get<std::string>())["hints"][0]["term"], "photo editor");
    EXPECT_EQ(server.readLine(), "");
    EXPECT_EQ(server.wait(), 0);
}

// `depth` lists inside each other.
std::string nestedLists(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

// Deep nesting is refused as an invalid request, never a crash: the call in
// flight and the lines after it are still answered.
TEST_F(McpEndToEnd, DeeplyNestedLinesAreRefusedAndTheServerGoesOn) {
    HeldHints held;
    env["VT_STORE_ENDPOINT"] = held.store.endpoint();
    McpPipe server(env);
    server.send(call(1, "keyword_hints", R"({"prefix":"pho"})"));
    // The call has to be under way before the deep lines are sent, or its answer at the end would
    // not show that it survived them.
    held.arrived.get_future().wait();

    const std::string invalid = R"({"error":{"code":-32600,"message":"Invalid Request"},"id":null,"jsonrpc":"2.0"})";
    struct Case {
        const char* name;
        std::string line;
        std::string reply;
    };
    const Case cases[] = {
        {"ping params 20,000 levels deep",
         R"({"jsonrpc":"2.0","id":"d","method":"ping","params":{"a":)" + nestedLists(20000) + "}}\n", invalid},
        {"ping params 100,000 levels deep",
         R"({"jsonrpc":"2.0","id":"e","method":"ping","params":{"a":)" + nestedLists(100000) + "}}\n", invalid},
        {"tool arguments 100,000 levels deep", call(2, "keyword_hints", R"({"prefix":)" + nestedLists(100000) + "}"),
         invalid},
        {"objects 20,000 levels deep",
         R"({"jsonrpc":"2.0","id":"f","method":"ping","params":)" + [] {
             // Each round opens one more object, so two levels would give {"a":{"a":1}}.
             std::string text;
             for (int i = 0; i < 20000; ++i) text += "{\"a\":";
             return text + "1" + std::string(20000, '}');
         }() + "}\n",
         invalid},
        // What a client sends stays well within the bound.
        {"ping params 100 levels deep",
         R"({"jsonrpc":"2.0","id":"g","method":"ping","params":{"a":)" + nestedLists(100) + "}}\n",
         R"({"id":"g","jsonrpc":"2.0","result":{}})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.send(c.line);
        EXPECT_EQ(json::parse(server.readLine()), json::parse(c.reply));
    }

    held.release();
    auto reply = json::parse(server.readLine());
    EXPECT_EQ(reply["id"], 1);
    EXPECT_EQ(reply["result"]["isError"], false);
    server.send("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}\n");
    EXPECT_EQ(json::parse(server.readLine()), json::parse(R"({"id":3,"jsonrpc":"2.0","result":{}})"));
    server.closeInput();
    EXPECT_EQ(server.readLine(), "");
    EXPECT_EQ(server.wait(), 0);
}

// A figure of a process from /proc/PID/status.
long processStatus(pid_t pid, const std::string& key) {
    // A line with "Threads:", a tab and 9 yields 9. The colon keeps a longer key with the same
    // start from matching, and stol skips the blank before the number.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    // Also the result when the file can't be opened.
    return -1;
}

TEST_F(McpEndToEnd, PingsAreAnsweredWhileFiftyCallsWaitOnFewThreads) {
    Fakes::FakeAppStore store;
    auto held = Fakes::FakeAppStore::hints({"photo editor"});
    held.held = true;
    store.script(Fakes::FakeAppStore::kHints, {held});
    env["VT_STORE_ENDPOINT"] = store.endpoint();
    McpPipe server(env);
    // The server only ends once the store has answered, whatever the test saw.
    std::shared_ptr<void> letGo(nullptr, [&](void*) { store.release(); });
    auto ping = [](int id) { return R"({"jsonrpc":"2.0","id":)" + std::to_string(id) + R"(,"method":"ping"})"; };
    server.send(ping(0) + "\n");
    // An answered ping shows that the server is up, which makes the thread count taken next a
    // usable baseline.
    ASSERT_EQ(json::parse(server.readLine())["id"], 0);
    long threadsBefore = processStatus(server.pid(), "Threads");

    std::string input;
    for (int id = 1; id <= 50; ++id) input += call(id, "keyword_hints", R"({"prefix":"pho"})");
    for (int id = 1001; id <= 2000; ++id) input += ping(id) + "\n";
    // Writes on its own thread while the test reads, so that a full pipe in one direction can't
    // stall both sides.
    std::thread writer([&] { server.send(input); });
    for (int id = 1001; id <= 2000; ++id) {
        std::string line = server.readLine();
        json expected{{"jsonrpc", "2.0"}, {"result", json::object()}, {"id", id}};
        // An empty line means the output has ended; parsing "null" in its place gives a mismatch,
        // not an exception. The loop breaks and does not return, because destroying the writer
        // before it is joined would end the whole test program.
        if (json::parse(line.empty() ? "null" : line) != expected) {
            ADD_FAILURE() << "ping " << id << " answered with " << line;
            break;
        }
    }
    writer.join();
    // Four calls reach the store; the rest wait their turn without a thread each.
    for (int look = 0; look < 1000 && store.inFlight() < 4; ++look)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The loop above allows 1000 looks of 10 ms, about ten seconds, for the calls to get this far.
    EXPECT_EQ(store.inFlight(), 4);
    long threadsDuring = processStatus(server.pid(), "Threads");
    // A thread for each waiting call would raise the count by about fifty.
    EXPECT_LE(threadsDuring - threadsBefore, 2) << threadsBefore << " threads before, " << threadsDuring << " during";
    RecordProperty("threads_before", static_cast<int>(threadsBefore));
    RecordProperty("threads_during", static_cast<int>(threadsDuring));

    store.release();
    server.closeInput();
    auto lines = server.readAll();
    // The pings were read above, so what remains is one reply for each of the fifty calls.
    ASSERT_EQ(lines.size(), 50u);
    for (const auto& line : lines) EXPECT_EQ(json::parse(line)["result"]["isError"], false) << line;
    // This is the peak of the whole run, so the calls that started after the release did not go
    // past four either.
    EXPECT_EQ(store.maxInFlight(), 4);
    EXPECT_EQ(server.wait(), 0);
}

TEST(EntryModes, TheOrderOfTheTestsDecides) {
    TestKit::TempDir dir;
    std::map<std::string, std::string> env{{"VT_DB", (dir / "k.sqlite").string()}};
    // "--keep-alive" comes first, yet the engine command is what runs and prints its reply.
    auto run = TestKit::ostralyn({"--keep-alive", "--engine", "added-apps"}, env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"apps\":[],\"ok\":true}\n");
    // The tool server outranks the snapshot listing; its input (/dev/null) ends at once.
    run = TestKit::ostralyn({"--snapshot-sections", "--mcp"}, env);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");

    // Which popularity mode wins is tested with the fake ads console (tests/ads/AdsHeadlessTest.cpp).
    // "--pop-request" as the last element chooses no popularity mode.
    run = TestKit::ostralyn({"--snapshot-sections", "--pop-request"}, env);
    EXPECT_EQ(run.status, 0);
    // The absence of "WebEngine" from the error output serves as the sign that no popularity mode
    // started.
    EXPECT_EQ(run.err.find("WebEngine"), std::string::npos) << run.err;
}

}  // namespace
