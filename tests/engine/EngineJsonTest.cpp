/*
 * Pins the exact text Engine::json writes, byte for byte, for keys, numbers, strings and nesting.
 * A table of values is compared with the output of Python's compact, sorted json.dumps, and a
 * second test checks that bytes and NaN end in an Engine::Failure rather than in text.
 */
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "engine/EngineJson.h"

using Engine::Value;

namespace {

struct Case {
    const char* name;
    // The stored number kind decides the text: Value(42) prints 42, while Value(42.0) keeps its
    // fraction and prints 42.0.
    Value value;
    std::string expected;  // what json.dumps(sort_keys=True, separators=(",",":"), ensure_ascii=False) prints
};

TEST(EngineJson, MatchesPythonCompactSortedOutput) {
    // Literals such as "a\xff" "b\xc3" are split because a hex escape takes every hex digit after
    // it, so the b would join \xff. Doubles switch form by size: 0.0001 stays fixed but 1e-05 does
    // not, and 1e16 prints as 1e+16.
    const Case cases[] = {
        {"sorted keys", Value{{"terms", Value::array()}, {"ok", true}, {"cc", "us"}}, R"({"cc":"us","ok":true,"terms":[]})"},
        {"nested", Value{{"b", {{"z", 1}, {"a", nullptr}}}, {"a", Value::array({1, "x", false})}},
         R"({"a":[1,"x",false],"b":{"a":null,"z":1}})"},
        {"empty object", Value::object(), "{}"},
        {"integer", Value(42), "42"},
        {"negative integer", Value(-7), "-7"},
        {"large unsigned", Value(std::uint64_t{18446744073709551615u}), "18446744073709551615"},
        {"whole double", Value(42.0), "42.0"},
        {"negative zero", Value(-0.0), "-0.0"},
        {"small double", Value(1e-05), "1e-05"},
        {"fixed small", Value(0.0001), "0.0001"},
        {"fraction", Value(0.1), "0.1"},
        {"shortest digits", Value(2.675), "2.675"},
        {"sixteen digits fixed", Value(1234567890123456.0), "1234567890123456.0"},
        {"exponent big", Value(1e16), "1e+16"},
        {"exponent mantissa", Value(1.5e300), "1.5e+300"},
        {"third", Value(1.0 / 3.0), "0.3333333333333333"},
        {"true", Value(true), "true"},
        {"null", Value(nullptr), "null"},
        {"quote backslash newline", Value("a\"b\\c\nd"), R"("a\"b\\c\nd")"},
        {"control characters", Value(std::string("\t\r\b\f\x01\x1f", 6)), R"("\t\r\b\f\u0001\u001f")"},
        {"slash stays raw", Value("a/b"), R"("a/b")"},
        {"DEL stays raw", Value("\x7f"), "\"\x7f\""},
        {"raw UTF-8", Value("café 📸"), "\"café 📸\""},
        {"invalid UTF-8 repaired", Value(std::string("a\xff" "b\xc3")), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBD\""},
        {"non-ASCII keys sort by code point", Value{{"é", 1}, {"z", 2}, {"A", 3}}, "{\"A\":3,\"z\":2,\"é\":1}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Engine::json(c.value), c.expected);
    }
}

TEST(EngineJson, RefusesValuesWithoutJsonForm) {
    Value binary = Value::binary({1, 2, 3});
    try {
        Engine::json(Value{{"ok", true}, {"when", binary}});
        // Without this line a call that returned normally would skip the catch block and the test
        // would pass.
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "TypeError: value is not JSON serializable");
    }
    // Python's json.dumps prints NaN by default, so here the engine is deliberately stricter than
    // the table's model.
    EXPECT_THROW(Engine::json(Value(std::numeric_limits<double>::quiet_NaN())), Engine::Failure);
}

}  // namespace
