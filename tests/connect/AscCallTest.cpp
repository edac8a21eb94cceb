/*
 * Tests the one function through which App Store Connect requests pass, from the check of method
 * and path to the wording of failures. Changes must match an allow list, and each one that gets an
 * answer adds a line to a journal with time, method, path and status, separated by tabs. Reads
 * leave no line. The tests script answers on a fake server, make the call, then compare the
 * recorded requests and the journal.
 */
#include <regex>

#include "ConnectFixture.h"

namespace {

using Fakes::FakeAppStoreConnect;
using nlohmann::json;

// Only the presence of a JSON body matters here; its content is not checked.
const json kBody = {{"data", {{"type", "x"}}}};

TEST_F(ConnectTest, OnlyAllowListedChangesLeaveAndOnlyTheyAreJournalled) {
    struct Case {
        std::string method, path;
        bool admitted;
    };
    // A match covers the whole path: one non-empty id after the collection, no further segment and
    // no query. The method is case-sensitive, so "patch" is refused, and what is allowed for one
    // method is not allowed for another: version localizations can be patched and created but not
    // deleted.
    const Case cases[] = {
        {"PATCH", "/v1/appInfoLocalizations/abc-123", true},
        {"PATCH", "/v1/appInfoLocalizations/abc/123", false},
        {"PATCH", "/v1/appInfoLocalizations/", false},
        {"patch", "/v1/appInfoLocalizations/abc-123", false},
        {"PATCH", "/v1/appStoreVersionLocalizations/v1", true},
        {"POST", "/v1/appInfoLocalizations", true},
        {"POST", "/v1/appStoreVersionLocalizations", true},
        {"POST", "/v1/customerReviewResponses", true},
        {"DELETE", "/v1/customerReviewResponses/x", true},
        {"DELETE", "/v1/appStoreVersionLocalizations/x", false},
        {"DELETE", "/v1/apps/123", false},
        {"PUT", "/v1/appInfoLocalizations/abc", false},
        {"POST", "/v1/appInfoLocalizations?x=1", false},
    };
    // Refused changes get a successful answer too, so one that slipped through would not fail by
    // accident but show up in the request count.
    for (const auto& c : cases) fake.script(c.method, c.path, {FakeAppStoreConnect::json(kBody, 200)});
    std::size_t lines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        std::optional<json> body = c.method == "DELETE" ? std::nullopt : std::optional<json>(kBody);
        std::string failure = TestKit::failureOf([&] { ASC::call(c.method, c.path, {}, body); });
        if (c.admitted) {
            EXPECT_EQ(failure, "(no failure)");
            ++lines;
            ASSERT_EQ(journal().size(), lines);
            EXPECT_EQ(entry(journal().back()), c.method + "\t" + c.path + "\t200");
        } else {
            EXPECT_EQ(failure, "Ostralyn does not make that change in App Store Connect (" + c.method + " " + c.path + ")");
            // A refused change leaves the journal as long as it was, since it is stopped before
            // sending.
            EXPECT_EQ(journal().size(), lines);
        }
    }
    // Six of the thirteen cases are admitted, so both the server and the journal end at six.
    EXPECT_EQ(fake.requests().size(), lines);
}

TEST_F(ConnectTest, QueryIsSortedAndGetIsNeverJournalled) {
    // The answer is an error, so the test also shows that a failed read leaves no journal line.
    fake.script("GET", "/v1/apps/1/customerReviews", {FakeAppStoreConnect::error(500, "x", "y")});
    EXPECT_NE(TestKit::failureOf([] {
                  ASC::call("GET", "/v1/apps/1/customerReviews",
                            {{"limit", "50"}, {"sort", "-createdDate"}, {"include", "response"},
                             {"fields[customerReviewResponses]", "responseBody,state"}});
              }),
              "(no failure)");
    ASSERT_EQ(fake.requests().size(), 1u);
    const auto& request = fake.requests()[0];
    EXPECT_EQ(request.rejected, "");
    // The parameters go in as limit, sort, include, fields and must arrive ordered by name.
    std::vector<std::pair<std::string, std::string>> expected = {
        {"fields[customerReviewResponses]", "responseBody,state"}, {"include", "response"}, {"limit", "50"}, {"sort", "-createdDate"}};
    EXPECT_EQ(request.query, expected);
    EXPECT_EQ(request.contentType, "");
    EXPECT_FALSE(std::filesystem::exists(ASC::journalPath()));
}

