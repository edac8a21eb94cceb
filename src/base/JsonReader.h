#pragma once
// Reading JSON that comes from outside the program (tool-server lines, rows
// files, the replies of services and of other programs). The value is nested
// no deeper than a bound, so no walk over it (a copy, a comparison, a dump)
// can run out of stack, however the text was made.

#include <cstddef>
#include <string>
#include <string_view>

#include "base/Value.h"

namespace JsonReader {

// Far deeper than any reply or request the program reads.
inline constexpr int kMaxDepth = 256;

struct Reading {
    enum class Problem { none, syntax, tooDeep };
    Engine::Value value;  // discarded unless the text was read
    Problem problem = Problem::none;
    std::size_t byte = 0;  // where a syntax error was found
    std::string message;   // the reader's words for the problem
    bool ok() const { return problem == Problem::none; }
};

// Reads `text` whole; objects and lists may nest `maxDepth` levels at most.
Reading read(std::string_view text, int maxDepth = kMaxDepth);

// As Value::parse(text, nullptr, false): a discarded value when the text is
// not JSON or nests deeper than kMaxDepth.
Engine::Value parse(std::string_view text);

}  // namespace JsonReader
