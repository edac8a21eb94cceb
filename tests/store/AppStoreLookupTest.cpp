/*
 * Covers reading app records by id, through the lookup service and the lockup service, and
 * trimming them to a short summary. Each test scripts the fake store or gives it a handler, calls
 * one of the Engine functions and compares both the result and the queries that were sent.
 * Batching, removing duplicates and restoring order are visible only by holding the two side by
 * side, which is why request counts are checked so often. Those counts add up within a test.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "base/AppId.h"
#include "base/Text.h"
#include "store/StoreFixture.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;

namespace {

// Splits at commas and keeps empty parts. For "1,2" the start moves from 0 to 2 to 4 and the loop
// ends past the size of 3. Running while start equals the size makes an empty text give one empty
// string.
std::vector<std::string> split(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto comma = text.find(',', start);
        if (comma == std::string::npos) comma = text.size();
        out.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

// Consecutive ids as text: numbered(151, 1) is just "151".
std::vector<std::string> numbered(int from, int count) {
    std::vector<std::string> ids;
    for (int i = 0; i < count; ++i) ids.push_back(std::to_string(from + i));
    return ids;
}

class AppStoreLookup : public StoreTest {
protected:
    // A lookup service that knows every numeric id and answers in reverse order.
    void answerEveryId() {
        store.handle(FakeAppStore::kLookup, [](const Fakes::Request& request) {
            auto ids = split(request.value("id"));
            std::reverse(ids.begin(), ids.end());
            return FakeAppStore::lookup(ids);
        });
    }
    // Goes through AppId::text because the fake's ids may be numbers or text, while the tests
    // compare text.
    std::vector<std::string> ids(const std::vector<Value>& records) {
        std::vector<std::string> out;
        for (const auto& record : records) out.push_back(AppId::text(record.at("trackId")));
        return out;
    }
};

TEST_F(AppStoreLookup, DetailsByIdAsksInBatchesOf150DistinctIds) {
    answerEveryId();
    // 151 ids make a full batch of 150 and a second one holding only 151.
    auto details = Engine::detailsByID("us", numbered(1, 151));
    EXPECT_EQ(details.calls, 2);
    EXPECT_EQ(details.apps.size(), 151u);
    EXPECT_EQ(details.apps.at("151").at("trackName"), "App 151");
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(split(sent[0].value("id")), numbered(1, 150));
    EXPECT_EQ(split(sent[1].value("id")), numbered(151, 1));

    // The second vector is a copy because a vector can't be given its own range to insert. The
    // result has 300 ids but 150 distinct ones, and these fit one call.
    auto twice = numbered(1000, 150), again = twice;
    twice.insert(twice.end(), again.begin(), again.end());
    EXPECT_EQ(Engine::detailsByID("us", twice).calls, 1);
    EXPECT_EQ(store.requests().size(), 3u);

    // No ids means no call, so the count stays at 3.
    EXPECT_EQ(Engine::detailsByID("us", {}).calls, 0);
    EXPECT_EQ(store.requests().size(), 3u);
}

// The first batch succeeds and the second gets a 404. The records already read are dropped with
// the exception rather than returned as a partial result.
TEST_F(AppStoreLookup, FailingBatchFailsTheWhole) {
    store.script(FakeAppStore::kLookup, {FakeAppStore::lookup({"1"}), Answer{404, ""}});
    EXPECT_THROW(Engine::detailsByID("us", numbered(1, 151)), Engine::HTTPFailure);
}

TEST_F(AppStoreLookup, DetailsKeepTheOrderAskedWithOneRequest) {
    answerEveryId();
    // The fake answers 2, 1, 3, so the order asked has to be restored from the ids.
    EXPECT_EQ(ids(Engine::details("us", {"3", "1", "2"})), (std::vector<std::string>{"3", "1", "2"}));
    EXPECT_EQ(store.requests().size(), 1u);

    // Of the ids asked, 9 is missing from the answer and gets no record, and 5 appears twice
    // because it was asked twice. The unasked 2 is left out.
    store.handle(FakeAppStore::kLookup, [](const Fakes::Request&) { return FakeAppStore::lookup({"5", "2"}); });
    EXPECT_EQ(ids(Engine::details("us", {"5", "9", "5"})), (std::vector<std::string>{"5", "5"}));
    EXPECT_TRUE(Engine::details("us", {}).empty());
    EXPECT_EQ(store.requests().size(), 2u);
}

// Keys are text whatever the JSON type: 6.0 becomes 6 and an explicit null becomes None. A record
// without trackId gets no key at all. The expected keys stand in byte order, digits before
// letters.
TEST_F(AppStoreLookup, RecordsAreKeyedByTheirIdText) {
    store.script(FakeAppStore::kLookup,
                 {FakeAppStore::json({{"results",
                                       {{{"trackId", 42}, {"n", 1}},
                                        {{"trackId", "x7"}},
                                        {{"trackId", 6.0}},
                                        {{"name", "no id"}},
                                        {{"trackId", nullptr}, {"n", 2}}}}})});
    auto details = Engine::detailsByID("us", {"42"});
    std::vector<std::string> keys;
    for (const auto& [key, record] : details.apps) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"42", "6", "None", "x7"}));
    EXPECT_EQ(details.apps.at("None").at("n"), 2);
}

TEST_F(AppStoreLookup, LookupSendsIdsEncodedAndReadsOnlyListsOfObjects) {
    struct Case {
        const char* name;
        std::string body;
        std::size_t records;  // or a failure message
        std::string failure;
    };
    // One element that isn't an object empties the whole list, so the valid record beside the 3 is
    // lost too. Only a wrong top level is a failure.
    const Case cases[] = {
        {"list of objects", R"({"results":[{"trackId":1},{"trackId":2}]})", 2, ""},
        {"results an object", R"({"results":{}})", 0, ""},
        {"results holding a number", R"({"results":[{"trackId":1},3]})", 0, ""},
        {"no results", R"({"resultCount":0})", 0, ""},
        {"top level a list", R"([{"trackId":1}])", 0, "TypeError: expected a JSON object"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.script(FakeAppStore::kLookup, {Answer{200, c.body}});
        try {
            EXPECT_EQ(Engine::lookupResults("us", {"1", "2"}).size(), c.records);
            // Catches a row that should have thrown but returned an empty list, which the size
            // check alone would accept.
            EXPECT_EQ(c.failure, "");
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), c.failure);
        }
    }
    auto sent = store.requests().front();
    // The comma is escaped here, unlike in the lockup query.
    EXPECT_EQ(sent.rawQuery, "id=1%2C2&country=us&entity=software");
    EXPECT_EQ(sent.header("User-Agent"), "Ostralyn/1.0");
    EXPECT_EQ(sent.rejected, "");
}

// Each country has its own script, so the 503 for fr costs one wait there and leaves the de answer
// untouched.
TEST_F(AppStoreLookup, LookupsFollowTheirCountry) {
    store.scriptLookup("de", {FakeAppStore::lookup({"1"})});
    store.scriptLookup("fr", {Answer{503, ""}, FakeAppStore::lookup({"2"})});
    EXPECT_EQ(ids(Engine::lookupResults("de", {"1"})), (std::vector<std::string>{"1"}));
    EXPECT_EQ(ids(Engine::lookupResults("fr", {"2"})), (std::vector<std::string>{"2"}));
    EXPECT_EQ(backoffs(), (std::vector<std::int64_t>{+1, -1}));
}

TEST_F(AppStoreLookup, LockupsSendDigitIdsUnencoded) {
    store.script(FakeAppStore::kLockup,
                 {FakeAppStore::json({{"results", {{"1", {{"name", "One"}, {"subtitle", "First"}}}, {"2", {{"name", "Two"}}}}}})});
    // None is what a null id turns into elsewhere. Only ids made of digits are sent, so it is
    // dropped before the query is built.
    auto lockups = Engine::lockups("gb", {"1", "None", "2"});
    ASSERT_EQ(lockups.size(), 2u);
    EXPECT_EQ(lockups.at("1").at("subtitle"), "First");
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rawQuery, "version=2&p=lockup&caller=DI6&id=1,2");
    EXPECT_EQ(sent[0].header("X-Apple-Store-Front"), "143444,29");
    EXPECT_EQ(sent[0].rejected, "");

    EXPECT_TRUE(Engine::lockups("gb", {}).empty());
    // The ids go into the query unescaped, so 1&x=2 would add a parameter of its own. With nothing
    // left after filtering, no request is made.
    EXPECT_TRUE(Engine::lockups("gb", {"None", "1&x=2"}).empty());
    EXPECT_EQ(store.requests().size(), 1u);
}

TEST_F(AppStoreLookup, LockupsReadOnlyMapsOfObjects) {
    store.script(FakeAppStore::kLockup, {Answer{200, R"({"results":{"1":{"name":"One"},"2":7}})"},
                                         Answer{200, R"({"results":[{"name":"One"}]})"}});
    // The 7 under id 2 discards the valid entry for 1 as well, and a list in place of a map also
    // gives an empty result.
    EXPECT_TRUE(Engine::lockups("us", {"1", "2"}).empty());
    EXPECT_TRUE(Engine::lockups("us", {"1"}).empty());
    try {
        Engine::lockups("zz", {"1"});
        FAIL() << "expected a failure";
    } catch (const Engine::Failure& failure) {
        EXPECT_EQ(failure.message(), "Ostralyn doesn't support the ZZ App Store yet (no storefront id).");
    }
    // Still the two from above: the missing storefront id for zz is noticed before sending.
    EXPECT_EQ(store.requests().size(), 2u);
}

TEST(AppStoreTopRecords, KeepsFiveKeysOfTheFirstTen) {
    std::vector<Value> records;
    for (int i = 1; i <= 12; ++i)
        records.push_back({{"trackId", i}, {"trackName", "App"}, {"userRatingCount", 10}, {"averageUserRating", 4.56789},
                           {"sellerName", "Seller"}, {"price", 0}});
    // A missing field must come out as null, so that every summary has the same keys. The price
    // isn't among them and disappears.
    records[0].erase("sellerName");
    Value top = Engine::topRecords(records);
    ASSERT_EQ(top.size(), 10u);
    EXPECT_EQ(top[0], (Value{{"id", 1}, {"name", "App"}, {"ratings", 10}, {"rating", 4.56789}, {"seller", nullptr}}));
    EXPECT_EQ(top[9].at("id"), 10);
    // No records give an empty array, not null.
    EXPECT_EQ(Engine::topRecords({}), Value::array());
}

}  // namespace
