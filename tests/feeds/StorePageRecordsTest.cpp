/*
 * Decodes replies about screenshots, custom pages and store experiments, and pins how strict each
 * level is. The top-level lists may be missing, but once an entry is present its required keys
 * must be there and have the right type, or the whole reply fails with a path to the spot. Several
 * tests also compare whole records, which shows that unknown keys are ignored and missing ones
 * stay empty.
 */
#include <gtest/gtest.h>

#include "feeds/FeedTestSupport.h"
#include "feeds/StorePageRecords.h"

using FeedTest::decode;
using FeedTest::failure;

namespace {

TEST(StorePageRecords, OkAloneDecodesEveryFeedWithoutLists) {
    auto shots = decode<ShotsFeed>(R"({"ok": true})");
    EXPECT_FALSE(shots.versions || shots.fetchedAt);
    auto cpp = decode<CPPFeed>(R"({"ok": true})");
    EXPECT_FALSE(cpp.pages || cpp.lab);
    auto ppo = decode<PPOFeed>(R"({"ok": true})");
    EXPECT_FALSE(ppo.asc || ppo.lab);
}

TEST(StorePageRecords, RequiredKeysAndListShapes) {
    struct Case {
        const char* name;
        std::string json;
        const char* failsAt;  // nullptr: decodes
    };
    // A version may have zero sets but must say so: [] decodes, while a missing key and a null
    // both fail at versions[0].sets. Inside a set, a null image is refused at its own index.
    const Case shots[] = {
        {"empty sets", R"({"ok":true,"versions":[{"id":"v1","sets":[]}]})", nullptr},
        {"version without sets", R"({"ok":true,"versions":[{"id":"v1","version":"2.0"}]})", "versions[0].sets"},
        {"sets null", R"({"ok":true,"versions":[{"id":"v1","sets":null}]})", "versions[0].sets"},
        {"set without images", R"({"ok":true,"versions":[{"id":"v1","sets":[{"display":"APP_IPHONE_67"}]}]})",
         "versions[0].sets[0].images"},
        {"null image", R"({"ok":true,"versions":[{"id":"v1","sets":[{"display":"d","images":["a",null]}]}]})",
         "versions[0].sets[0].images[1]"},
    };
    for (const auto& c : shots) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<ShotsFeed>(c.json, c.failsAt);
    }
    // Unlike images, the entries of a page's "versions" may be null, though a number there still
    // fails. "visible" has to be a JSON boolean, so 0 is not taken for false.
    const Case pages[] = {
        {"null version entry", R"({"ok":true,"pages":[{"id":"p","versions":["READY_FOR_SALE",null]}]})", nullptr},
        {"only null entries", R"({"ok":true,"pages":[{"id":"p","versions":[null]}]})", nullptr},
        {"page without id", R"({"ok":true,"pages":[{"name":"Spring"}]})", "pages[0].id"},
        {"lab test without id", R"({"ok":true,"lab":[{"name":"Icon A/B"}]})", "lab[0].id"},
        {"visible as 0", R"({"ok":true,"pages":[{"id":"p","visible":0}]})", "pages[0].visible"},
        {"version entry number", R"({"ok":true,"pages":[{"id":"p","versions":[3]}]})", "pages[0].versions[0]"},
    };
    for (const auto& c : pages) {
        SCOPED_TRACE(c.name);
        FeedTest::expectDecoding<CPPFeed>(c.json, c.failsAt);
    }
    auto page = decode<CPPPage>(R"({"id":"p","versions":[null]})");
    // The null stays as one empty element. Dropping it would give an empty list and lose the count
    // of versions.
    EXPECT_EQ(page.versions, (std::vector<std::optional<std::string>>{std::nullopt}));
    EXPECT_FALSE(decode<CPPPage>(R"({"id":"p"})").visible);
}

TEST(StorePageRecords, ExperimentsUseCamelCaseKeysAndMayLackAnId) {
    auto ppo = decode<PPOFeed>(R"({"ok":true,"asc":[{},
        {"id":"e1","name":"Icon","state":"IN_REVIEW","trafficProportion":25,"startDate":"2026-03-01T08:00:00Z",
         "endDate":"2026-03-15","error":null},
        {"traffic_proportion":50,"start_date":"2026-01-01"}]})");
    ASSERT_EQ(ppo.asc->size(), 3u);
    // An empty object is a valid experiment equal to a default one, so code that uses these rows
    // can't rely on an id being there.
    EXPECT_EQ((*ppo.asc)[0], ASCExperiment{});
    EXPECT_FALSE((*ppo.asc)[0].id);
    const ASCExperiment& named = (*ppo.asc)[1];
    EXPECT_EQ(named.trafficProportion, 25);
    EXPECT_EQ(named.startDate, "2026-03-01T08:00:00Z");
    EXPECT_EQ(named.endDate, "2026-03-15");
    // Snake-case spellings are not these fields.
    EXPECT_EQ((*ppo.asc)[2], ASCExperiment{});
    // Encoding has to use the same camel-case key as decoding, or a record written out would lose
    // the value when read back.
    EXPECT_EQ(FeedRecord::encode(named)["trafficProportion"], 25);
}

TEST(StorePageRecords, LabTestsCarryTheStoresReading) {
    auto cpp = decode<CPPFeed>(R"({"ok":true,"fetched_at":"now","lab":[
        {"id":"t1","name":"Spring page","status":"running","start":"2026-03-01","apple_result":
            {"result":"WINNER","confidence":0.9,"improvement":1.08,"extra":true},"owner":"me"},
        {"id":"t2","apple_result":{}}]})");
    ASSERT_EQ(cpp.lab->size(), 2u);
    // The second value is empty because the reply has no key for it. The unknown keys "extra" and
    // "owner" are skipped without an error.
    EXPECT_EQ((*cpp.lab)[0].appleResult, (AppleResult{"WINNER", std::nullopt, 0.9, 1.08}));
    EXPECT_EQ((*cpp.lab)[1].appleResult, AppleResult{});
    // Text such as "90%" is not converted to a number. It fails the reply instead of leaving the
    // confidence empty.
    EXPECT_TRUE(failure<CPPFeed>(R"({"ok":true,"lab":[{"id":"t","apple_result":{"confidence":"90%"}}]})"));
}

}  // namespace
