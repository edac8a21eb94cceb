
/*
 * Tests how AdsConsole asks the console page for keyword popularity, turns unusable replies into
 * failures with user-facing sentences, and stores what it gets in chunks. AdsProbe's
 * classification of a bare status and body comes first, without a console. The other tests build a
 * ConsoleRig, queue replies on its fake page in the order the console will consume them, make one
 * call, and read back what the rig recorded: page calls, log lines, sleeps and stored rows. Queue
 * and records belong to the rig, so a case that has to start clean builds its own. One refresh
 * test swaps the fake engine and store for a real temporary database.
 */
#include <cstdio>

#include <gtest/gtest.h>

#include "ads/AdsConsole.h"
#include "ads/ConsoleRig.h"
#include "ads/PopularityRecords.h"
#include "engine/EngineDatabase.h"
#include "engine/EnginePopularity.h"
#include "feeds/FeedFailure.h"
#include "store/AppStore.h"
#include "ui/kit/UserMessage.h"

namespace {

using namespace std::chrono_literals;
using AdsProbe::Answer;
using Session = AdsConsole::Session;

// The tests compare these sentences in full, so a change of wording in the console has to be made
// here too. A fetch that fails part way puts a count in front of the sentence.
const std::string kRateLimited = "Apple Ads is limiting requests right now. Try again in a few minutes.";
const std::string kNotOwned = "Popularity needs an app your Apple Ads account owns. Add your own app.";
const std::string kSignedOut = "Apple Ads signed you out. Sign in again to get popularity.";
const std::string kUnreachable = "Couldn't reach Apple Ads. Try again later.";

// A console reply with one row per term, popularity = the term's length.
std::string rowsReply(const std::vector<std::string>& terms) {
    Engine::Value data = Engine::Value::array();
    // Using the length as the popularity makes the stored value predictable: "term 200" has 8
    // characters and comes back as pop 8.
    for (const auto& term : terms) data.push_back({{"name", term}, {"popularity", term.size()}});
    return Engine::Value{{"data", data}}.dump();
}

// Numbering starts at 0, so with chunks of 100 the second chunk begins at "term 100" and a list of
// 250 ends at "term 249".
std::vector<std::string> termsNamed(int count) {
    std::vector<std::string> terms;
    for (int i = 0; i < count; ++i) terms.push_back("term " + std::to_string(i));
    return terms;
}

// The failure a call throws; fails the test when it throws nothing or something else.
AdsConsole::Failure failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const AdsConsole::Failure& failure) {
        return failure;
    }
    ADD_FAILURE() << "no AdsConsole::Failure";
    // ADD_FAILURE records the failure without leaving the function, so something must be returned.
    // Status -1 and kind ok match none of the values the callers expect.
    return AdsConsole::Failure("", -1, Answer::ok, std::nullopt);
}

// The words of an error that is not a console failure; fails the test when
// the call throws nothing or a console failure.
std::string ownErrorOf(const std::function<void()>& body) {
    try {
        // Handlers are tried in order; with this one first, a console failure can't be mistaken
        // for the call's own error.
        body();
    } catch (const AdsConsole::Failure&) {
        ADD_FAILURE() << "wrapped in a console failure";
        return {};
    } catch (const std::exception& error) {
        return error.what();
    }
    ADD_FAILURE() << "no failure";
    return {};
}

