// The App Store Connect and reply-draft commands through the real
// executable, with the key in the Secret Service of the test session.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <regex>

#include "../ListingFixture.h"
#include "connect/ASC.h"
#include "fakes/FakeAppStoreConnect.h"
#include "fakes/FakeReplyDraft.h"
#include "fakes/TestKeys.h"
#include "support/TestKit.h"

namespace {

using F = Fakes::FakeAppStoreConnect;
using nlohmann::json;

const char* const kIssuer = "69a6de7a-1234-47e3-e053-5b8c7c11a4d1";

// Standard error is dropped, so a message from a failing tool cannot mix with the text that is
// compared.
std::string shell(const std::string& command) { return TestKit::shellOutput(command + " 2>/dev/null"); }

// Looks the key up with secret-tool instead of the program's own code, so the tests see what the
// Secret Service really holds. A missing item gives an empty string.
std::string storedSecret() { return shell("secret-tool lookup service ostralyn-asc-key account default"); }

// Each test gets its own fake API and data folder, but the keyring is shared by all tests of the
// session. Commands run as child processes through run(), so what one leaves for the next is in
// the keyring or the data folder.
class ConnectCommands : public ::testing::Test {
protected:
    void SetUp() override {
        // Two apps, which is where the "apps":2 in the connect replies comes from. The same
        // scripted answer serves each later read of this path until a test scripts another.
        fake.script("GET", "/v1/apps",
                    {F::json(F::document({F::resource("apps", "123", {{"name", "Pace"}, {"bundleId", "p"}}),
                                          F::resource("apps", "456", {{"name", "Beat"}, {"bundleId", "b"}})}))});
        // A key left in the keyring by an earlier test would make this one start connected.
        run({"asc-disconnect"});
    }
    // Runs the executable once with --engine before the command. The input is what the child reads
    // on standard input, which is how a key source of "-" gets its text.
    TestKit::Run run(const std::vector<std::string>& command, const std::optional<std::string>& input = std::nullopt,
                     std::map<std::string, std::string> extra = {},
                     std::chrono::milliseconds bound = TestKit::kChildBound) {
        std::vector<std::string> arguments{TestKit::ostralynBin(), "--engine"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        std::map<std::string, std::string> env{{"VT_ASC_ENDPOINT", fake.endpoint()},
                                               {"XDG_DATA_HOME", data.path().string()},
                                               {"VT_DB", (data / "keywords.sqlite").string()},
                                               {"VT_AI_ENDPOINT", ""}};
        // Applied last, so an entry in extra replaces the default of the same name.
        for (auto& [key, value] : extra) env[key] = value;
        return TestKit::runProgram(arguments, env, input, bound);
    }
    // Stores the first key through the real command. It stays a void function because ASSERT_EQ
    // returns from the function that contains it.
    void connect() {
        ASSERT_EQ(run({"asc-connect", kIssuer, "ABCDE12345", "-"}, std::string(TestKeys::kFirst)).out,
                  "{\"apps\":2,\"connected\":true,\"ok\":true}\n");
    }

    // Set up with the same issuer, key id and public key that connect() uses, so the tokens signed
    // with kFirst match it.
    F fake{TestKeys::kFirstPublic, kIssuer, "ABCDE12345"};
    TestKit::TempDir data;
};

TEST_F(ConnectCommands, StatusConnectAndAFailedConnectPutsTheOldKeyBack) {
    EXPECT_EQ(run({"asc-status"}).out, "{\"connected\":false,\"ok\":true}\n");
    EXPECT_EQ(storedSecret(), "");

    // Blanks and a lower-case key id are mended; the key comes on standard input.
    auto connected = run({"asc-connect", " " + std::string(kIssuer) + "\t", " abcde12345 ", "-"},
                         "\n\n" + std::string(TestKeys::kFirst) + "\n\n");
    EXPECT_EQ(connected.out, "{\"apps\":2,\"connected\":true,\"ok\":true}\n");
    // The stored p8 is the input without the blank lines around it. The substr leaves out the last
    // character of kFirst, which the trimming removes as well.
    EXPECT_EQ(json::parse(storedSecret()),
              (json{{"issuer", kIssuer}, {"key_id", "ABCDE12345"}, {"p8", std::string(TestKeys::kFirst).substr(0, std::string(TestKeys::kFirst).size() - 1)}}));
    // The status shows the first eight characters of the issuer and the whole key id, and has no
    // field for the p8.
    EXPECT_EQ(run({"asc-status"}).out,
              "{\"connected\":true,\"issuer\":\"69a6de7a…\",\"key_id\":\"ABCDE12345\",\"ok\":true}\n");
    // The secret never shows on any output.
    EXPECT_EQ(connected.err.find("PRIVATE"), std::string::npos);

    // A second key that the API refuses: the first stays.
    fake.script("GET", "/v1/apps", {F::error(401, "NOT_AUTHORIZED", "x")});
    // This key comes from a file path, the other way to name the source besides "-".
    TestKit::writeFile(data / "second.p8", TestKeys::kSecond);
    auto refused = run({"asc-connect", kIssuer, "ZZZZZ99999", (data / "second.p8").string()});
    EXPECT_EQ(refused.out,
              "{\"error\":\"App Store Connect refused the key (401). Check that it is active and has App Manager "
              "access.\",\"ok\":false}\n");
    // The two attempts use different key ids, so this tells which record is stored: ZZZZZ99999
    // would mean that the refused key had stayed.
    EXPECT_EQ(json::parse(storedSecret())["key_id"], "ABCDE12345");

    EXPECT_EQ(run({"asc-disconnect"}).out, "{\"connected\":false,\"ok\":true}\n");
    EXPECT_EQ(storedSecret(), "");
    // With no previous key a refused one is not kept either.
    EXPECT_NE(run({"asc-connect", kIssuer, "ABCDE12345", "-"}, std::string(TestKeys::kFirst)).out.find("(401)"),
              std::string::npos);
    EXPECT_EQ(storedSecret(), "");
    // Arguments count from 1 after the command name: issuer, key id, then the key source that is
    // left out here.
    EXPECT_EQ(run({"asc-connect", kIssuer, "ABCDE12345"}).out, "{\"error\":\"missing argument 3\",\"ok\":false}\n");
}

TEST_F(ConnectCommands, TheKeySourceIsReadLikeEveryOtherFileAfterTheIdsAreChecked) {
    // Nothing ever writes the FIFO and /dev/zero never ends: neither may hang
    // the command or fill the memory, and neither is opened for a mistyped id.
    const auto fifo = data / "key.fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Puts the text into the JSON unescaped, so it must hold no straight quotes or backslashes.
    // The messages here use curly quotes.
    auto failure = [](const std::string& text) { return "{\"error\":\"" + text + "\",\"ok\":false}\n"; };
    struct Case {
        const char* name;
        std::vector<std::string> command;
        std::optional<std::string> input;
        std::string out;
    };
    // The long input is 2 << 20 bytes, 2 MiB, twice the cap. The last two cases join a bad id (8
    // characters for 36, 5 for 10) with a source that would fail by itself, so the message shows
    // which check came first.
    const Case cases[] = {
        {"a FIFO", {"asc-connect", kIssuer, "ABCDE12345", fifo.string()}, std::nullopt,
         failure("The file “" + fifo.string() + "” couldn’t be opened: it is not a regular file.")},
        {"a device", {"asc-connect", kIssuer, "ABCDE12345", "/dev/zero"}, std::nullopt,
         failure("The file “/dev/zero” couldn’t be opened: it is not a regular file.")},
        {"standard input past the cap", {"asc-connect", kIssuer, "ABCDE12345", "-"}, std::string(2 << 20, 'A'),
         failure("The file “-” couldn’t be read: it is larger than 1 MiB.")},
        {"a mistyped issuer before a FIFO", {"asc-connect", "3b0c52e1", "ABCDE12345", fifo.string()}, std::nullopt,
         failure("Issuer ID should look like 3b0c52e1-…, 36 characters")},
        {"a mistyped key id before a device", {"asc-connect", kIssuer, "ABCDE", "/dev/zero"}, std::nullopt,
         failure("Key ID should be 10 capital letters and digits")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Passes a bound of 20 seconds in place of kChildBound.
        EXPECT_EQ(run(c.command, c.input, {}, std::chrono::seconds(20)).out, c.out);
    }
    // Checked once for all the cases: no failed source may leave a key behind or reach the API.
    EXPECT_EQ(storedSecret(), "");
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ConnectCommands, TokensVerifyWithAnIndependentJwtLibrary) {
    connect();
    auto requests = fake.requests();
    // Without a request the loop below would check nothing and the test would still pass.
    ASSERT_FALSE(requests.empty());
    TestKit::writeFile(data / "public.pem", TestKeys::kFirstPublic);
    for (const auto& request : requests) {
        EXPECT_EQ(request.rejected, "");
        // jwt.decode raises an error on a wrong signature, audience or issuer and on an expired
        // token. Python then prints nothing on standard output and the comparison fails. The
        // script stands in double quotes in the shell, so it may use only single quotes itself.
        // The last number is the token's lifetime, 1200 seconds or 20 minutes.
        std::string script =
            "import jwt,sys; t=sys.argv[1]; k=open(sys.argv[2]).read(); "
            "c=jwt.decode(t, k, algorithms=['ES256'], audience='appstoreconnect-v1', issuer='" + std::string(kIssuer) + "'); "
            "h=jwt.get_unverified_header(t); "
            "print(h['alg'], h['kid'], h['typ'], c['exp']-c['iat'])";
        EXPECT_EQ(shell("/usr/bin/python3 -c \"" + script + "\" '" + request.token + "' '" + (data / "public.pem").string() + "'"),
                  "ES256 ABCDE12345 JWT 1200\n");
    }
}

TEST_F(ConnectCommands, ListingReviewsAndReplies) {
    connect();
    ListingFixture::script(fake);
    EXPECT_EQ(run({"aso", "123"}).out, std::string(ListingFixture::kReply) + "\n");

    // ve-en belongs to the prepared version v2. A write to the live vl-en would not be found under
    // this path.
    fake.script("PATCH", "/v1/appStoreVersionLocalizations/ve-en",
                {F::json({{"data", F::resource("appStoreVersionLocalizations", "ve-en", {{"keywords", "a,b"}})}})});
    EXPECT_EQ(run({"aso-set", "123", "en-US", "keywords", "a,b"}).out,
              "{\"field\":\"keywords\",\"locale\":\"en-US\",\"ok\":true,\"value\":\"a,b\"}\n");
    auto patches = fake.requests("PATCH", "/v1/appStoreVersionLocalizations/ve-en");
    ASSERT_EQ(patches.size(), 1u);
    // Compares the whole attributes object, so sending any field besides the changed one fails.
    EXPECT_EQ(patches[0].json()["data"]["attributes"], (json{{"keywords", "a,b"}}));
    std::string journal = TestKit::readFile(data / "Ostralyn" / "asc-writes.tsv");
    // regex_match has to cover the whole file, so the journal holds exactly one line. The reads
    // made by connect() and the listing must not appear in it.
    EXPECT_TRUE(std::regex_match(journal, std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ\tPATCH\t/v1/appStoreVersionLocalizations/ve-en\t200\n)")))
        << journal;

    // Counted before the bad field name, to show that it is refused without any request.
    auto before = fake.requests().size();
    EXPECT_EQ(run({"aso-set", "123", "en-US", "title", "x"}).out,
              "{\"error\":\"field must be name, subtitle, keywords or promotionalText\",\"ok\":false}\n");
    EXPECT_EQ(fake.requests().size(), before);

    fake.script("GET", "/v1/apps/123/customerReviews",
                {F::json(F::document({F::resource("customerReviews", "R1", {{"rating", 4}, {"body", "Good"}, {"territory", "DEU"},
                                                                           {"createdDate", "2025-01-02T03:04:05-07:00"}})}))});
    // App 456 is "Beat" from SetUp. Its failure must become one entry in errors under that name,
    // while the review of app 123 still comes through.
    fake.script("GET", "/v1/apps/456/customerReviews", {{500, "not json", false}});
    auto reviews = json::parse(run({"reviews", "500"}).out);
    EXPECT_EQ(reviews["errors"], (json{"Beat: App Store Connect 500: HTTP 500"}));
    ASSERT_EQ(reviews["reviews"].size(), 1u);
    // The territory DEU is given as the two-letter code de.
    EXPECT_EQ(reviews["reviews"][0]["cc"], "de");
    // 500 reviews were asked for, but one request asks for 200 at most.
    EXPECT_EQ(fake.requests("GET", "/v1/apps/123/customerReviews").back().value("limit"), "200");

    fake.script("POST", "/v1/customerReviewResponses",
                {F::json({{"data", F::resource("customerReviewResponses", "x", {{"state", "PENDING_PUBLISH"}})}}, 201)});
    // The blanks and newlines around the text must be gone from the responseBody that is sent.
    TestKit::writeFile(data / "reply.txt", "\n  Thank you!  \n");
    EXPECT_EQ(run({"reply", "R1", (data / "reply.txt").string()}).out, "{\"ok\":true,\"state\":\"PENDING_PUBLISH\"}\n");
    EXPECT_EQ(fake.requests("POST", "/v1/customerReviewResponses").back().json()["data"]["attributes"]["responseBody"],
              "Thank you!");
}

// The window's process holds a fresh token when a terminal disconnects the
// key: its next read and its next reply go nowhere.
TEST_F(ConnectCommands, ADisconnectInAnotherProcessStopsThisOnesCachedToken) {
    connect();
    // The ASC calls below run in this process, which does not see the environment that run() hands
    // to its children.
    setenv("VT_ASC_ENDPOINT", fake.endpoint().c_str(), 1);
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    // Makes this process read the key and obtain its token while the key is still stored. The
    // request count is taken afterwards, so this call is not part of the comparison.
    ASC::call("GET", "/v1/apps", {{"limit", "200"}, {"fields[apps]", "name"}});
    const auto before = fake.requests().size();

    EXPECT_EQ(run({"asc-disconnect"}).out, "{\"connected\":false,\"ok\":true}\n");
    TestKit::writeFile(data / "reply.txt", "Thank you!");
    const std::string notConnected = "NOT CONNECTED: add your App Store Connect API key first";
    EXPECT_EQ(TestKit::failureOf([&] { ASC::reply({"reply", "R1", (data / "reply.txt").string()}); }), notConnected);
    EXPECT_EQ(TestKit::failureOf([] { ASC::reviews(50); }), notConnected);
    // Both failures must come before anything is sent, so the count has not moved.
    EXPECT_EQ(fake.requests().size(), before);
    EXPECT_TRUE(fake.requests("POST", "/v1/customerReviewResponses").empty());
    // Later tests in the same process would otherwise inherit these settings.
    unsetenv("VT_ASC_ENDPOINT");
    unsetenv("XDG_DATA_HOME");
}

TEST_F(ConnectCommands, NoSecretServiceMeansNotConnectedAndARefusedKey) {
    // Points the child at a bus socket that does not exist, so no Secret Service can answer it.
    std::map<std::string, std::string> noBus{{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus"}, {"DISPLAY", ""}};
    EXPECT_EQ(run({"asc-status"}, std::nullopt, noBus).out, "{\"connected\":false,\"ok\":true}\n");
    auto refused = run({"asc-connect", kIssuer, "ABCDE12345", "-"}, std::string(TestKeys::kFirst), noBus);
    // The number and the end of the message are left open, since they depend on how the connection
    // fails.
    EXPECT_TRUE(std::regex_match(refused.out, std::regex(R"re(\{"error":"The secret store refused the key \(-?\d+\)\. This usually means no unlocked keyring answers in this desktop session: .*","ok":false\}\n)re")))
        << refused.out;
    // The key goes to the store before the API is asked, so a store that refuses it means no
    // request at all.
    EXPECT_TRUE(fake.requests().empty());
}

TEST_F(ConnectCommands, ReplyDraftsThroughTheService) {
    Fakes::FakeReplyDraft service;
    service.script({{200, R"({"ok":true,"draft":"Thanks for the review!","language":"en"})"}});
    // printf adds no newline, so the bearer value below is exactly cred-7.
    shell("printf cred-7 | secret-tool store --label=drafts service com.quenfold.ostralyn.ai-draft account default");
    auto drafted = run({"ai-draft", "--app", "A", "--body", "B", "--rating", "5"}, std::nullopt,
                       {{"VT_AI_ENDPOINT", service.endpoint()}});
    // The service sent no flags, provider or sentiment. The reply still has these fields, with
    // empty values.
    EXPECT_EQ(drafted.out,
              "{\"draft\":\"Thanks for the review!\",\"flags\":[],\"language\":\"en\",\"ok\":true,\"provider\":\"\","
              "\"sentiment\":\"\"}\n");
    ASSERT_EQ(service.requests().size(), 1u);
    EXPECT_EQ(service.requests()[0].authorization, "Bearer cred-7");
    // A title that was not given is sent as an empty string, and the rating goes out as a number,
    // not as text.
    EXPECT_EQ(json::parse(service.requests()[0].body), (json{{"app", "A"}, {"body", "B"}, {"title", ""}, {"rating", 5}}));

    // The error code limit_day becomes a sentence for the user.
    service.script({{429, R"({"ok":false,"error":"limit_day"})"}});
    EXPECT_EQ(run({"ai-draft", "--app", "A", "--body", "B", "--rating", "5"}, std::nullopt,
                  {{"VT_AI_ENDPOINT", service.endpoint()}}).out,
              "{\"error\":\"Today's AI drafts are used up. They come back tomorrow.\",\"ok\":false}\n");

    // Without a loopback endpoint and with no service set up: arguments first, then the plain sentence.
    for (std::string endpoint : {"", "http://example.com/v1/draft"}) {
        SCOPED_TRACE(endpoint);
        std::map<std::string, std::string> env{{"VT_AI_ENDPOINT", endpoint}};
        // A rating of 9 is reported even though no draft could be made with this endpoint.
        EXPECT_EQ(run({"ai-draft", "--app", "A", "--body", "B", "--rating", "9"}, std::nullopt, env).out,
                  "{\"error\":\"rating must be 1 to 5\",\"ok\":false}\n");
        EXPECT_EQ(run({"ai-draft", "--app", "A", "--body", "B", "--rating", "5"}, std::nullopt, env).out,
                  "{\"error\":\"Reply drafts are not set up on this computer.\",\"ok\":false}\n");
    }
    // Still the two requests from above: none of the runs in the loop reached the service.
    EXPECT_EQ(service.requests().size(), 2u);
}

}  // namespace
