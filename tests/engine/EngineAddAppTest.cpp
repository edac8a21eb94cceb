/*
 * Runs the steps of adding an app against a fake App Store and a temporary database, then checks
 * the reply, the stored rows and the requests sent. Most tests call Engine::addApp with one step
 * name after setting the fixture's lookupAnswers, listings or results, which decide what the store
 * returns. The steps build on each other's rows: keywords needs the app in added_apps, while
 * rivals and ranks work from the tracked terms, so each test seeds what earlier steps would have
 * left. The last two tests go through the command line instead.
 */
#include <gtest/gtest.h>

#include "base/Text.h"
#include "engine/EngineRatings.h"
#include "engine/EngineResearch.h"
#include "ResearchFixture.h"

using Engine::Value;
using Fakes::Answer;
using Fakes::FakeAppStore;

namespace {

// The failure expected whenever no app id can be read from the text.
const std::string kPaste = "Paste an App Store link (apps.apple.com/.../id123...) or an app ID.";

class AddApp : public Research {
protected:
    // Stores the app as if its first step had run three days ago in the US store; the keywords
    // step refuses an app without such a row.
    void added(const std::string& id) {
        temp.seed("INSERT INTO added_apps VALUES ('" + id + "','App',NULL,'us','{day:-3}');");
    }
};

// A bare id may have blanks around it but nothing else, and five digits are too few. Inside other
// text the digits must follow a lowercase "id".
TEST_F(AddApp, AppIdFromLinkOrBareId) {
    struct Case {
        std::string text;
        std::string expected;  // the app id, or the failure
    } cases[] = {
        {"1234567", "1234567"},
        {"  1234567 \n", "1234567"},
        {"12345", kPaste},
        {"https://apps.apple.com/us/app/some-name/id1234567890?mt=8", "1234567890"},
        {"https://apps.apple.com/us/app/x/ID1234567", kPaste},
        {"notes id7654321 more", "7654321"},
        {"12345678 9", kPaste},
        // Only ASCII digits make an id.
        {"١٢٣٤٥٦٧", kPaste},
        {"https://apps.apple.com/us/app/x/id１２３４５６７", kPaste},
        {"https://apps.apple.com/us/app/x/id123٤٥٦٧", kPaste},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::string got;
        // A failing call leaves got empty, so the next line compares the id when there was no
        // failure and the message otherwise.
        std::string failure = TestKit::failureOf([&] { got = Engine::addApp(*db, "app", c.text, "us")["app_id"]; });
        EXPECT_EQ(failure == "(no failure)" ? got : failure, c.expected);
    }
    // The id is read before the step name.
    EXPECT_EQ(TestKit::failureOf([&] { Engine::addApp(*db, "apps", "x", "us"); }), kPaste);
    // With a readable id the step name is checked, and its case matters.
    EXPECT_EQ(TestKit::failureOf([&] { Engine::addApp(*db, "App", "1234567", "us"); }), "Unknown add-app step App.");
}

// Three runs over the same app: a record with a name, one without, and one with a new name.
TEST_F(AddApp, AppKeepsAStoredNameWhenTheRecordHasNone) {
    Value record = {{"trackId", 1234567}, {"trackName", "Old Name"}, {"artworkUrl100", "https://i/1.png"},
                    {"userRatingCount", 10}, {"averageUserRating", 4.5}, {"sellerName", "Maker"}};
    lookupAnswers["fr"] = FakeAppStore::json({{"results", {record}}});
    auto first = Engine::addApp(*db, "app", "1234567", "fr");
    EXPECT_EQ(first, Value({{"app_id", "1234567"}, {"cc", "fr"}, {"icon", "https://i/1.png"}, {"name", "Old Name"},
                            {"ok", true}, {"ratings", 10}, {"seller", "Maker"}, {"stars", 4.5}}));

    // A record without a name gives a null name in the reply, while both tables keep the one
    // stored by the first run.
    record.erase("trackName");
    lookupAnswers["fr"] = FakeAppStore::json({{"results", {record}}});
    auto nameless = Engine::addApp(*db, "app", "1234567", "fr");
    EXPECT_EQ(nameless["name"], nullptr);
    EXPECT_EQ(temp.rows("SELECT name, cc FROM added_apps"), (Strings{"Old Name|fr"}));
    EXPECT_EQ(temp.rows("SELECT name FROM rating_apps"), (Strings{"Old Name"}));

    // A name in the record does replace the stored one.
    record["trackName"] = "New Name";
    lookupAnswers["fr"] = FakeAppStore::json({{"results", {record}}});
    Engine::addApp(*db, "app", "1234567", "fr");
    // UNION ALL keeps equal rows, so both tables must show the new name; a plain UNION would fold
    // them into one.
    EXPECT_EQ(temp.rows("SELECT name FROM added_apps UNION ALL SELECT name FROM rating_apps"),
              (Strings{"New Name", "New Name"}));
}

// An HTTP error ends the step at once. Only an empty answer moves on to the next country, so here
// the link's own country, gb, is never asked.
TEST_F(AddApp, AppFailsOnTheFirstLookupError) {
    lookupAnswers["de"] = Answer{500, "no", "text/plain"};
    EXPECT_EQ(TestKit::failureOf([&] { Engine::addApp(*db, "app", "https://apps.apple.com/gb/app/x/id1234567", "de"); }),
              "HTTPError: HTTP Error 500: Internal Server Error");
    EXPECT_EQ(sent(FakeAppStore::kLookup, "country"), (Strings{"de"}));
    EXPECT_TRUE(temp.rows("SELECT * FROM added_apps").empty());
}

// Checks both limits on what is tracked: 40 popular phrases and then 20 grams.
TEST_F(AddApp, KeywordsTrackPopularPhrasesThenGrams) {
    added("1234567");
    // Ten words in one segment: 27 grams; the reversed pairs are phrases but never grams.
    Strings words;
    // The words are "qaa" to "qaj". They give 10 single words, 9 neighbouring pairs and 8 triples,
    // which makes the first triple the 20th gram.
    for (char c = 'a'; c <= 'j'; ++c) words.push_back(std::string("qa") + c);
    listings["1234567"] = {Text::join(words, " "), ""};
    // Every reversed pair gets 6, but "qaj qah" 50 and "qaj qai" 5.9; the forward pair "qaa qac" a null.
    std::string sql = "INSERT INTO console_pop VALUES ('{day:-1}','us','qaa qac',NULL,'console')";
    // With b below a, each pair has its later word first: 45 pairs, of which 43 get 6, one gets 50
    // and one 5.9. That leaves 44 popular phrases for 40 places.
    for (std::size_t a = 1; a < words.size(); ++a)
        for (std::size_t b = 0; b < a; ++b) {
            std::string term = words[a] + " " + words[b];
            std::string pop = term == "qaj qah" ? "50" : term == "qaj qai" ? "5.9" : "6";
            sql += ",('{day:-1}','us','" + term + "'," + pop + ",'console')";
        }
    temp.seed(sql + ";");

    auto reply = Engine::addApp(*db, "keywords", "1234567", "us");
    // The 60 keywords are 40 phrases with popularity plus 20 grams.
    EXPECT_EQ(reply, Value({{"app_id", "1234567"}, {"keywords", 60}, {"ok", true}, {"with_popularity", 40}}));
    EXPECT_EQ(temp.rows("SELECT DISTINCT source FROM tracked"), (Strings{"add-app"}));
    // The most popular phrase first, then the 6s in phrase order; 5.9 and null are not popular.
    auto has = [&](const std::string& term) {
        return !temp.rows("SELECT 1 FROM tracked WHERE term='" + term + "'").empty();
    };
    EXPECT_TRUE(has("qaj qah"));
    EXPECT_TRUE(has("qab qaa"));
    // The pairs starting with "qab" to "qai" number 1 + 2 + ... + 8 = 36, so "qaj qaa", "qaj qab"
    // and "qaj qac" are the 37th to 39th. With "qaj qah" in front, that fills the 40 places.
    EXPECT_TRUE(has("qaj qac"));   // the 39th of the 6s
    EXPECT_FALSE(has("qaj qad"));  // the 40th
    EXPECT_FALSE(has("qaj qai"));
    EXPECT_FALSE(has("qaa qac"));
    EXPECT_TRUE(has("qaa qab qac"));   // the 20th gram
    EXPECT_FALSE(has("qab qac qad"));  // the 21st

    // Without a listing nothing is offered and the count is what is tracked already.
    listings.clear();
    // The count covers all tracked terms of the app, not just those added by this run, while
    // with_popularity counts this run's phrases.
    auto again = Engine::addApp(*db, "keywords", "1234567", "us");
    EXPECT_EQ(again["keywords"], 60);
    EXPECT_EQ(again["with_popularity"], 0);

    EXPECT_EQ(TestKit::failureOf([&] { Engine::addApp(*db, "keywords", "7654321", "us"); }),
              "Add this app first. Ostralyn tracks keywords only for apps you've added.");
}

// Follows the choice of rivals from the terms searched, through the places on each page, to the
// order of the stored rows.
TEST_F(AddApp, RivalsFromTheFiveMostPopularTerms) {
    added("1234567");
    // Only t7 and t6 have a popularity, so they come first and the rest follow in term order. The
    // five searched are t7, t6, t1, t2 and t3.
    temp.seed("INSERT INTO tracked VALUES ('1234567','us','t1','d','add-app'),('1234567','us','t2','d','add-app'),"
              "  ('1234567','us','t3','d','add-app'),('1234567','us','t4','d','add-app'),('1234567','us','t5','d','add-app'),"
              "  ('1234567','us','t6','d','add-app'),('1234567','us','t7','d','add-app');"
              "INSERT INTO console_pop VALUES ('{day:-1}','us','t7',90,'console'),('{day:-1}','us','t6',80,'console');"
              "INSERT INTO rating_apps VALUES ('555',NULL,'{day:-9}'),('1234567','App','{day:-3}');"
              "INSERT INTO rivals VALUES ('1234567','900');");
    // 20 stands in all five, late; 21 in four, first; 99 is 11th and never read; the app itself never counts.
    Strings filler = {"31", "32", "33", "34", "35", "36", "37", "38"};
    // Fills a page to exactly ten ids and adds "99" as the eleventh. A head of three pushes "38"
    // off the page; a head of two keeps all eight fillers.
    auto page = [&](Strings head) {
        head.insert(head.end(), filler.begin(), filler.end());
        head.resize(10);
        head.push_back("99");
        return head;
    };
    results["t7"] = page({"21", "1234567", "20"});
    results["t6"] = page({"21", "20"});
    results["t1"] = page({"21", "20"});
    results["t2"] = page({"21", "20"});
    results["t3"] = {"20", "1234567"};
    // "98" would show up among the rivals if a sixth term were searched.
    results["t4"] = {"98"};

    auto reply = Engine::addApp(*db, "rivals", "1234567", "us");
    EXPECT_EQ(reply, Value({{"app_id", "1234567"}, {"ok", true}, {"rivals", 10}}));
    EXPECT_EQ(sent(FakeAppStore::kSearch, "term"), (Strings{"t7", "t6", "t1", "t2", "t3"}));
    auto sleeps = clock.sleeps();
    // One pause of 300 ms for each of the five searches.
    EXPECT_EQ(std::count(sleeps.begin(), sleeps.end(), std::chrono::milliseconds(300)), 5);
    // Row order shows the ranking: "20" stands on five pages and leads, although "21" is placed
    // higher on the four pages it shares. Ids on equally many pages follow their places, and "38",
    // on only three, comes last. The rival stored beforehand, "900", stays.
    auto rivals = temp.rows("SELECT rival_id FROM rivals WHERE app_id='1234567' ORDER BY rowid");
    EXPECT_EQ(rivals, (Strings{"900", "20", "21", "31", "32", "33", "34", "35", "36", "37", "38"}));
    // Every nameless app got its name from a snapshot in the US store.
    EXPECT_TRUE(temp.rows("SELECT app_id FROM rating_apps WHERE name IS NULL").empty());
    EXPECT_EQ(temp.rows("SELECT name FROM rating_apps WHERE app_id='555'"), (Strings{"App 555"}));
    // One lookup covers all the nameless apps, including "555", which is no rival but had a row
    // without a name.
    EXPECT_EQ(sent(FakeAppStore::kLookup, "country"), (Strings{"us"}));

    // No tracked keywords in a country: nothing searched, nothing stored.
    auto none = Engine::addApp(*db, "rivals", "1234567", "fr");
    // The terms are tracked in the US only, so France has nothing to search and the total stays at
    // the five earlier requests.
    EXPECT_EQ(none["rivals"], 0);
    EXPECT_EQ(store.requests(FakeAppStore::kSearch).size(), 5u);
}

TEST_F(AddApp, CancellingThePauseStoresNoRivals) {
    added("1234567");
    temp.seed("INSERT INTO tracked VALUES ('1234567','us','t1','d','add-app');");
    std::stop_source source;
    // The stop is requested from inside the pause. Since the pause comes before the search, even
    // the first request is never sent.
    clock.onSleep = [&] { source.request_stop(); };
    EXPECT_THROW(Engine::addApp(*db, "rivals", "1234567", "us", source.get_token()), Engine::Cancelled);
    EXPECT_TRUE(store.requests(FakeAppStore::kSearch).empty());
    EXPECT_TRUE(temp.rows("SELECT * FROM rivals").empty());
}

TEST_F(AddApp, CountriesSnapshotTheAppAndItsRivalsEverywhere) {
    // "30" is the rival of another app and must not appear in the lookups below.
    temp.seed("INSERT INTO rivals VALUES ('1234567','20'),('1234567','21'),('777','30');");
    auto reply = Engine::addApp(*db, "countries", "1234567", "us");
    auto countries = Engine::ratingCountries(*db);
    EXPECT_EQ(reply, Value({{"app_id", "1234567"}, {"countries", static_cast<std::int64_t>(countries.size())}, {"ok", true}}));
    auto lookups = store.requests(FakeAppStore::kLookup);
    // One request per country carries all ids together, the app first and then its rivals.
    ASSERT_EQ(lookups.size(), countries.size());
    for (const auto& r : lookups) ASSERT_EQ(r.value("id"), "1234567,20,21");
    EXPECT_EQ(temp.rows("SELECT COUNT(*) FROM ratings WHERE app_id='21'"), (Strings{std::to_string(countries.size())}));
}

// The app is 2nd for t1, 11th for t2 and on no page set up for t3. All three count as checked, but
// only t1 is in the top ten.
TEST_F(AddApp, RanksChecksEveryDueKeyword) {
    added("1234567");
    temp.seed("INSERT INTO tracked VALUES ('1234567','us','t1','d','add-app'),('1234567','us','t2','d','add-app'),"
              "  ('1234567','us','t3','d','add-app');");
    results["t1"] = {"5", "1234567"};
    results["t2"] = {"5", "6", "7", "8", "9", "10", "11", "12", "13", "14", "1234567"};
    auto reply = Engine::addApp(*db, "ranks", "1234567", "us");
    EXPECT_EQ(reply, Value({{"app_id", "1234567"}, {"checked", 3}, {"ok", true}, {"top10", 1}}));
}

// Covers the order in which countries are tried when the store answers without a result.
TEST(AddAppCommand, EndToEndTriesTheCountryThenTheLinkThenUs) {
    FakeAppStore store;
    TestKit::TempDatabase temp;
    // The chosen country has no result, while the link's country has the app.
    store.scriptLookup("de", {FakeAppStore::lookup({})});
    store.scriptLookup("gb", {FakeAppStore::json({{"results", {{{"trackId", 1234567}, {"trackName", "Tea Timer"}}}}})});
    store.scriptLookup("us", {FakeAppStore::lookup({})});
    std::map<std::string, std::string> env = {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}};