TEST(AdsProbeTest, AnswerClassifiesRepliesWithoutRows) {
    struct Case {
        int status;
        const char* body;
        Answer expected;
    };
    // The mixed cases fix the order of the checks: 429 wins even when the body says that no owned
    // app was found, and that marker in turn wins over 401. The marker also counts inside a longer
    // body, but it is case sensitive, so the lower-case one at 400 stays failed. 401 and 403 mean
    // signed out, 402 does not.
    const Case cases[] = {
        {429, "", Answer::rateLimited},
        {429, "NO_USER_OWNED_APPS_FOUND", Answer::rateLimited},
        {401, R"({"messageCode":"NO_USER_OWNED_APPS_FOUND"})", Answer::notOwned},
        {200, "NO_USER_OWNED_APPS", Answer::notOwned},
        {400, "no_user_owned_apps", Answer::failed},
        {401, "", Answer::signedOut},
        {403, "{}", Answer::signedOut},
        {402, "", Answer::failed},
        {500, "", Answer::failed},
        {0, "", Answer::failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        EXPECT_EQ(AdsProbe::answer(c.status, c.body), c.expected);
    }
}

TEST(AdsProbeTest, CodeIsTheFirstFoundDepthFirst) {
    struct Case {
        const char* body;
        std::optional<std::string> expected;
    };
    // messageCode wins over code and error in the same object, and an empty or non-string value is
    // passed over, so {"code":7,"error":"E"} gives E. Nested objects and arrays are searched as
    // well, which finds INNER and DEEP. The text NO_USER_OWNED_APPS is the fallback: it is
    // reported under its longer name, works in a body that is not JSON, and loses to a real code
    // such as OWN.
    const Case cases[] = {
        {R"({"messageCode":"A","code":"B","error":"C"})", "A"},
        {R"({"code":"","error":"E"})", "E"},
        {R"({"code":7,"error":"E"})", "E"},
        {R"({"errors":[{"messageCode":"X","code":"Y"},{"messageCode":"Z"}]})", "X"},
        {R"({"error":{"code":"INNER"}})", "INNER"},
        {R"([{"message":"no code"},[{"code":"DEEP"}]])", "DEEP"},
        {R"({"messageCode":"","code":""})", std::nullopt},
        {R"("NO_USER_OWNED_APPS")", "NO_USER_OWNED_APPS_FOUND"},
        {R"({"message":"NO_USER_OWNED_APPS"})", "NO_USER_OWNED_APPS_FOUND"},
        {"<html>NO_USER_OWNED_APPS</html>", "NO_USER_OWNED_APPS_FOUND"},
        {R"({"code":"OWN","text":"NO_USER_OWNED_APPS"})", "OWN"},
        {"<html>Bad gateway</html>", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(AdsProbe::code(c.body), c.expected);
    }
}

TEST(AdsProbeTest, DeeplyNestedReplyIsNoCode) {
    // A code 5000 arrays down must come back as no code. A recursive search that followed such
    // nesting without a limit could exhaust the stack.
    std::string body = std::string(5000, '[') + R"({"code":"LOST"})" + std::string(5000, ']');
    EXPECT_EQ(AdsProbe::code(body), std::nullopt);
}

TEST(AdsPopularityTest, RequestCarriesArgumentsAsDataAndRowsComeBackInOrder) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // Incomplete rows are kept, not dropped: a missing popularity becomes null and a missing name
    // an empty term, so three rows in give three rows out.
    rig.page.reply(200, R"({"data":[{"name":"photo","popularity":40},{"name":"Video"},{"popularity":5}]})");
    // The apostrophe and double quotes would end a string literal if terms were pasted into the
    // script text. They have to arrive unchanged in the arguments.
    auto rows = console.popularities("123456", "us", {"photo", "it's \"quoted\""});
    EXPECT_EQ(Engine::Value(rows), Engine::Value::parse(R"([{"term":"photo","pop":40},{"term":"Video","pop":null},
                                                           {"term":"","pop":5}])"));
    ASSERT_EQ(rig.page.calls().size(), 1u);
    auto call = rig.page.calls()[0];
    // The country reaches the page in upper case although the caller passed "us".
    EXPECT_EQ(call.arguments, Engine::Value::parse(R"({"adamId":"123456","cc":"US","terms":["photo","it's \"quoted\""]})"));
    EXPECT_EQ(call.timeout, 60s);
    EXPECT_NE(call.body.find("/cm/api/v2/keywords/popularities?adamId="), std::string::npos);
    EXPECT_EQ(call.body.find("123456"), std::string::npos);  // the fixed script never holds the values
    EXPECT_TRUE(rig.logs.empty());
}

// A 200 whose JSON has no usable rows is a plain failure, even when it carries the not-owned code.
// That differs from AdsProbe::answer alone, which gives notOwned for a 200 with the marker, so
// popularities must not simply pass each status on to it.
TEST(AdsPopularityTest, RepliesWithoutRowsBecomeClassifiedFailures) {
    struct Case {
        Engine::Value result;
        int status;
        Answer kind;
        std::optional<std::string> code;
        std::string message;
        // The log line holds the status, the code or "-" when there is none, and then the body,
        // which detail leaves out.
        std::string logged;
        std::string detail;  // behind the sentence: the status and code, never the body
    };
    // The script's result should be an array of a numeric status and a text body. Null, an empty
    // array, plain text or a status given as text all count as status 0, which detail words as "no
    // HTTP status". Body text is still logged where it can be read: ["200","x"] gives
    // "popularities 0 -: x", while the 17 in [403, 17] is logged as nothing. A status of 500.0 is
    // taken as 500.
    const Case cases[] = {
        {Engine::Value::array({429, R"({"messageCode":"NO_USER_OWNED_APPS_FOUND"})"}), 429, Answer::rateLimited,
         "NO_USER_OWNED_APPS_FOUND", kRateLimited,
         R"(popularities 429 NO_USER_OWNED_APPS_FOUND: {"messageCode":"NO_USER_OWNED_APPS_FOUND"})",
         "HTTP 429, code NO_USER_OWNED_APPS_FOUND"},
        {Engine::Value::array({401, "NO_USER_OWNED_APPS"}), 401, Answer::notOwned, "NO_USER_OWNED_APPS_FOUND",
         kNotOwned, "popularities 401 NO_USER_OWNED_APPS_FOUND: NO_USER_OWNED_APPS",
         "HTTP 401, code NO_USER_OWNED_APPS_FOUND"},
        {Engine::Value::array({402, "pay"}), 402, Answer::failed, std::nullopt, kUnreachable,
         "popularities 402 -: pay", "HTTP 402"},
        {Engine::Value::array({500.0, R"({"error":"E1"})"}), 500, Answer::failed, "E1", kUnreachable,
         R"(popularities 500 E1: {"error":"E1"})", "HTTP 500, code E1"},
        {Engine::Value::array({200, R"({"data":{}})"}), 200, Answer::failed, std::nullopt, kUnreachable,
         R"(popularities 200 -: {"data":{}})", "HTTP 200"},
        {Engine::Value::array({200, R"({"data":[1]})"}), 200, Answer::failed, std::nullopt, kUnreachable,
         R"(popularities 200 -: {"data":[1]})", "HTTP 200"},
        {Engine::Value::array({200, R"({"messageCode":"NO_USER_OWNED_APPS_FOUND"})"}), 200, Answer::failed,
         "NO_USER_OWNED_APPS_FOUND", kUnreachable,
         R"(popularities 200 NO_USER_OWNED_APPS_FOUND: {"messageCode":"NO_USER_OWNED_APPS_FOUND"})",
         "HTTP 200, code NO_USER_OWNED_APPS_FOUND"},
        {Engine::Value(), 0, Answer::failed, std::nullopt, kUnreachable, "popularities 0 -: ", "no HTTP status"},
        {Engine::Value::array(), 0, Answer::failed, std::nullopt, kUnreachable, "popularities 0 -: ",
         "no HTTP status"},
        {Engine::Value("text"), 0, Answer::failed, std::nullopt, kUnreachable, "popularities 0 -: ",
         "no HTTP status"},
        {Engine::Value::array({"200", "x"}), 0, Answer::failed, std::nullopt, kUnreachable, "popularities 0 -: x",
         "no HTTP status"},
        {Engine::Value::array({403, 17}), 403, Answer::signedOut, std::nullopt, kSignedOut, "popularities 403 -: ",
         "HTTP 403"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.result.dump());
        ConsoleRig rig;
        AdsConsole& console = rig.onConsole();
        // The raw result is queued instead of a status and body, because several cases are not of
        // that shape.
        rig.page.push(c.result);
        auto failure = failureOf([&] { console.popularities("1", "us", {"a"}); });
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.code, c.code);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(std::string(failure.what()), c.message);
        EXPECT_EQ(rig.logs, std::vector<std::string>{c.logged});
        EXPECT_EQ(failure.detail, c.detail);
        bool signedOut = c.kind == Answer::signedOut;
        EXPECT_EQ(console.state().session == Session::signedOut, signedOut);
        // connected is optional, and an empty optional is not equal to false. For the other kinds
        // this therefore accepts both unset and true, and rejects only a recorded disconnect.
        EXPECT_EQ(console.state().connected == false, signedOut);
    }
}

TEST(AdsPopularityTest, LogKeepsTheFirst300Characters) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // In UTF-8 each of these characters takes three bytes, so the 300 that are kept are 600 code
    // points and 900 bytes. A cut at 300 bytes or 300 code points would come out shorter, and
    // might split a letter from its accent.
    std::string accented;
    for (int i = 0; i < 400; ++i) accented += "e\u0301";  // one character, two code points
    rig.page.reply(500, accented);
    failureOf([&] { console.popularities("1", "us", {"a"}); });
    std::string expected;
    for (int i = 0; i < 300; ++i) expected += "e\u0301";
    EXPECT_EQ(rig.logs, std::vector<std::string>{"popularities 500 -: " + expected});
}

// A script call that fails passes its own error on, unlogged: while the
// console is down a check every few seconds must not grow the log.
TEST(AdsPopularityTest, AFailedPageScriptPassesItsOwnErrorOnUnlogged) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // Both errors go through the same console, which also shows that the first one leaves it able
    // to make another request.
    for (const char* words : {"the page script failed: Failed to fetch", "the page script timed out"}) {
        SCOPED_TRACE(words);
        rig.page.fail(words);
        EXPECT_EQ(ownErrorOf([&] { console.popularities("1", "us", {"a"}); }), words);
    }
    EXPECT_TRUE(rig.logs.empty());
    // A script that failed says nothing about being signed in, so the session stays unknown
    // instead of turning into signed out.
    EXPECT_FALSE(console.state().session.has_value());
}

