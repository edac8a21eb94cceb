/*
 * Checks the record of store listing changes for an app and its rivals. historySnap looks all of
 * them up, adds subtitles from a second request, compares each field with its last stored value
 * and writes the new values to listing_history under today's date. history reads that table alone
 * and reports the changes within a number of days. A change therefore needs an earlier value to
 * exist, which is why tests take two snapshots or seed older rows. The fake store answers the
 * requests of the snapshot tests.
 */
#include <gtest/gtest.h>

#include "engine/EngineHistory.h"
#include "engine/EngineJson.h"
#include "engine/EngineValues.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;
using TestKit::TempDatabase;

namespace {

// Expected values come from `printf '%s' "<urls joined by line feeds>" | sha256sum`.
TEST(ScreenshotFingerprint, CountAndDigestPrefix) {
    struct Case {
        std::vector<std::string> urls;
        std::string expected;
    } cases[] = {
        {{}, ""},
        {{"https://a.example/1.png"}, "1 · a61b9a56"},
        {{"https://a.example/1.png", "https://a.example/2.png", "https://b.example/pad.png"}, "3 · 661d8fe1"},
        // The order alone changes the fingerprint.
        {{"https://a.example/2.png", "https://a.example/1.png", "https://b.example/pad.png"}, "3 · 9022ac57"},
    };
    // The result is the number of URLs, a separator and the first eight hex digits of the digest.
    // An empty list gives empty text and not a digest of nothing.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(Engine::screenshotFingerprint(c.urls), c.expected);
    }
}

// The two phone screenshots and the iPad one together give the fingerprint of three URLs tested
// above, "3 · 661d8fe1". No release notes are set, so tests can see how a missing field is stored.
Value listing(const std::string& id, const std::string& description) {
    return {{"trackId", std::stoll(id)},
            {"trackName", "App " + id},
            {"description", description},
            {"version", "1.0"},
            {"screenshotUrls", {"https://a.example/1.png", "https://a.example/2.png"}},
            {"ipadScreenshotUrls", {"https://b.example/pad.png"}},
            {"artworkUrl512", "https://a.example/icon.png"},
            {"formattedPrice", "Free"}};
}

class HistorySnap : public StoreTest {
protected:
    // db is opened from this member, so it has to be declared first.
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();

    void SetUp() override {
        // The base class is set up first, before this fixture scripts the store.
        StoreTest::SetUp();
        // The pair of 7 and 4 belongs to another app and must not show up in the requests for app
        // 1.
        temp.seed("INSERT INTO rivals VALUES ('1','2'),('1','3'),('7','4');");
        store.script(FakeAppStore::kLockup,
                     {FakeAppStore::json({{"results", {{"1", {{"name", "App 1"}, {"subtitle", "Edit photos"}}}}}})});
    }

    // A later call changes what the next lookups return, so a test can move the description from
    // one text to the next between snapshots.
    void lookups(const std::string& description) {
        // Rival 3 is off sale: no record.
        store.script(FakeAppStore::kLookup,
                     {FakeAppStore::json({{"results", {listing("1", description), listing("2", "Rival")}}})});
    }

    // The changes that a snapshot reports when the app's description reads `description`.
    std::string changesWith(const std::string& description) {
        lookups(description);
        return Engine::json(Engine::historySnap(*db, "1", "us")["changes"]);
    }

    // The fixed order makes the expected lists independent of the order in which fields were
    // written.
    std::vector<std::string> stored() {
        return temp.rows("SELECT app_id, field, value FROM listing_history ORDER BY app_id, field, day");
    }
};