TEST_F(ConnectTest, AnswersAndFailuresAreWordedAndChangesJournalledWhateverTheStatus) {
    struct Case {
        std::string method, path;
        Fakes::ConnectAnswer answer;
        std::string failure;
        json result;
    };
    // An empty body and a JSON array both become an empty object, so callers can look up keys in
    // any successful result. An error is worded as code, then detail, with the title standing in
    // for a missing code. If both are missing, the colon stays, as in "403: : only detail". The
    // last case shows the cut at 300 characters: "T: " takes 3, which leaves 297 of the 400 x.
    const Case cases[] = {
        {"POST", "/v1/customerReviewResponses", FakeAppStoreConnect::json({{"data", {{"id", "r"}}}}, 201), "(no failure)",
         {{"data", {{"id", "r"}}}}},
        {"DELETE", "/v1/customerReviewResponses/r", {204, "", false}, "(no failure)", json::object()},
        {"POST", "/v1/appInfoLocalizations", {200, "[1,2]", false}, "(no failure)", json::object()},
        {"PATCH", "/v1/appInfoLocalizations/a", FakeAppStoreConnect::error(409, "STATE_ERROR", "The version is locked"),
         "App Store Connect 409: STATE_ERROR: The version is locked", nullptr},
        {"PATCH", "/v1/appInfoLocalizations/b", {403, R"({"errors":[{"detail":"only detail"}]})", false},
         "App Store Connect 403: : only detail", nullptr},
        {"PATCH", "/v1/appInfoLocalizations/c", {500, "<html>oops</html>", false}, "App Store Connect 500: HTTP 500", nullptr},
        {"PATCH", "/v1/appInfoLocalizations/d", {422, R"({"errors":[{"title":"T","detail":")" + std::string(400, 'x') + R"("}]})", false},
         "App Store Connect 422: T: " + std::string(297, 'x'), nullptr},
    };
    for (const auto& c : cases) fake.script(c.method, c.path, {c.answer});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        json result;
        std::optional<json> body = c.method == "DELETE" ? std::nullopt : std::optional<json>(kBody);
        EXPECT_EQ(TestKit::failureOf([&] { result = ASC::call(c.method, c.path, {}, body); }), c.failure);
        // A failed call throws before it assigns, so the result is compared for successes alone.
        if (c.failure == "(no failure)") EXPECT_EQ(result, c.result);
        // The status of a refused change is journalled as well, here 403, 409, 422 and 500.
        EXPECT_EQ(entry(journal().back()), c.method + "\t" + c.path + "\t" + std::to_string(c.answer.status));
    }
    EXPECT_EQ(journal().size(), std::size(cases));
    // The time is UTC with whole seconds and a Z.
    EXPECT_TRUE(std::regex_match(journal().front().substr(0, journal().front().find('\t')),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)")));
}

TEST_F(ConnectTest, RefusedKeyDropsTheTokenThatWasSent) {
    // Two answers in sequence: the first call is refused, the second succeeds with an empty list.
    fake.script("GET", "/v1/apps", {FakeAppStoreConnect::error(401, "NOT_AUTHORIZED", "x"),
                                   FakeAppStoreConnect::json(FakeAppStoreConnect::document({}))});
    EXPECT_EQ(TestKit::failureOf([] { ASC::call("GET", "/v1/apps", {{"fields[apps]", "name"}, {"limit", "1"}}); }),
              "App Store Connect refused the key (401). Check that it is active and has App Manager access.");
    ASC::call("GET", "/v1/apps", {{"fields[apps]", "name"}, {"limit", "1"}});
    auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 2u);
    // The 401 must discard the cached token, otherwise the second call would send the refused one
    // again.
    EXPECT_NE(requests[0].token, requests[1].token);
}

TEST_F(ConnectTest, ResetConnectionIsATransportFailureWithoutJournalLine) {
    // The last value makes the fake reset the connection, so the 200 never reaches the caller.
    fake.script("POST", "/v1/customerReviewResponses", {{200, "", true}});
    std::string failure;
    try {
        ASC::call("POST", "/v1/customerReviewResponses", {}, kBody);
    } catch (const std::exception& error) {
        failure = error.what();
    }
    // Only the start of the message is fixed; the text after it is left open.
    EXPECT_EQ(failure.rfind("URLError: ", 0), 0u) << failure;
    // A journal line needs a status, and without an answer there is none.
    EXPECT_FALSE(std::filesystem::exists(ASC::journalPath()));
}

TEST_F(ConnectTest, NoKeyMeansNothingIsSent) {
    // The fixture starts with a saved key, so it has to be removed first.
    ASC::remove();
    EXPECT_EQ(TestKit::failureOf([] { ASC::call("GET", "/v1/apps", {}); }),
              "NOT CONNECTED: add your App Store Connect API key first");
    EXPECT_TRUE(fake.requests().empty());
}

TEST(AscDigits, AcceptsOneToTwelveAsciiDigits) {
    struct Case {
        std::string text;
        bool ok;
    };
    // Twelve digits pass and thirteen fail. The Arabic-Indic digits U+0661 and U+0662 are digits
    // in Unicode but refused here, and a leading space is not trimmed away.
    const Case cases[] = {{"123", true}, {"123456789012", true}, {"", false}, {"1234567890123", false},
                          {"12a", false}, {"\u0661\u0662", false}, {" 12", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TestKit::failureOf([&] { ASC::digits(c.text); }), c.ok ? "(no failure)" : "app id must be numeric");
    }
}

}  // namespace