// A sign-in page or a reply cut short answers 200 too: it fails with the JSON
// reader's own error, unlogged; JSON of another shape is the unreachable failure.
TEST(AdsPopularityTest, AReplyThatIsNoJSONFailsWithTheReadersOwnError) {
    for (const char* body : {"<html>not json</html>", R"({"data":[{"name":"photo","popul)"}) {
        SCOPED_TRACE(body);
        ConsoleRig rig;
        AdsConsole& console = rig.onConsole();
        rig.page.reply(200, body);
        // The expected words come from parsing the same body here, so the test doesn't depend on
        // the JSON reader's exact wording.
        const std::string reader = ownErrorOf([&] { (void)Engine::Value::parse(std::string(body)); });
        // ownErrorOf gives an empty string when nothing suitable was thrown. Without this check,
        // two empty strings would compare equal below.
        ASSERT_FALSE(reader.empty());
        EXPECT_EQ(ownErrorOf([&] { console.popularities("1", "us", {"a"}); }), reader);
        EXPECT_TRUE(rig.logs.empty());
        EXPECT_FALSE(console.state().session.has_value());
    }

    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // This body parses but has no data list, so it takes the other path: a console failure that
    // keeps the 200 and is logged.
    rig.page.reply(200, R"({"rows":[]})");
    auto failure = failureOf([&] { console.popularities("1", "us", {"a"}); });
    EXPECT_EQ(failure.message, kUnreachable);
    EXPECT_EQ(failure.status, 200);
    EXPECT_EQ(failure.kind, Answer::failed);
    EXPECT_EQ(rig.logs, std::vector<std::string>{R"(popularities 200 -: {"rows":[]})"});
}