TEST_F(HistorySnap, FirstSnapshotStoresEveryFieldWithoutChanges) {
    lookups("Old");
    Value reply = Engine::historySnap(*db, "1", "us");
    // A field seen for the first time is stored but not reported, so changes is empty. Rival 3 had
    // no record: it is listed under missing, and checked counts the other two.
    EXPECT_EQ(Engine::json(reply), R"({"app_id":"1","cc":"us","changes":[],"checked":2,"missing":["3"],"ok":true})");
    // Absent release notes are stored as empty text, whereas an absent subtitle stores no row. The
    // difference matters later, because a stored row is a value that the next snapshot compares
    // with.
    EXPECT_EQ(stored(), (std::vector<std::string>{
                            "1|description|Old", "1|icon|https://a.example/icon.png", "1|name|App 1", "1|price|Free",
                            "1|release_notes|", "1|screenshots|3 · 661d8fe1", "1|subtitle|Edit photos", "1|version|1.0",
                            // The lockup answer has no record for 2, so it has no subtitle row.
                            "2|description|Rival", "2|icon|https://a.example/icon.png", "2|name|App 2", "2|price|Free",
                            "2|release_notes|", "2|screenshots|3 · 661d8fe1", "2|version|1.0"}));
    EXPECT_EQ(temp.rows("SELECT DISTINCT day, cc FROM listing_history"), (std::vector<std::string>{Engine::day(0) + "|us"}));

    // One lookup and one lockup for the app and its rivals, in list order.
    auto lookupRequests = store.requests(FakeAppStore::kLookup);
    ASSERT_EQ(lookupRequests.size(), 1u);
    // The app's own id comes first and its rivals follow. The ids share a single request.
    EXPECT_EQ(lookupRequests[0].value("id"), "1,2,3");
    auto lockupRequests = store.requests(FakeAppStore::kLockup);
    ASSERT_EQ(lockupRequests.size(), 1u);
    // The raw query is compared because the commas between the ids must be sent unescaped.
    EXPECT_EQ(lockupRequests[0].rawQuery, "version=2&p=lockup&caller=DI6&id=1,2,3");
}

TEST_F(HistorySnap, LaterSnapshotsReportChangedFields) {
    EXPECT_EQ(changesWith("Old"), "[]");
    // The same listing again reports nothing.
    EXPECT_EQ(changesWith("Old"), "[]");
    EXPECT_EQ(changesWith("Mid"), R"([{"app_id":"1","field":"description","from":"Old","to":"Mid"}])");
    // A second change the same day replaces the day's row and starts from the value of the first.
    EXPECT_EQ(changesWith("New"), R"([{"app_id":"1","field":"description","from":"Mid","to":"New"}])");
    // The day is part of the table's key, so a day holds one row per field and only its last value
    // is kept. "Old" and "Mid" are gone after this.
    EXPECT_EQ(temp.rows("SELECT value FROM listing_history WHERE app_id='1' AND field='description'"),
              (std::vector<std::string>{"New"}));
}

TEST_F(HistorySnap, ChangeFromAnEarlierDay) {
    // The table is made by hand because the engine creates it only when a history command first
    // runs. Only two fields have an earlier row.
    temp.seed("CREATE TABLE listing_history (day TEXT, app_id TEXT, cc TEXT, field TEXT, value TEXT,\n"
              "  PRIMARY KEY (day, app_id, cc, field));"
              "INSERT INTO listing_history VALUES ('{day:-3}','1','us','subtitle','Old subtitle'),"
              "('{day:-3}','1','us','price',NULL);");
    lookups("Old");
    auto changes = Engine::historySnap(*db, "1", "us")["changes"];
    // The test does not depend on the order in which changes are reported, so it sorts them by
    // field first.
    std::sort(changes.begin(), changes.end(), [](const Value& a, const Value& b) { return a["field"] < b["field"]; });
    // A stored NULL counts as an earlier value, so the price change is reported with from null.
    // Name, version and the others have no earlier row and are stored silently.
    EXPECT_EQ(Engine::json(changes), R"([{"app_id":"1","field":"price","from":null,"to":"Free"},)"
                                     R"({"app_id":"1","field":"subtitle","from":"Old subtitle","to":"Edit photos"}])");
    // Today's value is added next to the one from three days ago and does not overwrite it.
    EXPECT_EQ(temp.rows("SELECT day, value FROM listing_history WHERE app_id='1' AND field='subtitle' ORDER BY day"),
              (std::vector<std::string>{Engine::day(-3) + "|Old subtitle", Engine::day(0) + "|Edit photos"}));
}

TEST_F(HistorySnap, LockupFailureKeepsSubtitlesAndStoresTheRest) {
    changesWith("Old");
    // The subtitles come from this request only. If it fails they are unknown, not empty, so no
    // change of subtitle may be reported or stored.
    store.script(FakeAppStore::kLockup, {FakeAppStore::json(Value::object(), 404)});
    EXPECT_EQ(changesWith("New"), R"([{"app_id":"1","field":"description","from":"Old","to":"New"}])");
    EXPECT_EQ(temp.rows("SELECT value FROM listing_history WHERE field='subtitle'"),
              (std::vector<std::string>{"Edit photos"}));
}

