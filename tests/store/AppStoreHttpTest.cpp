/*
 * Exercises the HTTP layer below the store calls: query encoding, failure texts, retries,
 * redirects, cancelling and the choice of host. Tests on the AppStoreHttp fixture script answers
 * on a local fake store, call Engine::request directly or Engine::get, which waits and retries,
 * and then compare what the fake recorded with the fake clock's sleeps and the +1 and -1 calls of
 * the back-off hook. The plain tests need no server. Those on hosts change process-wide
 * environment and preferences, so they undo both before they end.
 */
#include <gtest/gtest.h>

#include <thread>

#include "base/Preferences.h"
#include "store/StoreFixture.h"
#include "support/RefusingPort.h"

using Fakes::Answer;
using Fakes::FakeAppStore;
using namespace std::chrono_literals;

namespace {

const Engine::Headers kLookupHeaders = {{"User-Agent", "Ostralyn/1.0"}};

struct QueryCase {
    Engine::QueryPairs pairs;
    std::string expected;
};

// A space becomes +, so a literal + has to be escaped as %2B. Other characters are escaped byte by
// byte in UTF-8, which turns é into %C3%A9, while ~-._ stay as they are. Pairs keep the order
// given, z before a, and an empty value keeps its equals sign.
TEST(AppStoreQuery, EncodesFormStyleAndKeepsPairOrder) {
    const QueryCase cases[] = {
        {{{"term", "a b&c"}}, "term=a+b%26c"},
        {{{"term", "é"}}, "term=%C3%A9"},
        {{{"term", "~-._"}}, "term=~-._"},
        {{{"term", "*/+"}}, "term=%2A%2F%2B"},
        {{{"id", "1,2"}, {"country", "us"}}, "id=1%2C2&country=us"},
        {{{"z", "1"}, {"a", "2"}}, "z=1&a=2"},
        {{{"term", ""}}, "term="},
        {{{"k y", "📸"}}, "k+y=%F0%9F%93%B8"},
        {{}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Engine::query(c.pairs), c.expected);
    }
}

// The description and what() differ only by the "HTTPError: " prefix. 599 has no reason phrase of
// its own and gets the general "Server Error".
TEST(AppStoreHttpFailure, DescribesStatusWithReason) {
    struct Case {
        std::int64_t status;
        std::string description;
    };
    const Case cases[] = {
        {429, "HTTP Error 429: Too Many Requests"}, {404, "HTTP Error 404: Not Found"},
        {503, "HTTP Error 503: Service Unavailable"}, {400, "HTTP Error 400: Bad Request"},
        {504, "HTTP Error 504: Gateway Timeout"},   {304, "HTTP Error 304: Not Modified"},
        {418, "HTTP Error 418: I'm a Teapot"},      {599, "HTTP Error 599: Server Error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        Engine::HTTPFailure failure(c.status);
        EXPECT_EQ(failure.description(), c.description);
        EXPECT_EQ(std::string(failure.what()), "HTTPError: " + c.description);
    }
}

// The type and status decide, not the text: a plain Failure with the wording of a 429 is no
// throttle. 503 isn't one either, although Engine::get waits and retries on it.
TEST(AppStoreHttpFailure, OnlyForbiddenAndTooManyAreThrottles) {
    EXPECT_TRUE(Engine::isThrottle(Engine::HTTPFailure(403)));
    EXPECT_TRUE(Engine::isThrottle(Engine::HTTPFailure(429)));
    EXPECT_FALSE(Engine::isThrottle(Engine::HTTPFailure(503)));
    EXPECT_FALSE(Engine::isThrottle(Engine::HTTPFailure(404)));
    EXPECT_FALSE(Engine::isThrottle(Engine::Failure("HTTP Error 429: Too Many Requests")));
    EXPECT_FALSE(Engine::isThrottle(Engine::Cancelled()));
}

class AppStoreHttp : public StoreTest {
protected:
    // Built on each call from the fake's endpoint, so the URL reaches the server of the running
    // test. The country is the part that the redirect handler tells requests apart by.
    std::string lookupUrl(const std::string& country = "us") {
        return store.endpoint() + "/lookup?id=1&country=" + country + "&entity=software";
    }
};

TEST_F(AppStoreHttp, ThreeThrottledAnswersWaitTwiceAndFail) {
    // The single scripted answer serves all three requests, since the last answer of a script
    // repeats.
    store.script(FakeAppStore::kLookup, {Answer{429, "slow down"}});
    // Caught by hand rather than with EXPECT_THROW, because the status and text are checked too.
    try {
        Engine::get(lookupUrl(), kLookupHeaders);
        FAIL() << "expected a failure";
    } catch (const Engine::HTTPFailure& failure) {
        EXPECT_EQ(failure.status(), 429);
        EXPECT_STREQ(failure.what(), "HTTPError: HTTP Error 429: Too Many Requests");
    }
    EXPECT_EQ(store.requests().size(), 3u);
    // Three attempts have two gaps of 30 s and no wait follows the last one. The time passes on
    // the fake clock only.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{30s, 30s}));
    // Each wait reports +1 when it begins and -1 when it ends, so a listener that adds them up is
    // back at zero afterwards.
    EXPECT_EQ(backoffs(), (std::vector<std::int64_t>{+1, -1, +1, -1}));
}

TEST_F(AppStoreHttp, UnavailableThenGoodAnswerSucceedsAfterOneWait) {
    store.script(FakeAppStore::kLookup, {Answer{503, ""}, Answer{200, R"({"results":[]})"}});
    EXPECT_EQ(Engine::get(lookupUrl(), kLookupHeaders), R"({"results":[]})");
    EXPECT_EQ(store.requests().size(), 2u);
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{30s}));
    EXPECT_EQ(backoffs(), (std::vector<std::int64_t>{+1, -1}));
}