TEST(AdsPopularityTest, NoRequestOffTheConsolePageOrForAnId) {
    struct Case {
        const char* url;
        const char* app;
        int status;
        Answer kind;
        std::string message;
    };
    // A request needs https and exactly the console's host: a host that merely begins with that
    // name is refused, and so is plain http. The sign-in host is the one address here that reads
    // as signed out, with a 401 that no server sent. An app id must be digits, at least one and at
    // most twelve; thirteen digits, letters or script text are answered as not owned.
    const Case cases[] = {
        {"https://idmsa.apple.com/auth?x=1", "1", 401, Answer::signedOut, kSignedOut},
        {"https://searchads.apple.com/", "1", 0, Answer::failed, kUnreachable},
        {"https://app-ads.apple.com.evil.net/cm/app", "1", 0, Answer::failed, kUnreachable},
        {"http://app-ads.apple.com/cm/app", "1", 0, Answer::failed, kUnreachable},
        {"", "1", 0, Answer::failed, kUnreachable},
        {"https://app-ads.apple.com/cm/app", "", 0, Answer::notOwned, kNotOwned},
        {"https://app-ads.apple.com/cm/app", "12ab", 0, Answer::notOwned, kNotOwned},
        {"https://app-ads.apple.com/cm/app", "1234567890123", 0, Answer::notOwned, kNotOwned},
        {"https://app-ads.apple.com/cm/app", "1'+alert(1)+'", 0, Answer::notOwned, kNotOwned},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.url) + " " + c.app);
        ConsoleRig rig;
        // make() leaves the page where the case puts it. onConsole() would move it to the
        // console's home address and report a finished load.
        AdsConsole& console = rig.make();
        rig.page.setUrl(c.url);
        auto failure = failureOf([&] { console.popularities(c.app, "us", {"a"}); });
        EXPECT_EQ(failure.status, c.status);
        EXPECT_EQ(failure.kind, c.kind);
        EXPECT_EQ(failure.code, std::nullopt);
        EXPECT_EQ(failure.message, c.message);
        EXPECT_TRUE(rig.page.calls().empty());
        EXPECT_TRUE(rig.logs.empty());
        // Even the signed-out refusal leaves the state unset here, whereas a 403 reply to a real
        // request marks the session signed out.
        EXPECT_FALSE(console.state().session.has_value());
        EXPECT_FALSE(console.state().connected.has_value());
    }
    // Twelve digits is the longest id accepted, one fewer than the refused id in the table. An
    // empty data list is a valid answer and gives no rows, not a failure.
    ConsoleRig twelve;
    twelve.onConsole();
    twelve.page.reply(200, R"({"data":[]})");
    EXPECT_TRUE(twelve.console->popularities("123456789012", "us", {"a"}).empty());
}

