#pragma once
// The tool server for AI assistants: the Model Context Protocol over
// JSON-RPC 2.0, one message a line on standard input and output.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EnginePopularity.h"
#include "headless/MCPTool.h"

class EngineDatabase;

namespace MCPServer {

// What the ads console made of fetching missing popularity.
struct AdsOutcome {
    enum class Kind { stored, signedOut, unreachable, failed };
    Kind kind = Kind::unreachable;
    std::string failure;  // the plain sentence of a failed fetch
};

// The ads console, which sits above this library; the entry point installs it.
struct Ads {
    // Proves the session and fetches and stores the terms; never throws.
    std::function<AdsOutcome(const std::string& cc, const std::vector<std::string>& terms)> fetch;
    // The plain sentence for a failure (of the second popularity read).
    std::function<std::string(std::exception_ptr)> plain;
};
void installAds(Ads ads);

// What the tools reach: the engine's dispatcher, the popularity look-up and
// the ads console (none: missing values cannot be fetched). Tests pass
// recording stand-ins.
struct Backend {
    std::function<Engine::Reply(const Engine::Command&)> dispatch;
    std::function<Engine::KnownPop(const std::string& cc, const std::vector<std::string>& terms)> knownPop;
    Ads ads;
};

// The real one: commands use the database connection of the worker that runs them.
Backend engineBackend();

// The 19 tools in their fixed order.
std::vector<Tool> catalogue(const Backend& backend);
const std::vector<Tool>& tools();

// What one request line leads to: nothing (a notification), a reply line to
// write at once, or a tool call that produces its reply line when run.
struct Handled {
    std::optional<std::string> reply;
    std::function<std::string()> call;
};
Handled handle(const std::string& line, const std::vector<Tool>& tools);

// Reply lines (without the line feed); `id` is the id's raw JSON text.
std::string reply(const std::string& id, const Value& result);
std::string reply(const std::string& id, int code, const std::string& message);

bool isInteger(const Value& value);

// Serves lines from `input` on `output` until input ends and every started
// request has written its reply; returns the exit status. Tool calls run on a
// few workers in the order they came, while other requests are answered at once.
int serve(int input, int output, const std::vector<Tool>& tools);

// The database connection of the worker running the current tool call, opened
// on first use and kept for the worker's next calls; nothing outside a worker
// (or when it cannot be opened: the call then opens its own and reports why).
EngineDatabase* workerDatabase();

// Protects standard output, then serves standard input with the catalogue.
int runAndQuit();

}  // namespace MCPServer
