/*
 * Holds the parts of the decoder that need no templates: the failure texts, text comparison and
 * parsing. A decode starts with parse(), and a codec that meets a wrong type calls mismatch(),
 * which writes the Path out and throws. Comparison and hashing share one canonical form, so they
 * stay in step.
 */
#include "feeds/FeedRecord.h"

#include <algorithm>
#include <vector>

#include "base/JsonReader.h"
#include "base/Text.h"

namespace FeedRecord {
namespace {

bool ascii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// What was found instead, without repeating outside text into the message.
std::string describe(const Value& v) {
    switch (v.type()) {
    case Value::value_t::null: return "null";
    case Value::value_t::boolean: return v.get<bool>() ? "true" : "false";
    case Value::value_t::string: return "a text";
    case Value::value_t::array: return "a list";
    case Value::value_t::object: return "an object";
    case Value::value_t::number_integer:
    case Value::value_t::number_unsigned:
    // Numbers are repeated as they are, which shows why 7.5 was refused as a whole number.
    case Value::value_t::number_float: return v.dump();
    default: return "an unreadable value";
    }
}

}  // namespace

std::string Path::text() const {
    std::vector<const Path*> chain;
    // Walks from the value up to the root, so the names are collected in reverse and read
    // backwards below.
    for (const Path* p = this; p && p->parent; p = p->parent) chain.push_back(p);  // the root names nothing
    std::string out;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // An index attaches without a dot: key rows, index 2 and key cc give rows[2].cc.
        if ((*it)->isIndex) {
            out += "[" + std::to_string((*it)->index) + "]";
        } else {
            if (!out.empty()) out += ".";
            out += (*it)->key;
        }
    }
    return out;
}

DecodeFailure::DecodeFailure(const Path& at, const std::string& problem)
    : std::runtime_error(at.text().empty() ? "Unexpected reply: " + problem
                                           : "Unexpected reply at " + at.text() + ": " + problem) {}

void mismatch(const Path& at, const char* expected, const Value& found) {
    throw DecodeFailure(at, std::string("expected ") + expected + ", found " + describe(found));
}

// Canonically equivalent texts are the same text.
bool sameText(const std::string& a, const std::string& b) {
    if (a == b) return true;
    // Two ASCII texts are their own canonical forms, so a difference in bytes settles it without
    // the costly conversion.
    if (ascii(a) && ascii(b)) return false;
    return Text::canonical(a) == Text::canonical(b);
}

std::size_t textHash(const std::string& text) {
    // Texts that sameText() calls equal must hash alike, so a non-ASCII text is hashed in
    // canonical form.
    return std::hash<std::string>{}(ascii(text) ? text : Text::canonical(text));
}

Value parse(std::string_view bytes) {
    JsonReader::Reading reading = JsonReader::read(bytes);
    if (reading.problem == JsonReader::Reading::Problem::tooDeep)
        throw DecodeFailure("Unexpected reply: " + reading.message);
    if (!reading.ok())
        throw DecodeFailure("Unexpected reply: not JSON (syntax error at byte " + std::to_string(reading.byte) + ")");
    return std::move(reading.value);
}

}  // namespace FeedRecord
