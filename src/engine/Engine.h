#pragma once
// The engine: every data request is a command (a list of strings) answered
// with one reply object. Operations take the database connection first.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

class EngineDatabase;

namespace Engine {

// Reply values: null, objects (keys kept sorted), lists, text, doubles,
// integers and Booleans. Integers and doubles stay distinct (42 vs 42.0).
using Value = nlohmann::json;
using Reply = nlohmann::json;
using Command = std::vector<std::string>;

// The engine's one error; the message is what a reply shows as "error".
class Failure : public std::exception {
public:
    explicit Failure(std::string message) : message_(std::move(message)) {}
    const std::string& message() const { return message_; }
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Dispatcher (EngineDispatch.cpp). Runs on the caller's thread and blocks.
Reply dispatch(const Command& command, EngineDatabase* database = nullptr);
std::string norm(const std::string& text);

// Reply writer and command mode (EngineJson.cpp, EngineCommandMode.cpp).
std::string json(const Value& value);
std::string jsonText(const Value& value);
std::string run(const Command& command, EngineDatabase* database = nullptr);
std::pair<Command, std::unique_ptr<EngineDatabase>> commandLineDatabase(const Command& command);
// Returns the exit status when "--engine" is among the arguments; otherwise nothing.
std::optional<int> parityMain(const std::vector<std::string>& arguments);

// Value helpers (EngineValues.cpp).
std::string day(std::int64_t offset, const std::optional<std::string>& base = std::nullopt);
// The same, or nothing when the day would leave the years 0001 to 9999.
std::optional<std::string> dayInRange(std::int64_t offset, const std::optional<std::string>& base = std::nullopt);
double number(const Value& value);
// A column read as text: NULL and values of other kinds count as the empty text.
std::string textOf(const Value& value);
double rounded(double value, int places);

// Tracking edits (EngineTracking.cpp).
Reply track(EngineDatabase& db, const std::string& app, const std::string& cc,
            const std::vector<std::string>& keywords, const std::string& source);
Reply removeApp(EngineDatabase& db, const std::string& app);

// Popularity (EnginePopularity.cpp).
Reply putPop(const std::string& cc, const std::vector<Value>& rows, EngineDatabase* database,
             const std::string& source);
Value popularityObject(const std::optional<std::vector<Value>>& console,
                       const std::optional<std::vector<Value>>& monthly);
Value popularity(EngineDatabase& db, const std::string& cc, const std::string& term);
Value trackedPopularity(EngineDatabase& db, const std::string& app, const std::string& cc);
struct KnownPop {
    std::map<std::string, Value> have;
    std::vector<std::string> missing;
};
KnownPop knownPop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms,
                  std::int64_t days);
Reply pop(EngineDatabase& db, const std::string& cc, const std::vector<std::string>& terms);
Reply top(EngineDatabase& db, const std::string& cc, const std::optional<std::string>& genre,
          std::int64_t limit, std::int64_t offset);

// Rank freshness (EngineFreshness.cpp).
Value freshness(EngineDatabase& db, const std::string& app, const std::string& cc);
std::optional<std::int64_t> daysBetween(const std::string& from, const std::string& to);
std::set<std::string> tracked(EngineDatabase& db, const std::optional<std::string>& app,
                              const std::string& cc);

// Services of higher layers, installed at start-up (App Store Connect,
// reply drafts, the Astro import). An empty slot means the command is
// not available in this build.
struct Services {
    std::function<Reply(const Command&)> asc;
    std::set<std::string> ascCommands;  // the words `asc` answers
    std::function<Reply(const Command&)> aiDraft;
    std::function<Reply(const Command&, EngineDatabase*)> importAstro;
};
Services& services();

}  // namespace Engine
