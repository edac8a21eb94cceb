/*
 * Checks tool arguments at two levels, in process and without a server: Tool::validate holds a
 * JSON object against a declared schema, while the Input accessors read, tidy and check single
 * values. Both main tests are tables that pair argument JSON with expected text. Failures are
 * compared by their full message, so rewording one in the server means changing its rows here.
 */
#include <gtest/gtest.h>

#include "engine/EngineJson.h"
#include "headless/MCPServer.h"
#include "support/TestKit.h"

using MCPServer::Input;
using MCPServer::Tool;
using MCPServer::Value;
using TestKit::failureOf;

namespace {

// Only app_id is required, so a row about another property must also carry a valid app_id to reach
// the check it is meant for. The bounds of days put 0 and 91 just outside the range and 90 on its
// edge.
Tool sample() {
    Tool tool;
    tool.name = "sample";
    tool.properties = {{"app_id", MCPServer::appID()},
                       {"country", MCPServer::cc()},
                       {"terms", MCPServer::termList()},
                       {"days", {{"type", "integer"}, {"minimum", 1}, {"maximum", 90}, {"default", 30}}},
                       {"live", {{"type", "boolean"}, {"default", false}}},
                       {"odd", {{"type", "object"}}}};
    tool.required = {"app_id"};
    return tool;
}

TEST(MCPTool, ValidateChecksNamesTypesAndBounds) {
    struct Case {
        const char* arguments;
        const char* failure;
    };
    // Missing and unknown names share one message, which names no argument; type and bound
    // failures name theirs. Nothing is converted: "5" and true are no integers. A number counts as
    // whole by its value, so 30.0 passes and 5.5 fails.
    const Case cases[] = {
        {R"({"app_id":"1"})", "(no failure)"},
        {R"({})", "Missing required or unknown tool argument"},
        {R"({"app":"1"})", "Missing required or unknown tool argument"},
        {R"({"app_id":"1","app":"1"})", "Missing required or unknown tool argument"},
        // A null is present, so it passes the name checks and fails the type.
        {R"({"app_id":null})", "Invalid tool argument: app_id"},
        {R"({"app_id":"1","country":null})", "Invalid tool argument: country"},
        {R"({"app_id":1})", "Invalid tool argument: app_id"},
        {R"({"app_id":"1","days":0})", "Invalid tool argument: days"},
        {R"({"app_id":"1","days":91})", "Invalid tool argument: days"},
        {R"({"app_id":"1","days":5.5})", "Invalid tool argument: days"},
        {R"({"app_id":"1","days":"5"})", "Invalid tool argument: days"},
        {R"({"app_id":"1","days":true})", "Invalid tool argument: days"},
        {R"({"app_id":"1","days":30.0,"live":false})", "(no failure)"},
        {R"({"app_id":"1","days":90,"terms":[]})", "(no failure)"},
        {R"({"app_id":"1","live":1})", "Invalid tool argument: live"},
        {R"({"app_id":"1","terms":["a",2]})", "Invalid tool argument: terms"},
        {R"({"app_id":"1","terms":"a"})", "Invalid tool argument: terms"},
        // A schema type the checker does not know never passes.
        {R"({"app_id":"1","odd":{}})", "Invalid tool argument: odd"},
    };
    Tool tool = sample();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        // failureOf gives "(no failure)" when the call returns normally, so accepted and refused
        // rows go through the same comparison.
        EXPECT_EQ(failureOf([&] { tool.validate(Value::parse(c.arguments)); }), c.failure);
    }
}

