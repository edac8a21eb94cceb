/*
 * Checks the store search and its fallback. Engine::storeSearch asks the search service first; if
 * that answers 403, 429 or 503, it reads the ids from the public web page and notes in
 * storeSearchBlockedUntil how long to keep doing so. The flag in SearchAnswer tells which way was
 * taken: false for the service, true for the page. Tests of the page alone set the block
 * themselves, and the fixture clears it around each test because it is shared by the whole
 * process.
 */
#include <gtest/gtest.h>

#include "store/StoreFixture.h"

using Fakes::Answer;
using Fakes::FakeAppStore;
using Engine::SearchAnswer;
using namespace std::chrono_literals;

namespace {

class AppStoreSearch : public StoreTest {};

TEST_F(AppStoreSearch, AsksTheSearchServiceAsAnIphone) {
    store.script(FakeAppStore::kSearch, {FakeAppStore::search({{"1", "2"}, {"2", "3"}})});
    // The two bubbles are joined in order and the repeated 2 is kept; only the web page drops
    // duplicates. US in capitals finds the same storefront id as us.
    EXPECT_EQ(Engine::storeSearch("US", "photo editor+"), (SearchAnswer{{"1", "2", "2", "3"}, false}));
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rejected, "");
    EXPECT_EQ(sent[0].rawQuery, "clientApplication=Software&media=software&term=photo+editor%2B");
    EXPECT_EQ(sent[0].header("X-Apple-Store-Front"), "143441,29");
}

TEST_F(AppStoreSearch, ReadsIdsFromTheAnswerShape) {
    struct Case {
        const char* name;
        std::string body;
        std::vector<std::string> ids;  // empty with a message: a failure
        std::string failure;
    };
    // An id that is neither text nor a number becomes None, as null and [1] do. A bad bubble list
    // gives no ids, whereas results that aren't a list lose only their own bubble. A result
    // without an id fails the whole search.
    const Case cases[] = {
        {"numeric and null ids",
         R"({"pageData":{"bubbles":[{"results":[{"id":1234567890},{"id":null},{"id":"77"},{"id":[1]}]}]}})",
         {"1234567890", "None", "77", "None"}, ""},
        {"no pageData", R"({"other":1})", {}, ""},
        {"bubbles not all objects", R"({"pageData":{"bubbles":[{"results":[{"id":"1"}]},5]}})", {}, ""},
        {"results not a list", R"({"pageData":{"bubbles":[{"results":{"id":"1"}},{"results":[{"id":"2"}]}]}})",
         {"2"}, ""},
        {"result without id", R"({"pageData":{"bubbles":[{"results":[{"id":"1"},{"name":"x"}]}]}})", {},
         "KeyError: 'id'"},
        {"top level list", R"([1,2])", {}, "TypeError: expected a JSON object"},
        {"not JSON", "<html>", {}, "The data couldn’t be read because it isn’t in the correct format."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.script(FakeAppStore::kSearch, {Answer{200, c.body}});
        try {
            EXPECT_EQ(Engine::storeSearch("us", "x"), (SearchAnswer{c.ids, false}));
            EXPECT_EQ(c.failure, "");
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
    }
    // Odd or unreadable answers don't lead to the web page; only throttling does.
    EXPECT_TRUE(store.requests(FakeAppStore::webPath("us")).empty());
}

TEST_F(AppStoreSearch, ThrottledServiceSwitchesToTheWebPageFor1200Seconds) {
    store.script(FakeAppStore::kSearch, {Answer{429, ""}, FakeAppStore::search({{"9"}})});
    store.script(FakeAppStore::webPath("us"), {FakeAppStore::webPage({"5", "6"})});

    EXPECT_EQ(Engine::storeSearch("us", "timer"), (SearchAnswer{{"5", "6"}, true}));
    // One second before the end the service is still left alone, so its request count stays at 1.
    clock.advance(1199s);
    EXPECT_EQ(Engine::storeSearch("us", "timer"), (SearchAnswer{{"5", "6"}, true}));
    EXPECT_EQ(store.requests(FakeAppStore::kSearch).size(), 1u);
    EXPECT_EQ(store.requests(FakeAppStore::webPath("us")).size(), 2u);

    // At exactly 1200 s the block is over: the end itself no longer counts as blocked, and the
    // second scripted service answer is used.
    clock.advance(1s);
    EXPECT_EQ(Engine::storeSearch("us", "timer"), (SearchAnswer{{"9"}, false}));
    EXPECT_EQ(store.requests(FakeAppStore::kSearch).size(), 2u);
    EXPECT_EQ(store.requests(FakeAppStore::webPath("us")).size(), 2u);
    // The service's 429 causes no 30 s wait, since the page can answer right away.
    EXPECT_TRUE(backoffs().empty());
}

TEST_F(AppStoreSearch, OnlyThrottlingStatusesFallBack) {
    store.script(FakeAppStore::webPath("us"), {FakeAppStore::webPage({"5"})});
    for (int status : {403, 503}) {
        SCOPED_TRACE(status);
        // Without this the block set by 403 would send the second round straight to the page, and
        // 503 would never be tried.
        Engine::storeSearchBlockedUntil.store(std::chrono::system_clock::time_point::min());
        store.script(FakeAppStore::kSearch, {Answer{status, ""}});
        EXPECT_EQ(Engine::storeSearch("us", "x"), (SearchAnswer{{"5"}, true}));
        EXPECT_EQ(Engine::storeSearchBlockedUntil.load(), clock.now() + 1200s);
    }
    Engine::storeSearchBlockedUntil.store(std::chrono::system_clock::time_point::min());
    store.script(FakeAppStore::kSearch, {Answer{500, ""}});
    try {
        Engine::storeSearch("us", "x");
        FAIL() << "expected a failure";
    } catch (const Engine::HTTPFailure& failure) {
        EXPECT_EQ(failure.status(), 500);
    }
    // A 500 is passed on to the caller and leaves no block behind.
    EXPECT_EQ(Engine::storeSearchBlockedUntil.load(), std::chrono::system_clock::time_point::min());
    EXPECT_EQ(store.requests(FakeAppStore::webPath("us")).size(), 2u);
}

TEST_F(AppStoreSearch, WebPageYieldsEachLinkedAppOnce) {
    // A block in the future skips the service, which leaves the page as the only request.
    Engine::storeSearchBlockedUntil.store(clock.now() + 10s);
    // Links count whether relative or absolute, in either kind of quotes and with a query after
    // the id. The second and third links to 123456 add nothing, even under another name. Bytes
    // that aren't UTF-8 don't stop the scan, a quote inside the address breaks the link to 999,
    // and a developer link is no app.
    std::string page = std::string("<a href=\"/gb/app/some-name/id123456\">") +
                       "<a href='https://apps.apple.com/gb/app/x/id777?pt=1&mt=8'>" +
                       "<a href=\"/gb/app/some-name/id123456?see-all=reviews\">\xff\xfe" +
                       "<a href=\"/gb/app/other/id123456\"><a href=\"/gb/app/a\"b/id999\">" +
                       "<a href=\"/gb/developer/x/id555\">";
    store.script(FakeAppStore::webPath("gb"), {Answer{200, page, "text/html"}});
    EXPECT_EQ(Engine::storeSearch("GB", "the term"), (SearchAnswer{{"123456", "777"}, true}));
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].path, "/gb/iphone/search");
    EXPECT_EQ(sent[0].rawQuery, "term=the+term");
    EXPECT_EQ(sent[0].rejected, "");
}

