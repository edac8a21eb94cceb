// The reply writer: compact, keys sorted, raw UTF-8, byte for byte what
// json.dumps(obj, sort_keys=True, separators=(",", ":"), ensure_ascii=False) prints.

#include "engine/EngineJson.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "base/Text.h"
#include "engine/Engine.h"

namespace {

void encodeString(std::string_view raw, std::string& out) {
    // Outside text is repaired on the way in; this keeps a stray byte from
    // ever producing invalid JSON.
    bool ascii = true;
    for (char ch : raw) ascii = ascii && static_cast<unsigned char>(ch) < 0x80;
    // Declared outside the condition because the view below may point into it until the end. Pure
    // ASCII skips the repair and its copy.
    std::string repaired;
    if (!ascii) repaired = Text::validUtf8(raw);
    std::string_view text = ascii ? raw : std::string_view(repaired);
    out.push_back('"');
    // Runs that need no escape go out whole.
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up also pass unescaped, which keeps UTF-8 raw.
        if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
        // For a"b the quote at index 1 flushes "a" and moves run to 2; the escape follows, and the
        // append after the loop adds "b".
        out.append(text, run, i - run);
        run = i + 1;
        switch (byte) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        }
    }
    out.append(text, run);
    out.push_back('"');
}

// Python's repr of a float: the shortest digits that read back, fixed
// notation while the decimal exponent is within [-4, 16), else 1e-05 style.
void encodeDouble(double value, std::string& out) {
    // Must come first: infinity and NaN have no exponent in their text, and the parsing below
    // relies on finding an 'e'.
    Engine::checkJsonNumber(value);
    char buffer[64];
    // Without a precision, to_chars gives the shortest digits that read back. 1234.5 becomes
    // "1.2345e+03", so the digits are 12345, the exponent is 3 and the point falls after digit 4.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string scientific(buffer, result.ptr);
    // The sign is taken from the text, not from a comparison with zero, so negative zero comes out
    // as -0.0.
    bool negative = scientific.front() == '-';
    if (negative) scientific.erase(0, 1);
    auto e = scientific.find('e');
    int exponent = std::atoi(scientific.c_str() + e + 1);
    std::string digits;
    for (std::size_t i = 0; i < e; ++i)
        if (scientific[i] != '.') digits.push_back(scientific[i]);

    if (negative) out.push_back('-');
    int point = exponent + 1;  // position of the decimal point within the digits
    // In terms of point, which is one above the exponent, this is the exponent range -4 to 15.
    if (point > -4 && point <= 16) {
        if (point <= 0) {
            out += "0.";
            // 0.00012 is 1.2e-04, so point is -3: three zeros, then 12.
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            // 1500 has the digits 15 and point 4: two zeros fill it up, and the closing ".0" keeps
            // it recognisable as a float.
            out += digits;
            out.append(static_cast<std::size_t>(point) - digits.size(), '0');
            out += ".0";
        } else {
            out.append(digits, 0, point);
            out.push_back('.');
            out.append(digits, point);
        }
        return;
    }
    out.push_back(digits.front());
    // A single digit takes no point: 1e-05, but 1.5e-05.
    if (digits.size() > 1) {
        out.push_back('.');
        out.append(digits, 1);
    }
    char tail[16];
    // The exponent has at least two digits and grows to three when needed, as in 1e+100.
    std::snprintf(tail, sizeof tail, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    out += tail;
}

// Recurses once per nesting level and appends as it goes, so a failure midway leaves a partial
// text in out: an array of 1 and NaN throws after "[1,".
void encode(const Engine::Value& value, std::string& out) {
    using Type = Engine::Value::value_t;
    switch (value.type()) {
    case Type::null:
        out += "null";
        return;
    case Type::object: {
        // The object keeps its keys in byte order, which for UTF-8 is code point order.
        out.push_back('{');
        bool first = true;
        for (const auto& [key, item] : value.items()) {
            if (!first) out.push_back(',');
            first = false;
            encodeString(key, out);
            out.push_back(':');
            encode(item, out);
        }
        out.push_back('}');
        return;
    }
    case Type::array: {
        out.push_back('[');
        bool first = true;
        for (const auto& item : value) {
            if (!first) out.push_back(',');
            first = false;
            encode(item, out);
        }
        out.push_back(']');
        return;
    }
    case Type::string:
        encodeString(value.get_ref<const std::string&>(), out);
        return;
    case Type::boolean:
        out += value.get<bool>() ? "true" : "false";
        return;
    case Type::number_integer:
        out += std::to_string(value.get<std::int64_t>());
        return;
    // Kept apart from the signed case because values above the signed 64-bit maximum fit only
    // here.
    case Type::number_unsigned:
        out += std::to_string(value.get<std::uint64_t>());
        return;
    case Type::number_float:
        encodeDouble(value.get<double>(), out);
        return;
    default:
        throw Engine::Failure("TypeError: value is not JSON serializable");
    }
}

}  // namespace

namespace Engine {

std::string json(const Value& value) {
    std::string out;
    encode(value, out);
    return out;
}

std::string jsonText(const Value& value) { return json(value); }

void appendJson(const Value& value, std::string& out) { encode(value, out); }

void appendJsonString(std::string_view text, std::string& out) { encodeString(text, out); }

void appendJsonNumber(std::int64_t number, std::string& out) {
    // The longest 64-bit number takes 20 characters with its sign. to_chars writes no closing
    // zero, so the append is bounded by the returned pointer.
    char digits[24];
    auto written = std::to_chars(digits, digits + sizeof digits, number);
    out.append(digits, written.ptr);
}

// A plain int argument is ambiguous between the two overloads; callers pass a 64-bit integer or a
// double.
void appendJsonNumber(double number, std::string& out) { encodeDouble(number, out); }

void checkJsonNumber(double number) {
    if (!std::isfinite(number)) throw Failure("ValueError: Out of range float values are not JSON compliant");
}

// The writer's walk without the writing, failing where it fails.
void checkWritable(const Value& value) {
    using Type = Value::value_t;
    // The accepted types must match those of encode; a type added to one belongs in the other, or
    // this check and the writer disagree.
    switch (value.type()) {
    case Type::null:
    case Type::string:
    case Type::boolean:
    case Type::number_integer:
    case Type::number_unsigned: return;
    case Type::object:
    case Type::array:
        for (const auto& item : value) checkWritable(item);
        return;
    case Type::number_float: checkJsonNumber(value.get<double>()); return;
    default: throw Failure("TypeError: value is not JSON serializable");
    }
}

}  // namespace Engine
