/*
 * Checks a JSON reader that limits nesting and tells a text that is too deep from one that is
 * malformed. Generated texts sit at the bound, one past it and far beyond it. Accepted texts must
 * read exactly as the JSON library reads them.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/JsonReader.h"

namespace {

using Problem = JsonReader::Reading::Problem;

// `depth` lists inside each other around `core`, optionally inside an object member.
std::string nested(int depth, const std::string& core = "1", const char* open = "[", const char* close = "]") {
    // Two levels around the default core give "[[1]]". A core of "{}" is a level of its own, which
    // is why the object rows reach the bound with one wrapper fewer.
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += core;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
}

// The text that is never closed must come out as too deep, not as a syntax error, so the bound has
// to act before the end of the text is reached.
TEST(JsonReader, ReadsWithinTheBoundAndRefusesBeyondIt) {
    const int bound = JsonReader::kMaxDepth;
    struct Case {
        std::string name;
        std::string text;
        Problem problem;
    } cases[] = {
        {"lists at the bound", nested(bound), Problem::none},
        {"lists one past the bound", nested(bound + 1), Problem::tooDeep},
        {"objects one past the bound", nested(bound, "{}", "{\"a\":", "}"), Problem::tooDeep},
        {"objects at the bound", nested(bound - 1, "{}", "{\"a\":", "}"), Problem::none},
        {"a request line 20,000 levels deep",
         R"({"jsonrpc":"2.0","id":"d","method":"ping","params":{"a":)" + nested(20000) + "}}", Problem::tooDeep},
        {"100,000 levels, never closed", nested(100000, "1", "[", ""), Problem::tooDeep},
        // Brackets inside text are text.
        {"brackets in a string", "[\"" + std::string(5000, '[') + "\"]", Problem::none},
        {"not JSON", "[1,", Problem::syntax},
        {"text after the value", "{} x", Problem::syntax},
        {"empty", "", Problem::syntax},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JsonReader::Reading reading = JsonReader::read(c.text);
        EXPECT_EQ(reading.problem, c.problem);
        // Either problem leaves a discarded value, and parse reports failure by that alone,
        // without the reason.
        EXPECT_EQ(reading.value.is_discarded(), c.problem != Problem::none);
        EXPECT_EQ(JsonReader::parse(c.text).is_discarded(), c.problem != Problem::none);
        if (c.problem == Problem::none) {
            EXPECT_EQ(reading.value, Engine::Value::parse(c.text));
        }
    }
}

TEST(JsonReader, KeepsWhatTheLibraryReadsAndWhereItStopped) {
    // Integers stay integers, doubles doubles, and the value is whole.
    JsonReader::Reading reading = JsonReader::read(R"({"b":[1,2.0,"x",null,true],"a":{"c":-3}})");
    ASSERT_TRUE(reading.ok());
    // The dump lists members by key, so "a" comes first although the text had "b" first.
    EXPECT_EQ(reading.value.dump(), R"({"a":{"c":-3},"b":[1,2.0,"x",null,true]})");

    JsonReader::Reading broken = JsonReader::read("[1, 2, }");
    EXPECT_EQ(broken.problem, Problem::syntax);
    // Bytes count from 1: the stray brace is the eighth character of the text.
    EXPECT_EQ(broken.byte, 8u);
    // A smaller bound is a bound too.
    EXPECT_EQ(JsonReader::read("[[1]]", 1).problem, Problem::tooDeep);
    EXPECT_TRUE(JsonReader::read("[[1]]", 2).ok());
}

}  // namespace