TEST(AdsPopularityTest, NotOwnedForgetsOnlyTheRememberedApp) {
    for (const std::string asked : {"5", "6"}) {
        SCOPED_TRACE(asked);
        ConsoleRig rig;
        rig.remembered = "5";
        AdsConsole& console = rig.onConsole();
        rig.page.reply(400, R"({"messageCode":"NO_USER_OWNED_APPS_FOUND"})");
        failureOf([&] { console.popularities(asked, "us", {"a"}); });
        // Asking for "5" gets the remembered app refused, so it is forgotten. Asking for "6" says
        // nothing about "5", which has to survive for later fetches.
        EXPECT_EQ(rig.remembered.has_value(), asked != "5");
    }
}

// Starts each test on a loaded console with app "123" remembered, so that a fetch can go straight
// to its chunks without an ownership check. The progress texts are recorded as the console
// announces them.
class FetchTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.remembered = "123";
        rig.onConsole();
        // The console is created by onConsole(), so the connection can't be made earlier, and
        // signals sent during loading are not recorded.
        QObject::connect(rig.console.get(), &AdsConsole::changed, [this] {
            auto now = rig.console->state().progress;
            // The signal can also come without a new progress value. Dropping repeats leaves a
            // list of transitions that tests can compare exactly.
            if (progress.empty() || progress.back() != now) progress.push_back(now);
        });
    }
    AdsConsole& console() { return *rig.console; }

    ConsoleRig rig;
    std::vector<std::optional<std::string>> progress;
};

TEST_F(FetchTest, NoTermsDoNothing) {
    // With no app remembered, a fetch would normally begin with an ownership check. An empty term
    // list has to return before that, which is why the page sees no call.
    rig.remembered.reset();
    EXPECT_EQ(console().fetchAndStore("us", {}), 0);
    EXPECT_TRUE(rig.page.calls().empty());
    EXPECT_TRUE(rig.clock.sleeps().empty());
    EXPECT_TRUE(progress.empty());
}

TEST_F(FetchTest, ChunksOfAHundredWithProgressAndStoredRows) {
    auto terms = termsNamed(250);
    // The 250 terms make chunks of 100, 100 and 50. The replies hold 100, 0 and 3 rows, and the
    // result is 103 because rows are counted, not the terms asked for.
    rig.page.reply(200, rowsReply({terms.begin(), terms.begin() + 100}));
    rig.page.reply(200, R"({"data":[]})");
    rig.page.reply(200, rowsReply({"term 200", "term 201", "term 249"}));
    EXPECT_EQ(console().fetchAndStore("us", terms), 103);

    auto calls = rig.page.calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments["terms"].size(), 100u);
    EXPECT_EQ(calls[1].arguments["terms"].front(), "term 100");
    EXPECT_EQ(calls[2].arguments["terms"].size(), 50u);
    EXPECT_EQ(calls[2].arguments["terms"].back(), "term 249");
    // Progress counts terms asked for, so it moves from 100 to 200 although the second chunk
    // brought no rows. The closing nullopt clears the text.
    EXPECT_EQ(progress, (std::vector<std::optional<std::string>>{
                            "Popularity US 100/250", "Popularity US 200/250", "Popularity US 250/250", std::nullopt}));
    // Every chunk is followed by a two-second pause, including the last one and the one without
    // rows.
    EXPECT_EQ(rig.clock.sleeps(), (std::vector<std::chrono::milliseconds>{2s, 2s, 2s}));

    // Each chunk goes straight to the popularity store, not through an engine command.
    EXPECT_TRUE(rig.commands.empty());
    EXPECT_EQ(rig.storedCountries, (std::vector<std::string>{"us", "us", "us"}));
    ASSERT_EQ(rig.storedRows.size(), 3u);
    EXPECT_EQ(rig.storedRows[0].size(), 100u);
    // A chunk without rows is still handed to the store, as an empty list.
    EXPECT_EQ(rig.storedRows[1], Engine::Value::array());
    EXPECT_EQ(rig.storedRows[2], Engine::Value::parse(R"([{"term":"term 200","pop":8},{"term":"term 201","pop":8},
                                                           {"term":"term 249","pop":8}])"));
}