TEST_F(AppStoreSearch, WebPageCountryMustBeTwoLetters) {
    Engine::storeSearchBlockedUntil.store(clock.now() + 10s);
    store.script(FakeAppStore::webPath("zz"), {FakeAppStore::webPage({})});
    // The page needs no storefront id, so zz works here although the search service can't be asked
    // for it.
    EXPECT_EQ(Engine::storeSearch("zz", "x"), (SearchAnswer{{}, true}));
    // The country becomes part of the page's path, so a slash must not get in. ü is two bytes long
    // but not two letters.
    for (std::string country : {"u/", "usa", "", "ü"}) {
        SCOPED_TRACE(country);
        try {
            Engine::storeSearch(country, "x");
            FAIL() << "expected a failure";
        } catch (const Engine::Failure& failure) {
            EXPECT_NE(failure.message().find("App Store yet (no storefront id)."), std::string::npos);
        }
    }
    // The one request is that for zz; the refused countries sent none.
    EXPECT_EQ(store.requests().size(), 1u);
}

// Behind the page there is no further fallback, so its 429 is waited out and retried.
TEST_F(AppStoreSearch, ThrottledWebPageBacksOff) {
    Engine::storeSearchBlockedUntil.store(clock.now() + 1000s);
    store.script(FakeAppStore::webPath("us"), {Answer{429, ""}, FakeAppStore::webPage({"3"})});
    EXPECT_EQ(Engine::storeSearch("us", "x"), (SearchAnswer{{"3"}, true}));
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{30s}));
    EXPECT_EQ(backoffs(), (std::vector<std::int64_t>{+1, -1}));
}

// With no block set, the service comes first and its header needs a storefront id, so zz fails
// here.
TEST_F(AppStoreSearch, UnknownCountryFailsBeforeAnyRequest) {
    try {
        Engine::storeSearch("zz", "x");
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "Ostralyn doesn't support the ZZ App Store yet (no storefront id).");
    }
    EXPECT_TRUE(store.requests().empty());
}

}  // namespace