// Input is built here without validate, so values of the wrong type reach the accessors. Those
// have their own answers: "days":"7" falls back to 30 and "live":1 reads as false.
TEST(MCPTool, AccessorsCheckValues) {
    struct Case {
        // Some rows borrow c_str() from the strings built below, which must therefore stay alive
        // and unchanged while the table is in use.
        const char* arguments;
        std::function<std::string(const Input&)> read;
        std::string expected;  // the value read, or the failure's message
    };
    auto app = [](const Input& in) { return in.app("app_id"); };
    auto country = [](const Input& in) { return in.country("country"); };
    // Lists are compared as JSON text, so order and repeats count.
    auto joined = [](const std::vector<std::string>& list) { return Engine::json(list); };
    auto terms = [&](const Input& in) { return joined(in.terms(100)); };
    auto countries = [&](const Input& in) { return joined(in.countries()); };
    auto text = [](const Input& in) { return in.text("note", 5, true); };
    // Out-of-range numbers are clamped rather than refused: -4 gives 1. The bound has to apply
    // before the conversion to an integer, because 1e300 fits no integer type.
    auto days = [](const Input& in) { return std::to_string(in.integer("days", 30, 1, 90)); };
    auto live = [](const Input& in) { return std::string(in.flag("live") ? "true" : "false"); };
    const std::string badId = "app_id must be an App Store numeric id, like 1234567890";
    const std::string badCc = "country must be a two-letter storefront code, like us";
    const std::string badTerms = "at most 100 terms of up to 100 characters";
    std::string many = R"({"terms":[)", copies = many;
    // Both lists hold 101 entries, one over the limit: t0 to t100 in many, the same word each time
    // in copies. That copies fails too shows that entries are counted before repeats are dropped.
    for (int i = 0; i < 101; ++i) {
        many += std::string(i ? "," : "") + "\"t" + std::to_string(i) + "\"";
        copies += std::string(i ? "," : "") + "\"same\"";
    }
    many += "]}";
    copies += "]}";
    // 101 and 100 letters lie on either side of the length limit.
    const std::string longTerm = R"({"terms":[")" + std::string(101, 'a') + R"("]})";
    const std::string longestTerm = R"({"terms":[")" + std::string(100, 'a') + R"("]})";

    // Trimming differs by accessor: app drops blanks and tabs but refuses a leading line feed,
    // while text drops line feeds as well. Lists differ too: countries keeps the repeated "de",
    // whereas terms folds case and inner blanks, then drops blank entries, non-strings and
    // repeats.
    const Case cases[] = {
        {R"({"app_id":" 123\t"})", app, "123"},
        {R"({"app_id":"123456789012"})", app, "123456789012"},
        {R"({"app_id":"1234567890123"})", app, badId},
        {R"({"app_id":"12a"})", app, badId},
        {R"({"app_id":"١٢٣"})", app, badId},
        {R"({"app_id":"\n123"})", app, badId},
        {R"({})", app, badId},
        {R"({"country":"GB"})", country, "gb"},
        {R"({})", country, "us"},
        {R"({"country":"gbr"})", country, badCc},
        {R"({"country":"g"})", country, badCc},
        {R"({"country":"g1"})", country, badCc},
        {R"({"countries":["DE","us","de"]})", countries, R"(["de","us","de"])"},
        {R"({"countries":["de","usa"]})", countries, "c must be a two-letter storefront code, like us"},
        {R"({})", countries, "[]"},
        {R"({"terms":["Photo  Editor","photo editor","  ",7,"cat"]})", terms, R"(["photo editor","cat"])"},
        {R"({"terms":[]})", terms, "terms must be a non-empty list of keywords"},
        {R"({"terms":[" "]})", terms, "terms must be a non-empty list of keywords"},
        {many.c_str(), terms, badTerms},
        {copies.c_str(), terms, badTerms},
        {longTerm.c_str(), terms, badTerms},
        {longestTerm.c_str(), terms, "[\"" + std::string(100, 'a') + "\"]"},
        {R"({"note":"  hello\n"})", text, "hello"},
        {R"({"note":" \n "})", text, "note is required"},
        {R"({"note":123})", text, "note is required"},
        {R"({"note":"héllo"})", text, "héllo"},  // five characters, more bytes
        {R"({"note":"hello!"})", text, "note is longer than 5 characters"},
        {R"({})", days, "30"},
        {R"({"days":30.9})", days, "30"},
        {R"({"days":-4})", days, "1"},
        {R"({"days":1e300})", days, "90"},
        {R"({"days":"7"})", days, "30"},
        {R"({"live":true})", live, "true"},
        {R"({"live":1})", live, "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        Input input{Value::parse(c.arguments)};
        std::string got;
        // A row expects either a value or a message, so both end up in got. An exception of
        // another type would leave the loop and skip the remaining rows.
        try {
            got = c.read(input);
        } catch (const Engine::Failure& failure) {
            got = failure.message();
        }
        EXPECT_EQ(got, c.expected);
    }
}

// For optionalApp, null and absent both mean no app, but a malformed id still fails instead of
// being taken as absent.
TEST(MCPTool, OptionalAppAndPlainText) {
    EXPECT_FALSE(Input{Value::parse(R"({"app_id":null})")}.optionalApp("app_id"));
    EXPECT_FALSE(Input{Value::object()}.optionalApp("app_id"));
    EXPECT_EQ(Input{Value::parse(R"({"app_id":"9"})")}.optionalApp("app_id"), "9");
    EXPECT_EQ(failureOf([] { Input{Value::parse(R"({"app_id":"x"})")}.optionalApp("app_id"); }),
              "app_id must be an App Store numeric id, like 1234567890");
    // A value that a command would read as its own option is refused.
    EXPECT_EQ(failureOf([] { Input{Value::parse(R"({"seed":" --score"})")}.plainText("seed", 60); }),
              "seed must not begin with --");
    // Only the beginning matters: dashes further in are kept, while the leading blank in "
    // --score" above does not hide them.
    EXPECT_EQ(Input{Value::parse(R"({"seed":"a --b"})")}.plainText("seed", 60), "a --b");
}

}  // namespace
