#pragma once
// One tool of the tool server: its description for "tools/list", the shape
// check of a call's arguments, and typed readers of those arguments.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"

namespace MCPServer {

using Value = Engine::Value;

// A call's arguments object, read through accessors that check values and
// throw Engine::Failure with a message for the assistant.
struct Input {
    Value raw = Value::object();

    std::string app(const std::string& name) const;
    std::optional<std::string> optionalApp(const std::string& name) const;
    std::string country(const std::string& name) const;
    std::vector<std::string> countries() const;
    std::string text(const std::string& name, std::int64_t max, bool required) const;
    std::vector<std::string> terms(std::int64_t max) const;
    std::int64_t integer(const std::string& name, std::int64_t fallback, std::int64_t low, std::int64_t high) const;
    bool flag(const std::string& name) const;
    // Text that a command would read as one of its own options is refused.
    std::string plainText(const std::string& name, std::int64_t max) const;
};

struct Tool {
    std::string name;
    std::string title;
    std::string description;
    Value properties = Value::object();
    std::vector<std::string> required;
    bool readOnly = false;
    bool destructive = false;
    std::function<Value(const Input&)> run;

    Value listing() const;
    // Throws Engine::Failure when the arguments do not fit the schema.
    void validate(const Value& arguments) const;
};

// Property schemas shared by many tools.
const Value& appID();
const Value& cc();
const Value& termList();

}  // namespace MCPServer
