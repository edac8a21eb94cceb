/*
 * Parses text through a handler that builds the value and counts the open objects and lists, so
 * parsing ends at the first one past the bound. read() turns the outcome into a Reading, and
 * parse() keeps only its value.
 */
#include "base/JsonReader.h"

namespace JsonReader {
namespace {

// The library's own builder, stopped at the first level too deep: the parser
// itself keeps no stack of calls, and the part built so far stays shallow.
class BoundedBuilder : public nlohmann::detail::json_sax_dom_parser<Engine::Value> {
    using Builder = nlohmann::detail::json_sax_dom_parser<Engine::Value>;

public:
    // The false turns off the builder's exceptions: a syntax error makes sax_parse return false
    // instead.
    BoundedBuilder(Engine::Value& value, int maxDepth) : Builder(value, false), maxDepth_(maxDepth) {}

    // The depth is checked first, so the container that goes too deep is never added to the value.
    bool start_object(std::size_t size) { return deeper() && Builder::start_object(size); }
    bool start_array(std::size_t size) { return deeper() && Builder::start_array(size); }
    bool end_object() {
        // Closing gives the level back, so siblings do not add up: [[],[]] reaches depth 2, not 3.
        --depth_;
        return Builder::end_object();
    }
    bool end_array() {
        --depth_;
        return Builder::end_array();
    }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& error) {
        byte_ = position;
        message_ = error.what();
        return Builder::parse_error(position, token, error);
    }

    bool tooDeep() const { return tooDeep_; }
    std::size_t byte() const { return byte_; }
    const std::string& message() const { return message_; }

private:
    bool deeper() {
        // With maxDepth 2, the third bracket of [[[ makes depth_ 3 and stops the parse.
        // parse_error is not called then, so the flag is what tells this case from a syntax error.
        if (++depth_ <= maxDepth_) return true;
        tooDeep_ = true;
        return false;
    }

    int maxDepth_;
    int depth_ = 0;
    bool tooDeep_ = false;
    std::size_t byte_ = 0;
    std::string message_;
};

}  // namespace

Reading read(std::string_view text, int maxDepth) {
    Reading reading;
    BoundedBuilder builder(reading.value, maxDepth);
    if (Engine::Value::sax_parse(text.data(), text.data() + text.size(), &builder)) return reading;
    // The builder wrote straight into reading.value, so a part may be there; callers must not take
    // it for the whole.
    reading.value = Engine::Value(Engine::Value::value_t::discarded);
    reading.problem = builder.tooDeep() ? Reading::Problem::tooDeep : Reading::Problem::syntax;
    reading.byte = builder.byte();
    reading.message = builder.tooDeep() ? "nested more than " + std::to_string(maxDepth) + " levels deep"
                                        : builder.message();
    return reading;
}

Engine::Value parse(std::string_view text) { return read(text).value; }

}  // namespace JsonReader
