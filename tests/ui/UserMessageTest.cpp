#include <gtest/gtest.h>

#include <curl/curl.h>

#include "engine/Engine.h"
#include "feeds/FeedFailure.h"
#include "store/AppStoreLink.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/ShortName.h"
#include "ui/kit/UserMessage.h"

namespace {

const std::string kBusy = "The keyword database is busy. Try again in a moment.";
const std::string kLimit = "Apple is limiting requests right now. Try again in a few minutes.";
const std::string kServers = "Apple's servers didn't answer. Try again in a few minutes.";
const std::string kOffline = "You're offline or Apple can't be reached. Check your connection and try again.";
const std::string kInternal =
    "Something went wrong inside Ostralyn. Try again. If it keeps happening, send Help > Copy Diagnostics.";

TEST(UserMessage, PlainSentenceOfText) {
    struct Case {
        std::string input, expected;
    };
    const Case cases[] = {
        {"  \n\t ", "Something went wrong. Try again."},
        {"Database is LOCKED", kBusy},
        {"http error 429 after database is busy", kBusy},
        {"OperationalError: attempt to write a readonly database",
         "The data folder is read-only, so this change can't be saved."},
        {"OperationalError: attempt to write a readonly database (the data folder is read-only)",
         "The data folder is read-only, so this change can't be saved."},
        {"OperationalError: attempt to write a readonly database (the database file is read-only)",
         "The database file is read-only, so this change can't be saved."},
        {"HTTP Error 403: Forbidden", kLimit},
        {"HTTP Error 503: Service Unavailable", kServers},
        {"http error 50", "Something went wrong. Try again."},
        {"HTTPError: HTTP Error 400: Bad Request", "The App Store turned this request down. Try again later."},
        {"Discover read no suggestions: the App Store answered 503 for this storefront.", kServers},
        {"[json.exception.parse_error.101] parse error at line 1, column 1: syntax error while parsing value - "
         "invalid literal; last read: '<'",
         "Ostralyn got an answer it couldn't read. Try again in a few minutes."},
        {"No feed producer is set up for the adsboard feed.",
         "This board's figures come from a feed producer, and none is set up."},
        {"no systemd user service manager answers: Failed to get properties",
         "The desktop's service manager doesn't answer, so the hourly timer can't be set up."},
        {"today.py exited with status 1", "Something went wrong. Try again."},
        {"no storefront id for zz", "Ostralyn doesn't support that country's App Store yet."},
        {"URLError: Could not connect to server", kOffline},
        {"The request timed out.", kOffline},
        {"TypeError: 'NoneType' object is not subscriptable", kInternal},
        {"typeerror: x", "Something went wrong. Try again."},
        {"RuntimeError:", kInternal},
        {"ValueError: unknown command foo", "Unknown command foo"},
        {"Exit: 2", "2"},
        {"Note: rank missing", "Note: rank missing"},
        {"  ValueError:   éclair  ", "Éclair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(UserMessage::plain(c.input), c.expected);
    }
}

// What the App Store Connect client and the HTTP layer say reaches the
// window without program-language kinds or ".: ", and keeps its detail.
TEST(UserMessage, ServiceFailuresReadAsSentencesWithTheirDetailKept) {
    const std::string notConnected =
        "App Store Connect isn't connected. To connect your API key, run in a terminal: "
        "ostralyn --engine asc-connect ISSUER KEYID KEY.p8";
    struct Case {
        std::string raw, sentence, detail;
    };
    const Case cases[] = {
        {"URLError: Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server", kOffline,
         "Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't connect to server"},
        {"ValueError: the preference services/appStoreConnect is not a host name",
         "The preference services/appStoreConnect is not a host name", ""},
        {"App Store Connect 500: An unexpected error occurred.: The server had a problem.",
         "App Store Connect didn't answer. Try again in a few minutes.",
         "App Store Connect 500: An unexpected error occurred. The server had a problem."},
        {"App Store Connect 429: Rate limit exceeded: The API k",
         "App Store Connect is limiting requests right now. Try again in a few minutes.",
         "App Store Connect 429: Rate limit exceeded: The API k"},
        {"Pace: ValueError: the preference x is not a host name", "Pace: the preference x is not a host name", ""},
        {"NOT CONNECTED: add your App Store Connect API key first", notConnected,
         "NOT CONNECTED: add your App Store Connect API key first"},
        {"App Store Connect refused the key (401). Check that it is active and has App Manager access.",
         "App Store Connect refused the key (401). Check that it is active and has App Manager access. To connect "
         "another key, run in a terminal: ostralyn --engine asc-connect ISSUER KEYID KEY.p8",
         ""},
        // Cut short where the reviews reply ends its line, the sentence still reads whole.
        {"App Store Connect refused the key (401). Check that it is active and has App Man",
         "App Store Connect refused the key (401). Check that it is active and has App Manager access. To connect "
         "another key, run in a terminal: ostralyn --engine asc-connect ISSUER KEYID KEY.p8",
         ""},
        {"Note: rank missing", "Note: rank missing", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        const std::string sentence = UserMessage::plain(c.raw);
        EXPECT_EQ(sentence, c.sentence);
        EXPECT_EQ(sentence.find("Error:"), std::string::npos);
        EXPECT_EQ(sentence.find(".:"), std::string::npos);
        EXPECT_EQ(UserMessage::detail(c.raw), c.detail);
    }
    EXPECT_EQ(UserMessage::tidy("Beat: App Store Connect 429: Rate limit exceeded.: Try later"),
              "Beat: App Store Connect 429: Rate limit exceeded. Try later");
    EXPECT_EQ(UserMessage::tidy("Beat: KeyError: typeerror: x"), "Beat: typeerror: x");
}

// The tool server keeps the documented sentences; only the window words more.
TEST(UserMessage, TheDocumentedRulesStayForTheToolServer) {
    struct Case {
        std::string raw, documented, window;
    };
    const Case cases[] = {
        {"HTTPError: HTTP Error 400: Bad Request", "HTTP Error 400: Bad Request",
         "The App Store turned this request down. Try again later."},
        {"typeerror: x", "typeerror: x", "Something went wrong. Try again."},
        {"HTTP Error 503: Service Unavailable", kServers, kServers},
        {"http error 429 after database is busy", kBusy, kBusy},
        {"HTTP Error 403: Forbidden", kLimit, kLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(UserMessage::documented(c.raw), c.documented);
        EXPECT_EQ(UserMessage::documented(std::make_exception_ptr(Engine::Failure(c.raw))), c.documented);
        EXPECT_EQ(UserMessage::plain(c.raw), c.window);
    }
    EXPECT_EQ(UserMessage::documented(std::make_exception_ptr(UserMessage::NetworkFailure(CURLE_COULDNT_CONNECT, "x"))),
              kOffline);
}

TEST(UserMessage, ConnectionFailuresOfLibcurlAreOfflineWhateverTheirText) {
    auto of = [](auto error) { return UserMessage::plain(std::make_exception_ptr(error)); };
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_COULDNT_CONNECT, "ValueError: x")), kOffline);
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_OPERATION_TIMEDOUT, "")), kOffline);
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_COULDNT_RESOLVE_HOST, "")), kOffline);
    // Other transfer failures are judged by their text.
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_HTTP_RETURNED_ERROR, "HTTP Error 502")), kServers);
    EXPECT_EQ(of(Engine::Failure("ValueError: no such app")), "No such app");
    EXPECT_EQ(of(Feed::Failure("")), "Something went wrong. Try again.");
}