TEST_F(HistorySnap, LookupFailureWritesNothing) {
    // Without the lookup there is nothing to compare, so this failure ends the snapshot, unlike
    // that of the lockup.
    store.script(FakeAppStore::kLookup, {FakeAppStore::json(Value::object(), 500)});
    EXPECT_EQ(TestKit::failureOf([&] { Engine::historySnap(*db, "1", "us"); }),
              "HTTPError: HTTP Error 500: Internal Server Error");
    EXPECT_EQ(temp.rows("SELECT count(*) FROM listing_history"), (std::vector<std::string>{"0"}));
}

TEST_F(HistorySnap, IdsGoInChunksOfAHundred) {
    std::string rivals = "INSERT INTO rivals VALUES ";
    // 150 rivals plus app 5 itself make 151 ids, which split into one chunk of 100 and one of 51.
    for (int i = 0; i < 150; ++i) rivals += std::string(i ? "," : "") + "('5','" + std::to_string(1000 + i) + "')";
    temp.seed(rivals + ";");
    // A handler answers however many requests come, which fits a test that is about their number.
    // Empty results make each id missing.
    store.handle(FakeAppStore::kLookup, [](const Fakes::Request&) { return FakeAppStore::json({{"results", Value::array()}}); });
    store.handle(FakeAppStore::kLockup, [](const Fakes::Request&) { return FakeAppStore::json({{"results", Value::object()}}); });
    auto reply = Engine::historySnap(*db, "5", "us");
    EXPECT_EQ(reply["missing"].size(), 151u);
    // The app itself can be missing too, and it keeps its first place.
    EXPECT_EQ(reply["missing"][0], "5");
    auto requests = store.requests(FakeAppStore::kLookup);
    ASSERT_EQ(requests.size(), 2u);
    // Ids are separated by commas, so their number is the commas plus one.
    auto count = [](const std::string& ids) { return std::count(ids.begin(), ids.end(), ',') + 1; };
    EXPECT_EQ(count(requests[0].value("id")), 100);
    EXPECT_EQ(count(requests[1].value("id")), 51);
    EXPECT_EQ(store.requests(FakeAppStore::kLockup).size(), 2u);
}

// Uses the plain test base because the report reads only the database; no store has to be faked.
class History : public ::testing::Test {
protected:
    TempDatabase temp;
    std::unique_ptr<EngineDatabase> db = temp.open();
};

TEST_F(History, EmptyDatabaseCreatesTheTable) {
    // Even the reading command creates the table, so a database that never had a snapshot gives an
    // empty report and no error. Without rows there is no first day, hence null.
    EXPECT_EQ(Engine::json(Engine::history(*db, "1", "us", 90)),
              R"({"app_id":"1","cc":"us","changes":[],"days":90,"ok":true,"tracking_since":null})");
    EXPECT_EQ(temp.rows("SELECT name FROM sqlite_master WHERE name LIKE 'listing_history%' ORDER BY name"),
              (std::vector<std::string>{"listing_history", "listing_history_app"}));
}

TEST_F(History, ChangesOfTheWindowNewestFirst) {
    // App 9 has no name row, app 2 has a name, and app 1 has a row whose name is NULL. The gb rows
    // must not affect the us report.
    temp.seed("INSERT INTO rivals VALUES ('1','9'),('1','2');"
              "INSERT INTO rating_apps VALUES ('2','Rival Two','d'),('1',NULL,'d');"
              "CREATE TABLE listing_history (day TEXT, app_id TEXT, cc TEXT, field TEXT, value TEXT,\n"
              "  PRIMARY KEY (day, app_id, cc, field));"
              "INSERT INTO listing_history VALUES "
              "('{day:-40}','1','us','name','A'),('{day:-20}','1','us','name','B'),('{day:0}','1','us','name','C'),"
              "('{day:-40}','1','us','version','1'),('{day:0}','1','us','version','2'),"
              "('{day:-40}','9','us','price','Free'),('{day:0}','9','us','price','$1'),"
              "('{day:-40}','2','us','icon','x'),('{day:-1}','2','us','icon','y'),('{day:0}','2','us','icon','y2'),"
              "('{day:-41}','1','gb','name','GB'),('{day:-1}','1','gb','name','GB2');");
    // A window of one day covers yesterday and today. The name change from A to B twenty days ago
    // is outside it, but B is still needed as the starting value of today's change to C.
    auto report = Engine::history(*db, "1", "us", 1);
    std::vector<std::string> seen;
    // The name goes through Engine::json because it can be null; the other values are text in each
    // of these rows. A rival without a name row is shown by its id, as with "9".
    for (const auto& c : report["changes"])
        seen.push_back(c["day"].get<std::string>() + " " + c["app_id"].get<std::string>() + " " + Engine::json(c["name"]) +
                       " " + c["field"].get<std::string>() + " " + c["from"].get<std::string>() + ">" +
                       c["to"].get<std::string>() + (c["ours"] == true ? " ours" : ""));
    // Same day: greater app id first, fields in watched order; a change before the window is left out.
    EXPECT_EQ(seen, (std::vector<std::string>{Engine::day(0) + " 9 \"9\" price Free>$1",
                                              Engine::day(0) + " 2 \"Rival Two\" icon y>y2",
                                              Engine::day(0) + " 1 null name B>C ours",
                                              Engine::day(0) + " 1 null version 1>2 ours",
                                              Engine::day(-1) + " 2 \"Rival Two\" icon x>y"}));
    // The first day is taken per country: the gb row is a day older and does not count.
    EXPECT_EQ(report["tracking_since"], Engine::day(-40));

    // --days 0 keeps only today's changes.
    EXPECT_EQ(Engine::history(*db, "1", "us", 0)["changes"].size(), 4u);
    // The app itself without a name row reads "Your app".
    EXPECT_EQ(Engine::history(*db, "1", "gb", 5)["changes"][0]["name"], nullptr);
    temp.seed("DELETE FROM rating_apps WHERE app_id='1'");
    EXPECT_EQ(Engine::history(*db, "1", "gb", 5)["changes"][0]["name"], "Your app");
}

