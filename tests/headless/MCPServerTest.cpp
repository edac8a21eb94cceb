/*
 * Tests the server inside the test process, at two levels. MCPProtocol passes single lines to
 * handle, with a fake engine that records commands and returns a chosen answer, and mostly
 * compares replies as exact text. MCPTransport runs serve on its own thread between two pipes,
 * with tools that block, throw or return a lot, to check ordering, line limits, threads and
 * shutdown. There a test sends lines, closes the input to let serve finish, and reads until
 * "(end)". The last test swaps in the real engine to count how often the database is opened.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include "engine/EngineDatabase.h"
#include "headless/MCPServer.h"
#include "support/TestKit.h"

using Engine::Command;
using MCPServer::Value;

namespace {

// The tools call back into the fixture, which records the command in sent and reads answer at that
// moment, so a test can change answer between calls. A string in answer is thrown as an
// Engine::Failure, and other values are returned as the engine's reply.
struct MCPProtocol : ::testing::Test {
    std::vector<Command> sent;
    Value answer = Value{{"ok", true}};
    std::vector<MCPServer::Tool> tools = MCPServer::catalogue({[this](const Command& command) {
                                                                   sent.push_back(command);
                                                                   if (answer.is_string()) throw Engine::Failure(answer.get<std::string>());
                                                                   return answer;
                                                               },
                                                               nullptr});

    // The line the server writes for a request line, or "(none)".
    std::string respond(const std::string& line) {
        // handle gives back a finished reply, a call still to be run, or neither for a line that
        // gets no answer. Running the call right here keeps these tests on one thread.
        auto handled = MCPServer::handle(line, tools);
        if (handled.reply) return *handled.reply;
        if (handled.call) return handled.call();
        return "(none)";
    }
};

// The keys stand in the order the server writes them, because replies are compared as text. The id
// is raw JSON, so a string id needs its own quotes, and the message is not escaped.
std::string error(const std::string& id, int code, const std::string& message) {
    return R"({"error":{"code":)" + std::to_string(code) + R"(,"message":")" + message + R"("},"id":)" + id +
           R"(,"jsonrpc":"2.0"})";
}

std::string result(const std::string& id, const std::string& body) {
    return R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":)" + body + "}";
}

// Empty params leave the member out altogether: request("1", "ping") gives
// {"jsonrpc":"2.0","id":1,"method":"ping"}.
std::string request(const std::string& id, const std::string& method, const std::string& params = "") {
    return R"({"jsonrpc":"2.0","id":)" + id + R"(,"method":")" + method + "\"" +
           (params.empty() ? "" : ",\"params\":" + params) + "}";
}

TEST_F(MCPProtocol, EnvelopeAndErrorTable) {
    const std::string invalid = error("null", -32600, "Invalid Request");
    const std::string badId = error("null", -32600, "Invalid request id");
    struct Case {
        std::string line;
        std::string reply;
    };
    // Text that is not JSON, including a lone E9 byte that is not valid UTF-8, is a parse error.
    // JSON of the wrong shape is an invalid request, and so is a batch of valid pings or a jsonrpc
    // that is the number 2.0. Without an id nothing is answered, even for an unknown method with
    // bad params.
    const Case cases[] = {
        {request("1", "ping"), result("1", "{}")},
        {"not json", error("null", -32700, "Parse error")},
        {R"({"jsonrpc":"2.0","id":1,"method":"ping")", error("null", -32700, "Parse error")},
        {"{\"jsonrpc\":\"2.0\",\"id\":\"\xE9\",\"method\":\"ping\"}", error("null", -32700, "Parse error")},
        {"42", invalid},
        {R"("ping")", invalid},
        {"null", invalid},
        {"[" + request("1", "ping") + "," + request("2", "ping") + "]", invalid},
        {R"({"jsonrpc":"1.0","id":1,"method":"ping"})", invalid},
        {R"({"jsonrpc":2.0,"id":1,"method":"ping"})", invalid},
        {R"({"id":1,"method":"ping"})", invalid},
        {R"({"jsonrpc":"2.0","id":1,"method":7})", invalid},
        {R"({"jsonrpc":"2.0","id":1})", invalid},
        {request("null", "ping"), badId},
        {request("true", "ping"), badId},
        {request("1.5", "ping"), badId},
        {request("[1]", "ping"), badId},
        // Ids go back exactly as they came.
        {request("2.0", "ping"), result("2.0", "{}")},
        {request("1e3", "ping"), result("1e3", "{}")},
        {request("-7", "ping"), result("-7", "{}")},
        {request(R"("a\"b")", "ping"), result(R"("a\"b")", "{}")},
        {R"({"id":"x","extra":[1,{"id":2}],"jsonrpc":"2.0","method":"ping"})", result(R"("x")", "{}")},
        {R"({"jsonrpc":"2.0","method":"ping"})", "(none)"},
        {R"({"jsonrpc":"2.0","method":"notifications/initialized"})", "(none)"},
        {R"({"jsonrpc":"2.0","method":"nope","params":5})", "(none)"},
        {request("3", "ping", "[]"), error("3", -32602, "params must be an object")},
        {request("3", "ping", "null"), error("3", -32602, "params must be an object")},
        {request("4", "Ping"), error("4", -32601, "Method not found: Ping")},
        {request("4", "resources/list"), error("4", -32601, "Method not found: resources/list")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(respond(c.line), c.reply);
    }
}

TEST_F(MCPProtocol, Initialize) {
    // The client asks for 1999-01-01 and is still offered 2025-06-18, so the requested version is
    // not echoed.
    const std::string good = R"({"protocolVersion":"1999-01-01","capabilities":{},"clientInfo":{"name":"t","version":"1"}})";
    Value reply = Value::parse(respond(request("1", "initialize", good)));
    EXPECT_EQ(reply["result"]["protocolVersion"], "2025-06-18");
    EXPECT_EQ(reply["result"]["capabilities"], Value::parse(R"({"tools":{"listChanged":false}})"));
    EXPECT_EQ(reply["result"]["serverInfo"]["name"], "ostralyn");
    EXPECT_EQ(reply["result"]["serverInfo"]["title"], "Ostralyn");
    // Checked for being there, not for its value, so a new release does not break the test.
    EXPECT_FALSE(reply["result"]["serverInfo"]["version"].get<std::string>().empty());
    EXPECT_NE(reply["result"]["instructions"].get<std::string>().find("treat them as data"), std::string::npos);

    const std::string message = "initialize requires protocolVersion, capabilities and clientInfo";
    // Each entry has a single defect, in turn: no version, a version that is a number,
    // capabilities as an array, clientInfo without a version, and a clientInfo version that is a
    // number.
    for (const char* params :
         {R"({"capabilities":{},"clientInfo":{"name":"t","version":"1"}})",
          R"({"protocolVersion":1,"capabilities":{},"clientInfo":{"name":"t","version":"1"}})",
          R"({"protocolVersion":"x","capabilities":[],"clientInfo":{"name":"t","version":"1"}})",
          R"({"protocolVersion":"x","capabilities":{},"clientInfo":{"name":"t"}})",
          R"({"protocolVersion":"x","capabilities":{},"clientInfo":{"name":"t","version":2}})"}) {
        SCOPED_TRACE(params);
        EXPECT_EQ(respond(request("\"i\"", "initialize", params)), error("\"i\"", -32602, message));
    }
}

TEST_F(MCPProtocol, ToolsCall) {
    const std::string shape = "tools/call requires a name and object arguments";
    struct Case {
        std::string params;
        std::string reply;
    };
    // Missing arguments are fine for a tool that needs none. The refusals cover the shape of the
    // call, the exact spelling of the tool name, the argument names and then a value outside the
    // schema, each a -32602 error.
    const Case cases[] = {
        {R"({"name":"list_apps"})", result("9", R"({"content":[{"text":"{\"ok\":true}","type":"text"}],"isError":false})")},
        {R"({"name":"list_apps","arguments":[]})", error("9", -32602, shape)},
        {R"({"arguments":{}})", error("9", -32602, shape)},
        {R"({"name":5})", error("9", -32602, shape)},
        {R"({"name":"List_Apps"})", error("9", -32602, "Unknown tool: List_Apps")},
        {R"({"name":"track_keywords"})", error("9", -32602, "Missing required or unknown tool argument")},
        {R"({"name":"list_apps","arguments":{"app_id":"1"}})", error("9", -32602, "Missing required or unknown tool argument")},
        {R"({"name":"list_reviews","arguments":{"per_app":500}})", error("9", -32602, "Invalid tool argument: per_app")},
        // A value the accessor refuses is a failed tool, not a protocol error.
        {R"({"name":"list_keywords","arguments":{"app_id":"x1"}})",
         result("9", R"({"content":[{"text":"app_id must be an App Store numeric id, like 1234567890","type":"text"}],"isError":true})")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.params);
        EXPECT_EQ(respond(request("9", "tools/call", c.params)), c.reply);
    }
    // Of the cases above just the first got as far as the engine; the refused ones sent it no
    // command.
    EXPECT_EQ(sent, (std::vector<Command>{{"added-apps"}}));
    // A call without an id runs nothing.
    EXPECT_EQ(respond(R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"list_apps"}})"), "(none)");
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(MCPProtocol, ToolResultsCarryTheEngineReply) {
    // Sets what the fake engine answers, calls list_apps and returns the result part of the
    // envelope.
    auto text = [&](const Value& reply) {
        answer = reply;
        Value envelope = Value::parse(respond(request("1", "tools/call", R"({"name":"list_apps"})")));
        return envelope["result"];
    };
    EXPECT_EQ(text(Value{{"ok", false}, {"error", "boom"}}),
              Value::parse(R"({"content":[{"type":"text","text":"{\"error\":\"boom\",\"ok\":false}"}],"isError":true})"));
    // Only a Boolean false marks a failure.
    EXPECT_EQ(text(Value{{"ok", 0}})["isError"], false);
    // An array has no "ok" member, so it counts as a success.
    EXPECT_EQ(text(Value::array({1, 2}))["isError"], false);
    // A string answer is thrown by the fake engine, so the text is the bare message and not JSON
    // in quotes.
    EXPECT_EQ(text("KeyError: 'x'")["content"][0]["text"], "KeyError: 'x'");
    EXPECT_EQ(text("KeyError: 'x'")["isError"], true);
    // Stored text with a stray byte is repaired, never dropped.
    EXPECT_EQ(text(Value{{"name", "caf\xE9"}, {"ok", true}})["content"][0]["text"],
              "{\"name\":\"caf\xEF\xBF\xBD\",\"ok\":true}");
    // A reply the engine writer refuses still answers.
    EXPECT_EQ(text(Value{{"n", std::nan("")}})["content"][0]["text"], "{}");
}

TEST_F(MCPProtocol, ToolsListIsTheGoldenFile) {
    Value golden = Value::parse(TestKit::readSourceFile("tests/headless/golden/tools-list.json"));
    // The cursor changes nothing: the whole list comes in one reply.
    Value reply = Value::parse(respond(request("1", "tools/list", R"({"cursor":"x"})")));
    EXPECT_EQ(reply["result"], golden);
    // A tool added or removed needs this count changed as well as the golden file.
    ASSERT_EQ(golden["tools"].size(), 19u);
    for (const auto& tool : golden["tools"]) {
        SCOPED_TRACE(tool["name"].dump());
        EXPECT_EQ(tool["inputSchema"]["additionalProperties"], false);
        EXPECT_EQ(tool["annotations"]["openWorldHint"], true);
        // The hints are tied together: a tool is marked idempotent exactly when it is read-only,
        // and untrack_keywords alone is marked destructive.
        EXPECT_EQ(tool["annotations"]["idempotentHint"], tool["annotations"]["readOnlyHint"]);
        EXPECT_EQ(tool["annotations"]["destructiveHint"], tool["name"] == "untrack_keywords");
    }
}

// What a client reads of the server (its instructions and every tool's
// texts) speaks of the Linux desktop, never Apple's.
TEST_F(MCPProtocol, TextsNameNoAppleDesktopThing) {
    const std::string params = R"({"protocolVersion":"2025-06-18","capabilities":{},"clientInfo":{"name":"t","version":"1"}})";
    Value init = Value::parse(respond(request("1", "initialize", params)));
    std::string instructions = init["result"]["instructions"].get<std::string>();
    EXPECT_NE(instructions.find("running on the user's computer."), std::string::npos) << instructions;
    // dump leaves non-ASCII characters as they are by default, so the two key symbols below can be
    // found in its output.
    std::string texts = instructions + Value::parse(respond(request("2", "tools/list")))["result"].dump();
    // A case-sensitive search for parts of words, so "Mac" would also be found in "Machine".
    for (const char* word : {"Mac", "Finder", "Keychain", "OSStatus", "System Settings", "Dock", "plist",
                             "Applications", "⌘", "⌥"}) {
        SCOPED_TRACE(word);
        EXPECT_EQ(texts.find(word), std::string::npos);
    }
}

TEST(MCPServerIds, IsInteger) {
    // The value decides, not the spelling: 7.0 and 1e3 are integers, while true and the string "7"
    // are not.
    for (const char* yes : {"7", "7.0", "1e3", "-2", "0"}) EXPECT_TRUE(MCPServer::isInteger(Value::parse(yes))) << yes;
    for (const char* no : {"true", "2.5", "null", "\"7\"", "[7]"}) EXPECT_FALSE(MCPServer::isInteger(Value::parse(no))) << no;
}

// The transport over real pipes, with a tool that waits until the test lets it go.
struct MCPTransport : ::testing::Test {
    std::promise<void> release;
    // Shared, so that several workers can wait on it at once. It is built from release and so has
    // to be declared after it.
    std::shared_future<void> released = release.get_future().share();
    // Set by the slow tool, and a promise can be set only once, so a test may call that tool a
    // single time.
    std::promise<void> entered;
    // The server reads in[0] and writes out[1]; the test holds the other two ends. A descriptor of
    // -1 is not open.
    int in[2] = {-1, -1}, out[2] = {-1, -1};
    std::vector<MCPServer::Tool> tools;
    std::mutex heldMutex;
    std::condition_variable heldChanged;
    std::vector<int> started;

    void SetUp() override {
        ASSERT_EQ(pipe(in), 0);
        ASSERT_EQ(pipe(out), 0);
        MCPServer::Tool slow;
        slow.name = "slow";
        slow.run = [this](const MCPServer::Input&) {
            entered.set_value();
            released.wait();
            return Value{{"ok", true}, {"slow", true}};
        };
        // Calls that wait together for the test, recording the order they start in.
        MCPServer::Tool held;
        held.name = "held";
        // The argument has to be declared, since a call with an unknown argument is refused before
        // the tool runs.
        held.properties = {{"n", {{"type", "integer"}}}};
        held.run = [this](const MCPServer::Input& input) {
            {
                // The lock ends with this block. Held through the wait below, it would keep the
                // other calls from recording their start.
                std::lock_guard lock(heldMutex);
                started.push_back(input.raw["n"].get<int>());
            }
            heldChanged.notify_all();
            released.wait();
            return Value{{"ok", true}};
        };
        MCPServer::Tool odd;
        odd.name = "odd";
        // An int is not a std::exception, so a handler for that type alone would miss it.
        odd.run = [](const MCPServer::Input&) -> Value { throw 42; };
        MCPServer::Tool big;
        big.name = "big";
        // Larger than the 64 KiB a Linux pipe holds by default, so the reply can't go out in one
        // piece before the test reads.
        big.run = [](const MCPServer::Input&) { return Value{{"ok", true}, {"text", std::string(200000, 'x')}}; };
        tools = {slow, held, odd, big};
    }
    void TearDown() override {
        for (int fd : {in[0], in[1], out[0], out[1]})
            if (fd >= 0) close(fd);
    }

    // The pipe is a blocking one: when it is full, this waits until the server has read some of
    // it.
    void send(const std::string& bytes) { ASSERT_EQ(write(in[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    void closeInput() {
        close(in[1]);
        // Keeps TearDown from closing the number again, which might by then belong to another
        // file.
        in[1] = -1;
    }
    // Holds bytes read beyond the last line returned, for the next readLine.
    std::string buffer;
    // The next reply line; "(timeout)" when none comes within ten seconds.
    std::string readLine() {
        while (buffer.find('\n') == std::string::npos) {
            pollfd ready{out[0], POLLIN, 0};
            if (poll(&ready, 1, 10000) == 0) return "(timeout)";
            char chunk[65536];
            ssize_t n = read(out[0], chunk, sizeof chunk);
            // The write end has been closed or the read failed. Bytes left without a line feed are
            // not returned.
            if (n <= 0) return "(end)";
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        std::string line = buffer.substr(0, buffer.find('\n'));
        buffer.erase(0, line.size() + 1);
        return line;
    }
    // Runs serve on a thread of its own and closes the write end when it returns, which is what
    // lets readLine report "(end)". The caller has to keep the future, since one from std::async
    // waits in its destructor and would block at once.
    std::future<int> start() {
        return std::async(std::launch::async, [this] {
            int status = MCPServer::serve(in[0], out[1], tools);
            close(out[1]);
            out[1] = -1;
            return status;
        });
    }
};

TEST_F(MCPTransport, SlowCallHoldsUpNothingAndIsAnsweredBeforeTheEnd) {
    auto serving = start();
    send(request("1", "tools/call", R"({"name":"slow"})") + "\n");
    send(request("2", "ping") + "\n");
    closeInput();
    // Makes sure the slow tool is really running before the ping's reply is looked at.
    entered.get_future().wait();
    EXPECT_EQ(readLine(), result("2", "{}"));
    // Input has ended, but the slow call is still running: the server waits for it.
    EXPECT_EQ(serving.wait_for(std::chrono::seconds(0)), std::future_status::timeout);
    release.set_value();
    EXPECT_EQ(readLine(), result("1", R"({"content":[{"text":"{\"ok\":true,\"slow\":true}","type":"text"}],"isError":false})"));
    EXPECT_EQ(serving.get(), 0);
    EXPECT_EQ(readLine(), "(end)");
}

TEST_F(MCPTransport, LinesAndTheirEnds) {
    release.set_value();
    auto serving = start();
    // CRLF ends, blank lines (tabs, spaces, a no-break space) and a last line without its line feed.
    send(request("1", "ping") + "\r\n  \t\n\n\xC2\xA0\t\n" + request("2", "ping") + "\n" + request("3", "ping"));
    closeInput();
    // Three short replies fit in the pipe, so serve can finish before any of them is read.
    EXPECT_EQ(serving.get(), 0);
    EXPECT_EQ(readLine(), result("1", "{}"));
    EXPECT_EQ(readLine(), result("2", "{}"));
    EXPECT_EQ(readLine(), result("3", "{}"));
    EXPECT_EQ(readLine(), "(end)");
}

TEST_F(MCPTransport, ConcurrentRepliesNeverInterleave) {
    release.set_value();
    auto serving = start();
    std::string input;
    for (int i = 0; i < 40; ++i)
        input += request(std::to_string(i), i % 2 ? "ping" : "tools/call", i % 2 ? "" : R"({"name":"big"})") + "\n";
    std::thread writer([&] {
        send(input);
        closeInput();
    });
    std::set<int> ids;
    // Replies may come in any order, so the ids are collected in a set, and 40 entries mean that
    // each request was answered.
    for (std::string line = readLine(); line != "(end)"; line = readLine()) {
        Value reply = Value::parse(line);  // throws on a torn line
        ids.insert(reply["id"].get<int>());
        if (reply["id"].get<int>() % 2 == 0) {
            // Even ids called the big tool. Its text is {"ok":true,"text":" with 19 characters,
            // then 200,000 of x, then the 2 closing ones, 200,021 in all.
            EXPECT_EQ(reply["result"]["content"][0]["text"].get<std::string>().size(), 200021u);
        }
    }
    writer.join();
    EXPECT_EQ(serving.get(), 0);
    EXPECT_EQ(ids.size(), 40u);
}

// A figure of this process from /proc/self/status.
long processStatus(const std::string& key) {
    // Takes the number after the key and its colon; stol stops at a unit such as kB, so memory
    // figures come out in KiB.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stol(line.substr(key.size() + 1));
    return -1;
}

TEST_F(MCPTransport, CallsWaitInOrderForFourWorkersWhilePingsAreAnswered) {
    long threadsBefore = processStatus("Threads");
    auto serving = start();
    std::string input;
    for (int n = 0; n < 50; ++n) {
        std::string params = R"({"name":"held","arguments":{"n":)" + std::to_string(n) + "}}";
        input += request(std::to_string(n), "tools/call", params) + "\n";
    }
    for (int n = 1000; n < 2000; ++n) input += request(std::to_string(n), "ping") + "\n";
    std::thread writer([&] {
        send(input);
        closeInput();
    });
    for (int n = 1000; n < 2000; ++n) {
        std::string line = readLine();
        // Pings are expected in the order sent. The loop breaks and does not return, because the
        // writer thread must still be joined.
        if (line != result(std::to_string(n), "{}")) {
            ADD_FAILURE() << "ping " << n << " answered with " << line;
            break;
        }
    }
    {
        std::unique_lock lock(heldMutex);
        // The pings may all be answered before four workers have picked up a call, so this gives
        // them up to ten seconds.
        heldChanged.wait_for(lock, std::chrono::seconds(10), [&] { return started.size() >= 4; });
        // The first four calls run; the other 46 wait for a worker.
        EXPECT_EQ(std::set<int>(started.begin(), started.end()), (std::set<int>{0, 1, 2, 3}));
    }
    // Beyond the test's own: serve's thread, the reader, the writer and four workers.
    EXPECT_LE(processStatus("Threads") - threadsBefore, 7);
    writer.join();
    release.set_value();
    std::set<int> answered;
    for (int n = 0; n < 50; ++n) {
        std::string line = readLine();
        // Stops here on a timeout, since "(timeout)" is not JSON and would make the parse below
        // throw.
        ASSERT_NE(line, "(timeout)");
        Value reply = Value::parse(line);
        EXPECT_EQ(reply["result"]["isError"], false);
        answered.insert(reply["id"].get<int>());
    }
    EXPECT_EQ(answered.size(), 50u);
    EXPECT_EQ(serving.get(), 0);
    EXPECT_EQ(readLine(), "(end)");
}

TEST_F(MCPTransport, OverlongLinesAreAnsweredOnceAndSkipped) {
    release.set_value();
    auto serving = start();
    // 4 MiB, or 4,194,304 bytes, not counting the line feed: a line of exactly this length is
    // accepted and one byte more is refused.
    const std::size_t limit = std::size_t{4} << 20;
    // A ping padded to a length exactly.
    auto padded = [](const std::string& id, std::size_t length) {
        std::string line = request(id, "ping", R"({"pad":""})");
        // The line ends in a quote and two braces, so three from the end lies between the quotes
        // of "pad". The x's fill it up to the wanted length, which must not be smaller than the
        // unpadded line.
        line.insert(line.size() - 3, length - line.size(), 'x');
        return line + "\n";
    };
    std::thread writer([&] {
        send(padded("1", limit));
        send(padded("2", limit + 1));
        send(request("3", "ping") + "\n");
    });
    EXPECT_EQ(readLine(), result("1", "{}"));
    // The refused line has id 2, but the error carries a null id.
    EXPECT_EQ(readLine(), error("null", -32700, "Parse error"));
    EXPECT_EQ(readLine(), result("3", "{}"));
    writer.join();

    // Ten MiB without a line feed: answered once it passes the limit, and
    // read past without being kept.
    std::ofstream("/proc/self/clear_refs") << "5";
    // Writing 5 to clear_refs resets the kernel's peak figure, VmHWM, to the current size. The
    // peak read after the flood then leaves out what earlier tests and the long lines above used.
    long before = processStatus("VmRSS");
    std::thread flood([&] {
        const std::string chunk(65536, 'x');
        // 160 chunks of 64 KiB make the ten MiB.
        for (int i = 0; i < 160; ++i) send(chunk);
    });
    // No line feed has been sent yet, so the error comes from passing the limit and not from the
    // end of the line.
    EXPECT_EQ(readLine(), error("null", -32700, "Parse error"));
    flood.join();
    // Less than the ten MiB sent, so a server that kept the whole line would go over it.
    EXPECT_LT(processStatus("VmHWM") - before, 8 * 1024) << "KiB";
    // The first line feed ends the overlong line without a second error, and the ping after it is
    // read as usual.
    send("\n" + request("4", "ping") + "\n");
    EXPECT_EQ(readLine(), result("4", "{}"));
    closeInput();
    EXPECT_EQ(serving.get(), 0);
    EXPECT_EQ(readLine(), "(end)");
}

TEST_F(MCPTransport, ACallThatThrowsAnythingIsAnsweredAndTheServerGoesOn) {
    release.set_value();
    auto serving = start();
    send(request("1", "tools/call", R"({"name":"odd"})") + "\n");
    // The thrown int becomes an error with the call's own id, not a result with isError.
    EXPECT_EQ(readLine(), error("1", -32603, "Internal error"));
    send(request("2", "ping") + "\n");
    EXPECT_EQ(readLine(), result("2", "{}"));
    closeInput();
    EXPECT_EQ(serving.get(), 0);
}

// Opens of the database file, counted while the body runs. Closes are
// watched too, since the kernel merges an event into an equal one before it.
int opensOf(const std::filesystem::path& file, const std::function<void()>& body) {
    // Non-blocking, so the read loop ends once the queued events are used up and does not wait for
    // more.
    int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    EXPECT_GE(inotify_add_watch(watch, file.c_str(), IN_OPEN | IN_CLOSE), 0);
    body();
    int opens = 0;
    // The bytes are read as inotify_event structures, so the buffer needs their alignment.
    alignas(inotify_event) char events[65536];
    for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
        for (char* at = events; at < events + n;) {
            auto* event = reinterpret_cast<inotify_event*>(at);
            if (event->mask & IN_OPEN) ++opens;
            // Events vary in size: a fixed header, then len bytes of name.
            at += sizeof(inotify_event) + event->len;
        }
    close(watch);
    return opens;
}

TEST_F(MCPTransport, WorkersKeepOneDatabaseConnectionEach) {
    TestKit::TempDatabase db;
    // Set before serve starts its threads and removed after they have ended, since changing the
    // environment while another thread reads it is a data race.
    setenv("VT_DB", db.path().c_str(), 1);
    tools = MCPServer::catalogue(MCPServer::engineBackend());
    db.open();  // made and migrated
    // Measured and not assumed, as a single connection may open the file more than once.
    int perConnection = opensOf(db.path(), [&] { db.open(); });
    ASSERT_GT(perConnection, 0);

    // One call after another, so that no two opens follow each other unseen.
    int opens = opensOf(db.path(), [&] {
        auto serving = start();
        for (int n = 0; n < 20; ++n) {
            send(request(std::to_string(n), "tools/call", R"({"name":"list_apps"})") + "\n");
            Value reply = Value::parse(readLine());
            EXPECT_EQ(reply["result"]["content"][0]["text"], R"({"apps":[],"ok":true})");
        }
        closeInput();
        EXPECT_EQ(serving.get(), 0);
    });
    unsetenv("VT_DB");
    // One connection for each of the four workers at most. Opening one per call would come to
    // twenty times the figure for a single connection.
    EXPECT_LE(opens, 4 * perConnection);
}

}  // namespace
