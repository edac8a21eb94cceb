/*
 * Turns the loosely typed JSON arguments of a tool call into checked C++ values, and describes a
 * tool to the client. Tool::validate compares a call's arguments with the same property schemas
 * that Tool::listing publishes, and the Input readers then apply finer rules such as length, range
 * and spelling. The readers do not depend on validate having run: a value of the wrong type is
 * treated like a missing one, defaulted, skipped or refused. Refused input leaves as
 * Engine::Failure, never as a half-checked value.
 */
#include "headless/MCPTool.h"

#include <algorithm>
#include <cmath>

#include "base/AppId.h"
#include "base/Text.h"
#include "base/Unique.h"

namespace MCPServer {
namespace {

const std::string kShapeFailure = "Missing required or unknown tool argument";

std::string stringOr(const Value& raw, const std::string& name, const std::string& fallback) {
    auto it = raw.find(name);
    return it != raw.end() && it->is_string() ? it->get<std::string>() : fallback;
}

// Once the first search has found a character, the last one must succeed too, so the length is at
// least 1. Line breaks are not trimmed and stay for the caller's check to judge.
std::string trimSpacesAndTabs(const std::string& text) {
    auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "US" gives "us", while "usa", "u1" and empty text throw. The size test comes first, so both
// characters exist when they are read.
std::string checkedCountry(const std::string& value, const std::string& name) {
    std::string code = Text::lower(value);
    bool ok = code.size() == 2 && code[0] >= 'a' && code[0] <= 'z' && code[1] >= 'a' && code[1] <= 'z';
    if (!ok) throw Engine::Failure(name + " must be a two-letter storefront code, like us");
    return code;
}

// A client may write 5 as 5.0, and both count as whole; 5.5 does not. Infinity equals its own
// truncation, so it needs the separate finite test.
bool isWholeNumber(const Value& value) {
    if (!value.is_number()) return false;
    if (!value.is_number_float()) return true;
    double number = value.get<double>();
    return std::isfinite(number) && std::trunc(number) == number;
}

// Knows just these four types: a schema with another type, or none, refuses every value. Array
// items must be strings whatever the schema's "items" says, and both integer bounds are inclusive.
bool fits(const Value& schema, const Value& value) {
    std::string type = schema.value("type", "");
    if (type == "string") return value.is_string();
    if (type == "boolean") return value.is_boolean();
    if (type == "array") {
        if (!value.is_array()) return false;
        for (const auto& item : value)
            if (!item.is_string()) return false;
        return true;
    }
    if (type == "integer") {
        if (!isWholeNumber(value)) return false;
        double number = value.get<double>();
        if (schema.contains("minimum") && number < schema["minimum"].get<double>()) return false;
        if (schema.contains("maximum") && number > schema["maximum"].get<double>()) return false;
        return true;
    }
    return false;
}

}  // namespace

// A bare JSON number is not converted to an id; like a missing argument, it reaches the check as
// empty text.
std::string Input::app(const std::string& name) const {
    std::string id = trimSpacesAndTabs(stringOr(raw, name, ""));
    if (!AppId::valid(id)) throw Engine::Failure(name + " must be an App Store numeric id, like 1234567890");
    return id;
}

// Only an absent or null argument means "not given". Anything else goes through app(), so a
// malformed id throws instead of being dropped.
std::optional<std::string> Input::optionalApp(const std::string& name) const {
    auto it = raw.find(name);
    if (it == raw.end() || it->is_null()) return std::nullopt;
    return app(name);
}

std::string Input::country(const std::string& name) const { return checkedCountry(stringOr(raw, name, "us"), name); }

// An empty result means no list was given or it had no items. Order and duplicates are kept, and
// one bad code fails the whole call.
std::vector<std::string> Input::countries() const {
    std::vector<std::string> codes;
    auto it = raw.find("countries");
    if (it == raw.end() || !it->is_array()) return codes;
    for (const auto& item : *it) codes.push_back(checkedCountry(item.is_string() ? item.get<std::string>() : "us", "c"));
    return codes;
}

// Length is measured after trimming and in graphemes, so a letter with a combining accent counts
// once. A negative max would become a huge limit in the cast.
std::string Input::text(const std::string& name, std::int64_t max, bool required) const {
    std::string value = Text::trim(stringOr(raw, name, ""));
    if (required && value.empty()) throw Engine::Failure(name + " is required");
    if (Text::graphemes(value) > static_cast<std::size_t>(max))
        throw Engine::Failure(name + " is longer than " + std::to_string(max) + " characters");
    return value;
}

// text() has already trimmed, so "  --app" is refused as well, while "a -- b" passes.
std::string Input::plainText(const std::string& name, std::int64_t max) const {
    std::string value = text(name, max, true);
    // The competitors command finds "--app" and "--score" anywhere in its list,
    // and discover drops words that begin with "--".
    if (value.rfind("--", 0) == 0) throw Engine::Failure(name + " must not begin with --");
    return value;
}

std::vector<std::string> Input::terms(std::int64_t max) const {
    std::vector<std::string> list;
    auto it = raw.find("terms");
    if (it != raw.end() && it->is_array())
        for (const auto& item : *it)
            if (item.is_string())
                if (auto term = Engine::norm(item.get<std::string>()); !term.empty()) list.push_back(std::move(term));
    if (list.empty()) throw Engine::Failure("terms must be a non-empty list of keywords");
    // Limits are tested before duplicates are removed: with max 2, the list a, a, b is refused
    // although it holds two distinct terms.
    bool tooMany = list.size() > static_cast<std::size_t>(max);
    for (const auto& term : list) tooMany = tooMany || Text::graphemes(term) > 100;
    if (tooMany) throw Engine::Failure("at most " + std::to_string(max) + " terms of up to 100 characters");
    return Engine::unique(list);
}

// Out-of-range numbers are moved to the nearest bound, not refused: between 1 and 200, 500 gives
// 200 and 2.9 gives 2. The fallback is clamped too, and low must not exceed high.
std::int64_t Input::integer(const std::string& name, std::int64_t fallback, std::int64_t low, std::int64_t high) const {
    auto it = raw.find(name);
    if (it == raw.end() || !it->is_number()) return std::clamp(fallback, low, high);
    // Clamped as a double first, so that a huge value cannot overflow.
    double number = std::trunc(it->get<double>());
    // NaN compares false with both bounds, so clamp would pass it on to an undefined cast.
    if (std::isnan(number)) return std::clamp(fallback, low, high);
    number = std::clamp(number, static_cast<double>(low), static_cast<double>(high));
    return static_cast<std::int64_t>(number);
}

bool Input::flag(const std::string& name) const {
    auto it = raw.find(name);
    return it != raw.end() && it->is_boolean() && it->get<bool>();
}

Value Tool::listing() const {
    return {{"name", name},
            {"title", title},
            {"description", description},
            {"inputSchema",
             {{"type", "object"}, {"properties", properties}, {"required", required}, {"additionalProperties", false}}},
            {"annotations",
             {{"readOnlyHint", readOnly},
              {"destructiveHint", destructive},
              {"idempotentHint", readOnly},
              {"openWorldHint", true}}}};
}

// The unknown-key pass must precede the type pass, because indexing a const object with a missing
// key is undefined. A null fits no type, so an optional argument has to be left out, not sent as
// null.
void Tool::validate(const Value& arguments) const {
    for (const auto& name : required)
        if (!arguments.contains(name)) throw Engine::Failure(kShapeFailure);
    for (const auto& [key, value] : arguments.items())
        if (!properties.contains(key)) throw Engine::Failure(kShapeFailure);
    for (const auto& [key, value] : arguments.items())
        if (!fits(properties[key], value)) throw Engine::Failure("Invalid tool argument: " + key);
}

const Value& appID() {
    static const Value schema = {{"type", "string"}, {"description", "App Store numeric app id"}};
    return schema;
}

// The default shown to the client matches the fallback in Input::country; change them together.
const Value& cc() {
    static const Value schema = {{"type", "string"}, {"description", "Two-letter storefront code"}, {"default", "us"}};
    return schema;
}

// The 100 is only told to the client. The enforced limit is the max given to Input::terms.
const Value& termList() {
    static const Value schema = {
        {"type", "array"}, {"items", {{"type", "string"}}}, {"description", "Keywords, up to 100"}};
    return schema;
}

}  // namespace MCPServer