    // The country is given in capitals, but requests and rows use lowercase. The reply and the
    // stored row carry gb, where the app was found, not the de that was asked for.
    auto found = TestKit::ostralyn({"--engine", "add-app", "app", "https://apps.apple.com/gb/app/x/id1234567", "--cc", "DE"}, env);
    EXPECT_EQ(found.status, 0);
    EXPECT_EQ(found.out, R"({"app_id":"1234567","cc":"gb","icon":null,"name":"Tea Timer","ok":true,"ratings":null,)"
                         R"("seller":null,"stars":null})"
                         "\n");
    EXPECT_EQ(temp.rows("SELECT app_id, name, cc FROM added_apps"), (std::vector<std::string>{"1234567|Tea Timer|gb"}));

    // The message names the country the user chose, although two more were tried after it.
    auto missing = TestKit::ostralyn({"--engine", "add-app", "app", "https://apps.apple.com/gb/app/x/id7654321", "--cc", "de"}, env);
    EXPECT_EQ(missing.out, R"({"error":"This app isn't in the DE App Store. Paste its App Store link, or pick its country.","ok":false})"
                           "\n");

    std::vector<std::string> countries;
    for (const auto& r : store.requests(FakeAppStore::kLookup)) countries.push_back(r.value("country") + ":" + r.value("id"));
    // The first run stops at gb and never asks us; the second goes through all three.
    EXPECT_EQ(countries, (std::vector<std::string>{"de:1234567", "gb:1234567", "de:7654321", "gb:7654321", "us:7654321"}));
}

// A missing link or a --cc without a value must come back as a failure, not be read as empty text.
TEST(AddAppCommand, DispatcherArguments) {
    expectFailures({
        {{"add-app", "app"}, "IndexError: list index out of range"},
        {{"add-app", "app", "1234567", "--cc"}, "IndexError: list index out of range"},
    });
}

}  // namespace