// These statuses get one request and no wait. 304 belongs here as well: it is a failure, not a
// redirect to follow.
TEST_F(AppStoreHttp, OtherStatusesFailAtOnce) {
    for (int status : {404, 418, 304, 500}) {
        SCOPED_TRACE(status);
        store.script(FakeAppStore::kLookup, {Answer{status, "no"}});
        // The fake keeps its requests across the loop, so each status is measured against the
        // count before it.
        std::size_t before = store.requests().size();
        try {
            Engine::get(lookupUrl(), kLookupHeaders);
            FAIL() << "expected a failure";
        } catch (const Engine::HTTPFailure& failure) {
            EXPECT_EQ(failure.status(), status);
        }
        EXPECT_EQ(store.requests().size(), before + 1);
    }
    EXPECT_TRUE(clock.sleeps().empty());
    EXPECT_TRUE(backoffs().empty());
}

TEST_F(AppStoreHttp, CancellingDuringAWaitStillReportsTheEnd) {
    store.script(FakeAppStore::kLookup, {Answer{429, ""}});
    std::stop_source stop;
    // Stopping from inside the fake sleep makes the cancel land in the wait after the first 429,
    // without a second thread or real time.
    clock.onSleep = [&] { stop.request_stop(); };
    EXPECT_THROW(Engine::get(lookupUrl(), kLookupHeaders, stop.get_token()), Engine::Cancelled);
    EXPECT_EQ(store.requests().size(), 1u);
    // The -1 must come even when the wait is cut short, or a listener would count a back-off that
    // never ends.
    EXPECT_EQ(backoffs(), (std::vector<std::int64_t>{+1, -1}));
}

TEST_F(AppStoreHttp, CancellingDuringATransferEndsIt) {
    Answer held{200, "{}"};
    held.held = true;
    store.script(FakeAppStore::kLookup, {held});
    std::stop_source stop;
    std::thread canceller([&] {
        while (store.inFlight() == 0) std::this_thread::yield();
        stop.request_stop();
    });
    // A non-fatal check, so that join below runs even if nothing is thrown; destroying a joinable
    // thread would end the whole test program.
    EXPECT_THROW(Engine::request(lookupUrl(), kLookupHeaders, 30, stop.get_token()), Engine::Cancelled);
    canceller.join();
    store.release();
}

TEST_F(AppStoreHttp, RequestSendsHeadersAndReturnsBody) {
    store.script(FakeAppStore::kLookup, {FakeAppStore::json({{"results", nlohmann::json::array()}})});
    EXPECT_EQ(Engine::request(lookupUrl(), kLookupHeaders, 5), R"({"results":[]})");
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].header("User-Agent"), "Ostralyn/1.0");
    EXPECT_EQ(sent[0].header("Cookie"), "");
    EXPECT_EQ(sent[0].rejected, "");
}