TEST_F(FetchTest, ElevenRateLimitWaitsThenRows) {
    // Eleven is the largest number of rate limits on a chunk that can still end in rows; the next
    // test shows the twelfth ending the fetch.
    for (int i = 0; i < 11; ++i) rig.page.reply(429, "");
    rig.page.reply(200, rowsReply({"a", "b"}));
    EXPECT_EQ(console().fetchAndStore("de", {"a", "b"}), 2);
    std::vector<std::chrono::milliseconds> expected(11, 60s);
    expected.push_back(2s);
    EXPECT_EQ(rig.clock.sleeps(), expected);
    // The count stands before the first reply arrives, so it is already 2/2 when the waiting
    // starts. All eleven waits show as one entry because the recorder drops repeats.
    EXPECT_EQ(progress, (std::vector<std::optional<std::string>>{
                            "Popularity DE 2/2", "Apple Ads rate limit, waiting a minute\u2026", std::nullopt}));
}

TEST_F(FetchTest, TwelfthRateLimitEndsTheFetch) {
    struct Case {
        const char* name;
        std::string firstChunkReply;  // empty: the rate limit hits the first chunk
        std::string message;
    };
    auto first = termsNamed(100);
    // The count is put in front only when rows were stored. A first chunk that was answered
    // without rows leaves the plain sentence, since there is nothing to report as kept.
    const Case cases[] = {
        {"in the first chunk", "", kRateLimited},
        {"after a chunk without rows", R"({"data":[]})", kRateLimited},
        {"after 100 stored rows", rowsReply(first), "Got popularity for 100 of 250 keywords. " + kRateLimited},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // This rig hides the fixture's, so replies and stored rows from one case can't reach the
        // next.
        ConsoleRig rig;
        rig.remembered = "123";
        AdsConsole& console = rig.onConsole();
        if (!c.firstChunkReply.empty()) rig.page.reply(200, c.firstChunkReply);
        for (int i = 0; i < 12; ++i) rig.page.reply(429, R"({"messageCode":"RATE"})");
        auto failure = failureOf([&] { console.fetchAndStore("us", termsNamed(250)); });
        EXPECT_EQ(failure.message, c.message);
        EXPECT_EQ(failure.status, 429);
        EXPECT_EQ(failure.kind, Answer::rateLimited);
        EXPECT_EQ(failure.code, "RATE");
        EXPECT_EQ(failure.detail, "HTTP 429, code RATE");  // kept when the sentence counts stored rows
        // All twelve rate-limit replies were used up, so the fetch did not give up early.
        EXPECT_EQ(rig.page.pending(), 0u);
        // This counts calls to the store, not rows, so the chunk without rows counts as one too.
        EXPECT_EQ(rig.storedRows.size(), c.firstChunkReply.empty() ? 0u : 1u);
        EXPECT_FALSE(console.state().progress.has_value());
    }
}

TEST_F(FetchTest, LaterStoreFailureKeepsEarlierRowsAndSaysSoPlainly) {
    int puts = 0;
    rig.store = [&](const std::string&, const std::vector<Engine::Value>& rows) {
        // The first chunk is kept and the second store call fails, which leaves 100 rows to
        // report.
        if (++puts == 2) throw Engine::Failure("OperationalError: database is locked");
        return static_cast<long long>(rows.size());
    };
    auto terms = termsNamed(250);
    rig.page.reply(200, rowsReply({terms.begin(), terms.begin() + 100}));
    rig.page.reply(200, rowsReply({"x"}));
    auto failure = failureOf([&] { console().fetchAndStore("us", terms); });
    EXPECT_EQ(failure.message,
              "Got popularity for 100 of 250 keywords. The keyword database is busy. Try again in a moment.");
    // The error came from the store and not from a reply, so there is no HTTP status to pass on.
    // detail keeps the database's words without the "OperationalError: " in front.
    EXPECT_EQ(failure.status, 0);
    EXPECT_EQ(failure.kind, Answer::failed);
    EXPECT_EQ(failure.detail, "database is locked");
    // The third chunk is not requested once a store has failed.
    EXPECT_EQ(rig.page.calls().size(), 2u);
    EXPECT_FALSE(console().state().progress.has_value());
}