// A failure that is already its sentence hands over the detail it keeps;
// any other failure's detail is read from its text.
TEST(UserMessage, DetailOfAFailureIsTheOneItCarriesElseItsText) {
    struct Sentence : std::runtime_error, UserMessage::Detailed {
        Sentence(const std::string& text, std::string detail)
            : std::runtime_error(text), UserMessage::Detailed{std::move(detail)} {}
    };
    struct Case {
        const char* name;
        std::exception_ptr error;
        std::string detail;
    };
    const Case cases[] = {
        {"carried", std::make_exception_ptr(Sentence("Couldn't reach Apple Ads.", "HTTP 502, code GATEWAY")),
         "HTTP 502, code GATEWAY"},
        {"carried nothing", std::make_exception_ptr(Sentence("HTTP Error 503", "")), ""},
        {"engine", std::make_exception_ptr(Engine::Failure("HTTP Error 503: Service Unavailable")),
         "HTTP Error 503: Service Unavailable"},
        {"sentence alone", std::make_exception_ptr(std::runtime_error("ValueError: no such app")), ""},
        {"none", nullptr, ""},
        {"not an exception", std::make_exception_ptr(7), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserMessage::detail(c.error), c.detail);
    }
}

TEST(TextHelpers, FlagShortNameAndStorefront) {
    EXPECT_EQ(flag("gb"), "\U0001F1EC\U0001F1E7");
    EXPECT_EQ(flag("us"), flag("US"));
    EXPECT_EQ(flag(""), "");

    struct Case {
        std::string input, expected;
    };
    const Case names[] = {{"Quillo: Learn Words", "Quillo"},
                          {"Dravenly - Run & Walk", "Dravenly"},
                          {"  Plain Name \t", "Plain Name"},
                          {"A|B: C - D", "A"},
                          {"Tide – Sleep", "Tide"},
                          {"Kana・Study", "Kana"},
                          {": leading", ""},
                          {"Hyphen-name", "Hyphen-name"}};
    for (const Case& c : names) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(shortName(c.input), c.expected);
    }

    struct Link {
        std::string link;
        std::optional<std::string> expected;
    };
    const Link links[] = {{"https://apps.apple.com/fr/app/some-name/id123", "fr"},
                          {"https://apps.apple.com/FR/app/x/id1", "fr"},
                          {"https://apps.apple.com/app/id123", std::nullopt},
                          {"https://apps.apple.com/usa/app/x", std::nullopt}};
    for (const Link& c : links) {
        SCOPED_TRACE(c.link);
        EXPECT_EQ(AppStoreLink::storefront(c.link), c.expected);
    }
}

}  // namespace