TEST_F(AppStoreHttp, RefusesBadUrlsPlainHttpAndLargeBodies) {
    struct Case {
        std::string url;
        std::string message;
    };
    const Case cases[] = {
        {"not a url", "ValueError: invalid URL"},
        {"", "ValueError: invalid URL"},
        {"http://example.com/lookup", "ValueError: refusing a request that is not https"},
        {"ftp://127.0.0.1/lookup", "ValueError: refusing a request that is not https"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        try {
            Engine::request(c.url, {}, 5);
            FAIL() << "expected a failure";
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
    // Checked before the fake is used below, to show that the refusals happen without a request.
    EXPECT_TRUE(store.requests().empty());

    // One MiB above the limit: 17 * 1024 * 1024 is 17825792 bytes, against 16777216 for 16 MiB.
    store.script(FakeAppStore::kLookup, {Answer{200, std::string(17 * 1024 * 1024, 'x'), "application/octet-stream"}});
    try {
        Engine::request(lookupUrl(), kLookupHeaders, 30);
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "URLError: the answer is larger than 16 MiB");
    }
}

TEST_F(AppStoreHttp, FollowsRedirectsOnlyToAllowedTargets) {
    // us redirects to gb on the fake, gb answers, and any other country is sent to a plain http
    // address elsewhere.
    store.handle(FakeAppStore::kLookup, [&](const Fakes::Request& request) {
        std::string country = request.value("country");
        if (country == "gb") return Answer{200, R"({"results":[]})"};
        Answer answer{302, ""};
        answer.headers["Location"] =
            country == "us" ? lookupUrl("gb") : "http://example.com/lookup?id=1&country=gb&entity=software";
        return answer;
    });
    EXPECT_EQ(Engine::request(lookupUrl("us"), kLookupHeaders, 5), R"({"results":[]})");
    ASSERT_EQ(store.requests().size(), 2u);
    EXPECT_EQ(store.requests()[1].value("country"), "gb");

    try {
        Engine::request(lookupUrl("de"), kLookupHeaders, 5);
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "ValueError: refusing a request that is not https");
    }
    // Two requests for us and its redirect, plus one for de. The target is judged on each hop, so
    // the second address is refused after the first has answered.
    EXPECT_EQ(store.requests().size(), 3u);
}

TEST_F(AppStoreHttp, TransportErrorsAreNotThrottles) {
    TestKit::RefusingPort closed;
    try {
        Engine::get(closed.endpoint() + "/lookup?id=1&country=us&entity=software", kLookupHeaders);
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        // Searching backwards from position 0 can match only at the start, so this tests the
        // prefix. The rest of the message is left open and printed on a mismatch.
        EXPECT_EQ(failure.message().rfind("URLError: ", 0), 0u) << failure.message();
        EXPECT_FALSE(Engine::isThrottle(failure));
    }
    // A refused connection fails at once; the 30 s waits are kept for answers such as 429 and 503.
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST(AppStoreHosts, LoopbackEndpointReplacesEveryServiceHost) {
    struct Case {
        const char* endpoint;  // nullptr: unset
        Engine::StoreService service;
        std::string base;
    };
    // An endpoint counts only if its host is exactly a loopback name and it has no path; a single
    // trailing slash is dropped. 127.0.0.1.example.com merely starts like one, so it is ignored
    // and the service keeps its default host.
    const Case cases[] = {
        {nullptr, Engine::StoreService::search, "https://search.itunes.apple.com"},
        {nullptr, Engine::StoreService::web, "https://apps.apple.com"},
        {nullptr, Engine::StoreService::lookup, "https://itunes.apple.com"},
        {nullptr, Engine::StoreService::lockup, "https://uclient-api.itunes.apple.com"},
        {"http://127.0.0.1:4711", Engine::StoreService::lockup, "http://127.0.0.1:4711"},
        {"http://localhost:8080/", Engine::StoreService::web, "http://localhost:8080"},
        {"https://localhost", Engine::StoreService::search, "https://localhost"},
        {"http://example.com:80", Engine::StoreService::lookup, "https://itunes.apple.com"},
        {"http://127.0.0.1.example.com", Engine::StoreService::lookup, "https://itunes.apple.com"},
        {"http://127.0.0.1:1/path", Engine::StoreService::lookup, "https://itunes.apple.com"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.endpoint ? c.endpoint : "unset");
        // The final 1 overwrites the value left by the row before.
        if (c.endpoint) setenv("VT_STORE_ENDPOINT", c.endpoint, 1);
        else unsetenv("VT_STORE_ENDPOINT");
        EXPECT_EQ(Engine::storeBase(c.service), c.base);
    }
    unsetenv("VT_STORE_ENDPOINT");
}

TEST(AppStoreHosts, PreferencesNameTheHosts) {
    // With no endpoint set, the hosts below can come only from preferences or defaults.
    unsetenv("VT_STORE_ENDPOINT");
    Preferences::install([](const std::string& key) -> std::optional<std::string> {
        if (key == "services/appStoreLookup") return "lookup.example.net:8443";
        if (key == "services/appStoreWeb") return "evil.example/path?";
        return std::nullopt;
    });
    EXPECT_EQ(Engine::storeBase(Engine::StoreService::lookup), "https://lookup.example.net:8443");
    EXPECT_EQ(Engine::storeBase(Engine::StoreService::search), "https://search.itunes.apple.com");
    EXPECT_THROW(Engine::storeBase(Engine::StoreService::web), Engine::Failure);
    // Removing the reader brings the default web host back, so the earlier failure isn't
    // remembered.
    Preferences::install(nullptr);
    EXPECT_EQ(Engine::storeBase(Engine::StoreService::web), "https://apps.apple.com");
}

}  // namespace