// With no rows stored there is no partial result to report, so both a reader error and a store
// error keep their own type and words. The same store error after a stored chunk would be wrapped
// in a console failure.
TEST_F(FetchTest, FirstChunkErrorsPassUnchanged) {
    rig.page.reply(200, "not json");
    const std::string reader = ownErrorOf([] { (void)Engine::Value::parse(std::string("not json")); });
    EXPECT_EQ(ownErrorOf([&] { console().fetchAndStore("us", {"a"}); }), reader);
    // The return type has to be written out: a body that only throws would be deduced as void,
    // which can't stand in for the store's long long.
    rig.store = [](const std::string&, const std::vector<Engine::Value>&) -> long long {
        throw Engine::Failure("TypeError: bad rows");
    };
    rig.page.reply(200, rowsReply({"a"}));
    try {
        console().fetchAndStore("us", {"a"});
        ADD_FAILURE() << "no failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "TypeError: bad rows");
    }
    EXPECT_FALSE(console().state().progress.has_value());
}

TEST_F(FetchTest, WithoutARememberedAppOneCheckRunsFirst) {
    rig.remembered.reset();
    auto failure = failureOf([&] { console().fetchAndStore("us", {"a"}); });
    EXPECT_EQ(failure.message, kNotOwned);
    EXPECT_EQ(failure.status, 0);
    EXPECT_EQ(failure.kind, Answer::notOwned);
    EXPECT_EQ(rig.count("added-apps"), 1u);  // the check's probe looked for apps
    EXPECT_TRUE(rig.page.calls().empty());
    // The ownership check may change the console's state, but it must not show up as fetch
    // progress.
    EXPECT_EQ(std::count_if(progress.begin(), progress.end(), [](const auto& p) { return p.has_value(); }), 0);

    // A check that finds an owned app lets the fetch go on with it.
    rig.addedApps = {"42"};
    rig.console->setCandidates({});
    // Two replies are needed: the check's probe takes the first and the fetch takes the second,
    // both asking for app 42. The result is 1, so the probe's row isn't counted.
    rig.page.reply(200, rowsReply({"photo editor"}));
    rig.page.reply(200, rowsReply({"a"}));
    EXPECT_EQ(console().fetchAndStore("us", {"a"}), 1);
    EXPECT_EQ(rig.askedApps(), (std::vector<std::string>{"42", "42"}));
}

TEST_F(FetchTest, StopEndsTheWaitAsACancellation) {
    std::stop_source stop;
    // The stop arrives while the fetch sleeps after the 429. The single page call below shows that
    // no further attempt follows.
    rig.clock.onSleep = [&] { stop.request_stop(); };
    rig.page.reply(429, "");
    EXPECT_THROW(console().fetchAndStore("us", {"a"}, stop.get_token()), Engine::Cancelled);
    EXPECT_EQ(rig.page.calls().size(), 1u);
    EXPECT_FALSE(console().state().progress.has_value());
}