TEST(HistoryCommands, DispatcherArguments) {
    TempDatabase temp;
    auto db = temp.open();
    struct Case {
        Engine::Command command;
        std::string expected;
    } cases[] = {
        {{"history"}, "IndexError: list index out of range"},
        {{"history", "1", "--days"}, "IndexError: list index out of range"},
        {{"history", "1", "--days", "9x"}, "ValueError: invalid literal for int() with base 10: '9x'"},
        {{"history", "1", "--days", "-9223372036854775808"}, "ValueError: --days -9223372036854775808 reaches outside the calendar"},
        {{"alerts", "1", "--cc"}, "IndexError: list index out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command.size() > 1 ? c.command[1] : c.command[0]);
        EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch(c.command, db.get()); }), c.expected);
    }
    // The first --cc is used and folded to lower case; the second one is ignored. The sign in "+5"
    // is accepted.
    auto reply = Engine::dispatch({"history", "1", "--cc", "GB", "--cc", "fr", "--days", "+5"}, db.get());
    EXPECT_EQ(reply["cc"], "gb");
    EXPECT_EQ(reply["days"], 5);
    // 90 days is the default when the option is left out.
    EXPECT_EQ(Engine::dispatch({"history", "1"}, db.get())["days"], 90);
}

TEST(HistoryCommands, EndToEndThroughTheFake) {
    FakeAppStore store;
    TempDatabase temp;
    temp.seed("INSERT INTO rivals VALUES ('1','2');");
    // Two answers for two snapshots, each a separate process: the first sees "Old" and the second
    // "New". What links the runs is the database file named in the environment.
    store.script(FakeAppStore::kLookup, {FakeAppStore::json({{"results", {listing("1", "Old"), listing("2", "R")}}}),
                                         FakeAppStore::json({{"results", {listing("1", "New"), listing("2", "R")}}})});
    store.script(FakeAppStore::kLockup, {FakeAppStore::json({{"results", Value::object()}})});
    std::map<std::string, std::string> env = {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}};

    auto run = TestKit::ostralyn({"--engine", "history-snap", "1", "--cc", "US"}, env);
    EXPECT_EQ(run.out, R"({"app_id":"1","cc":"us","changes":[],"checked":2,"missing":[],"ok":true})"
                       "\n");
    // Without --cc the country is us, so this run compares with the rows the first one stored.
    run = TestKit::ostralyn({"--engine", "history-snap", "1"}, env);
    EXPECT_EQ(run.out, R"({"app_id":"1","cc":"us","changes":[{"app_id":"1","field":"description","from":"Old","to":"New"}],"checked":2,"missing":[],"ok":true})"
                       "\n");
    // Both snapshots were today, so the report has nothing before the change to compare.
    run = TestKit::ostralyn({"--engine", "history", "1"}, env);
    // The second snapshot replaced the day's "Old" row with "New", so one value per field is left
    // and no change can be derived. Only the snapshot's own reply showed it.
    EXPECT_EQ(run.out, R"({"app_id":"1","cc":"us","changes":[],"days":90,"ok":true,"tracking_since":")" + Engine::day(0) +
                           "\"}\n");
}

}  // namespace
