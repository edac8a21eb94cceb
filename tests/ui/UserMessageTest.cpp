/*
 * Checks how failures are turned into sentences for the user, which detail is kept beside them,
 * and how small display helpers treat flags, app names and store links. The failure tests feed
 * plain strings and exception pointers to UserMessage and compare the result by exact equality.
 * Most checks are table rows run in a loop, and a mismatch doesn't stop the remaining rows. The
 * tests share only constant sentences, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include "engine/Engine.h"
#include "feeds/FeedFailure.h"
#include "store/AppStoreLink.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/ShortName.h"
#include "ui/kit/UserMessage.h"

namespace {

// These sentences are spelled out in full, so rewording one in UserMessage fails here until both
// copies agree.
const std::string kBusy = "The keyword database is busy. Try again in a moment.";
const std::string kLimit = "Apple is limiting requests right now. Try again in a few minutes.";
const std::string kServers = "Apple's servers didn't answer. Try again in a few minutes.";
const std::string kOffline = "You're offline or Apple can't be reached. Check your connection and try again.";
const std::string kInternal =
    "Something went wrong inside Ostralyn. Try again. If it keeps happening, send Help > Copy Diagnostics.";

// The rules run in order and the first that holds decides; a text that no
// rule words comes back trimmed and otherwise as it was.
TEST(UserMessage, PlainSentenceOfText) {
    struct Case {
        std::string input, expected;
    };
    // Rows that mix signals fix the order and the limits of the rules. "http error 429 after
    // database is busy" gives kBusy, so the database rule comes before the 429 rule. Case is
    // ignored in "Database is LOCKED" but counts for error kinds: "typeerror: x" stays untouched.
    // Taking a kind off also capitalises what follows, even beyond ASCII (éclair to Éclair), while
    // "Note:" is not a kind and stays.
    const Case cases[] = {
        {"  \n\t ", "Something went wrong. Try again."},
        {"Database is LOCKED", kBusy},
        {"http error 429 after database is busy", kBusy},
        {"HTTP Error 403: Forbidden", kLimit},
        {"too many requests", kLimit},
        {"HTTP Error 503: Service Unavailable", kServers},
        {"http error 50", "http error 50"},
        {"no storefront id for zz", "Ostralyn doesn't support that country's App Store yet."},
        {"URLError: Could not connect to server", kOffline},
        {"The request timed out.", kOffline},
        {"TypeError: 'NoneType' object is not subscriptable", kInternal},
        {"typeerror: x", "typeerror: x"},
        {"RuntimeError:", kInternal},
        {"ValueError: unknown command foo", "Unknown command foo"},
        {"Exit: 2", "2"},
        {"Note: rank missing", "Note: rank missing"},
        {"  ValueError:   éclair  ", "Éclair"},
        // Words of the program that no rule knows are shown as they are.
        {"HTTPError: HTTP Error 400: Bad Request", "HTTP Error 400: Bad Request"},
        {"OperationalError: attempt to write a readonly database", "Attempt to write a readonly database"},
        {"file is not a database", "file is not a database"},
        {"No feed producer is set up for the adsboard feed.", "No feed producer is set up for the adsboard feed."},
        {"today.py exited with status 1", "today.py exited with status 1"},
        {"NOT CONNECTED: add your App Store Connect API key first",
         "NOT CONNECTED: add your App Store Connect API key first"},
        {"App Store Connect 500: An unexpected error occurred.: The server had a problem.",
         "App Store Connect 500: An unexpected error occurred.: The server had a problem."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(UserMessage::plain(c.input), c.expected);
        // The same text must read alike whether it arrives as a string or inside an exception.
        EXPECT_EQ(UserMessage::plain(std::make_exception_ptr(Engine::Failure(c.input))), c.expected);
    }
}

TEST(UserMessage, ConnectionFailuresOfLibcurlAreOfflineWhateverTheirText) {
    // The generic parameter keeps the concrete exception type; a base class parameter would slice
    // the object and lose the curl code.
    auto of = [](auto error) { return UserMessage::plain(std::make_exception_ptr(error)); };
    // By its text alone this would become "X", so the offline sentence proves that the code is
    // looked at first.
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_COULDNT_CONNECT, "ValueError: x")), kOffline);
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_OPERATION_TIMEDOUT, "")), kOffline);
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_COULDNT_RESOLVE_HOST, "")), kOffline);
    // Other transfer failures are judged by their text.
    EXPECT_EQ(of(UserMessage::NetworkFailure(CURLE_HTTP_RETURNED_ERROR, "HTTP Error 502")), kServers);
    EXPECT_EQ(of(Engine::Failure("ValueError: no such app")), "No such app");
    // An empty failure text gets the same fallback sentence as a blank string.
    EXPECT_EQ(of(Feed::Failure("")), "Something went wrong. Try again.");
}

// A failure that is already its sentence hands over the detail it keeps;
// any other failure's detail is its text when the sentence does not show it.
TEST(UserMessage, DetailOfAFailureIsTheOneItCarriesElseItsText) {
    // Carries its two texts in separate bases: what() returns the sentence, and Detailed holds the
    // detail.
    struct Sentence : std::runtime_error, UserMessage::Detailed {
        Sentence(const std::string& text, std::string detail)
            : std::runtime_error(text), UserMessage::Detailed{std::move(detail)} {}
    };
    struct Case {
        // An exception_ptr has no readable form, so each row brings a label for the trace.
        const char* name;
        std::exception_ptr error;
        std::string detail;
    };
    // A carried detail wins even when empty: the "HTTP Error 503" row gives "", not its text.
    // Otherwise the text is compared without its kind: "database is locked" is absent from kBusy
    // and is returned, while "no such app" already shows as "No such app", capital aside, and
    // gives "". A null pointer or a thrown int also gives "".
    const Case cases[] = {
        {"carried", std::make_exception_ptr(Sentence("Couldn't reach Apple Ads.", "HTTP 502, code GATEWAY")),
         "HTTP 502, code GATEWAY"},
        {"carried nothing", std::make_exception_ptr(Sentence("HTTP Error 503", "")), ""},
        {"engine", std::make_exception_ptr(Engine::Failure("HTTP Error 503: Service Unavailable")),
         "HTTP Error 503: Service Unavailable"},
        {"shown as it is", std::make_exception_ptr(std::runtime_error("http error 50")), ""},
        {"kind taken off", std::make_exception_ptr(std::runtime_error("OperationalError: database is locked")),
         "database is locked"},
        {"said by the sentence", std::make_exception_ptr(std::runtime_error("ValueError: no such app")), ""},
        {"none", nullptr, ""},
        {"not an exception", std::make_exception_ptr(7), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserMessage::detail(c.error), c.detail);
    }
}

TEST(TextHelpers, FlagShortNameAndStorefront) {
    // Each letter maps to a regional indicator symbol counted from U+1F1E6 for A: G is 6 further
    // on, U+1F1EC, and B is 1 further on, U+1F1E7.
    EXPECT_EQ(flag("gb"), "\U0001F1EC\U0001F1E7");
    EXPECT_EQ(flag("us"), flag("US"));
    EXPECT_EQ(flag(""), "");

    struct Case {
        std::string input, expected;
    };
    // The name ends at the earliest separator of any kind, so "A|B: C - D" gives "A". A hyphen
    // without spaces around it doesn't cut, and a leading separator leaves an empty name rather
    // than the full text.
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
        // No value means the link names no storefront, which is distinct from an empty string.
        std::optional<std::string> expected;
    };
    // Only a two-letter path segment counts, returned in lower case: "FR" gives "fr", while "usa"
    // and a path that starts with "app" give nothing.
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