TEST(AdsRefreshTest, TermsWithoutRecentValueAreFetchedAndStoredInTheDatabase) {
    TestKit::TempDatabase temp;
    // The refresh should ask for two of these four terms: notes already has a value recent enough
    // for the 7 days used below, and fotos is tracked for another country.
    temp.seed(
        "INSERT INTO tracked VALUES ('123','us','photo editor','d','manual'),('123','us','video maker','d','manual'),"
        "('123','us','notes','d','manual'),('123','de','fotos','d','manual');"
        "INSERT INTO console_pop VALUES ('{day:-1}','us','notes',30,'console');");
    auto db = temp.open();
    ConsoleRig rig;
    rig.remembered = "123";
    // Commands run against the real database, and a reply whose ok is not true is turned into an
    // exception. Both lambdas hold db by reference and call get() when they run, so they follow it
    // when it is closed and opened again below.
    rig.engine = [&](const Engine::Command& command) {
        Engine::Value reply = Engine::dispatch(command, db.get());
        if (!reply.value("ok", false)) throw Feed::Failure(reply.value("error", "unknown feed error"));
        return reply;
    };
    rig.store = [&](const std::string& cc, const std::vector<Engine::Value>& rows) {
        return Engine::putPop(cc, rows, db.get(), "console").value("stored", 0LL);
    };
    AdsConsole& console = rig.onConsole();
    // The store refuses a popularity that is not a whole number in range; the count is of the rows the console gave.
    rig.page.reply(200, R"({"data":[{"name":"Photo  Editor","popularity":55},{"name":"video maker","popularity":12},)"
                        R"({"name":"notes","popularity":"abc"}]})");
    EXPECT_EQ(console.refresh("123", "us", 7), 3);
    EXPECT_EQ(rig.page.calls().at(0).arguments["terms"], Engine::Value::array({"photo editor", "video maker"}));
    // The connection is closed before a separate process reads the file.
    db.reset();

    std::string command = "sqlite3 -batch '" + temp.path().string() +
                          "' \"SELECT cc, term, pop, source FROM console_pop ORDER BY term\"";
    FILE* shell = ::popen(command.c_str(), "r");
    ASSERT_NE(shell, nullptr);
    std::string out;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, shell)) out += buffer;
    // pclose gives the shell's exit status, so a failed sqlite3 run is reported here and not as a
    // puzzling difference in the text below.
    ASSERT_EQ(::pclose(shell), 0);
    // "Photo  Editor" is stored under the tracked spelling, in lower case with one space. notes
    // keeps its seeded 30 because "abc" was refused.
    EXPECT_EQ(out, "us|notes|30|console\nus|photo editor|55|console\nus|video maker|12|console\n");

    db = temp.open();
    // Every tracked term for us now has a recent value, so nothing is fetched and the page still
    // counts one call.
    EXPECT_EQ(console.refresh("123", "us", 7), 0);
    EXPECT_EQ(rig.page.calls().size(), 1u);
}

TEST(AdsRefreshTest, ReplyWithoutTermsFetchesNothing) {
    ConsoleRig rig;
    rig.remembered = "123";
    // A null list is read as no terms, not as a broken reply.
    rig.needPopReply = Engine::Value{{"ok", true}, {"terms", nullptr}};
    AdsConsole& console = rig.onConsole();
    EXPECT_EQ(console.refresh("123", "us", 30), 0);
    ASSERT_EQ(rig.commands.size(), 1u);
    EXPECT_EQ(rig.commands[0], (Engine::Command{"need-pop", "123", "us", "--days", "30"}));
    EXPECT_TRUE(rig.page.calls().empty());
}

TEST(PopularityRecordsTest, RepliesDecodeStrictlyAndRoundTrip) {
    // A whole number written as 3.0 is accepted for an integer field, and the unknown key x is
    // ignored.
    auto pairs = FeedRecord::decodeJson<PairsFeed>(
        R"({"ok":true,"pairs":[{"app_id":"1","cc":"us","terms":12},{"app_id":"2","cc":"de","terms":3.0}],"x":1})");
    ASSERT_TRUE(pairs.pairs.has_value());
    EXPECT_EQ(pairs.pairs->at(1), (Pair{"2", "de", 3}));
    EXPECT_EQ(FeedRecord::decode<PairsFeed>(FeedRecord::encode(pairs)).pairs, pairs.pairs);
    EXPECT_NE(FeedRecord::hash(Pair{"1", "us", 12}), FeedRecord::hash(Pair{"1", "us", 13}));
    // Strict means no conversion: a numeric app_id is not turned into text. In the next check a
    // missing ok is refused although the terms themselves are fine.
    EXPECT_THROW(FeedRecord::decodeJson<PairsFeed>(R"({"ok":true,"pairs":[{"app_id":1,"cc":"us","terms":1}]})"),
                 FeedRecord::DecodeFailure);
    EXPECT_THROW(FeedRecord::decodeJson<NeedPop>(R"({"terms":["a"]})"), FeedRecord::DecodeFailure);
    EXPECT_EQ(FeedRecord::decodeJson<NeedPop>(R"({"ok":true,"terms":["a","b"]})").terms,
              (std::vector<std::string>{"a", "b"}));
}

}  // namespace
