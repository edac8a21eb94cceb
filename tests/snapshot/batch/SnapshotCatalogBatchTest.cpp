// The whole catalogue through the real executable, as CI draws it: one batch
// of every catalogued item in light and dark over a fixture database with two
// apps and a fixture home, with the App Store Connect key in the keyring of
// the test session, the fake App Store Connect, the fake App Store and a fake
// ads console that must never be asked. The pictures stay in the build folder
// (snapshot-catalog/) for a look. CTest runs each batch in shards side by
// side (OSTRALYN_SHARD=INDEX/COUNT): a shard draws its share of the jobs.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <nlohmann/json.hpp>

#include "../../boards/listing/JournalListing.h"
#include "fakes/FakeAdsConsole.h"
#include "fakes/FakeAppStore.h"
#include "fakes/TestKeys.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using F = Fakes::FakeAppStoreConnect;

// Rendering the catalogue twice takes minutes; CTest's time-out for this
// program is above this bound.
constexpr std::chrono::seconds kBatchBound{540};

// This run's shard: its index and the number of shards; the whole batch
// without the variable.
std::pair<int, int> shard() {
    const char* value = std::getenv("OSTRALYN_SHARD");
    int index = 0, count = 1;
    if (value && std::sscanf(value, "%d/%d", &index, &count) == 2 && count > 0 && index >= 0 && index < count)
        return {index, count};
    return {0, 1};
}

bool inShard(std::size_t position) {
    const auto [index, count] = shard();
    return static_cast<int>(position % static_cast<std::size_t>(count)) == index;
}

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream stream(line);
    for (std::string column; std::getline(stream, column, '\t');) out.push_back(column);
    return out;
}

// A file name for a section and slug: letters and digits kept, the rest "-".
std::string fileName(const std::string& section, const std::string& slug, const std::string& appearance) {
    std::string name;
    for (char c : section + "-" + (slug == "*" ? std::string("app") : slug == "-" ? std::string("none") : slug))
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    return name + "-" + appearance + ".png";
}

class SnapshotCatalogBatch : public ::testing::Test {
protected:
    void SetUp() override {
        environment = ads.home(home.path());
        // The keyring of the test session holds the key; the program must reach it.
        environment.erase("DBUS_SESSION_BUS_ADDRESS");
        environment["VT_DB"] = database.path().string();
        environment["VT_ASC_ENDPOINT"] = asc.endpoint();
        environment["VT_STORE_ENDPOINT"] = store.endpoint();
        // The onboarding's app step searches the store when drawn.
        store.script(Fakes::FakeAppStore::kPublicSearch,
                     {Fakes::FakeAppStore::json(
                         {{"resultCount", 2},
                          {"results",
                           {{{"trackId", 1500000001}, {"trackName", "Stillwater"}, {"primaryGenreName", "Health & Fitness"}},
                            {{"trackId", 1500000002}, {"trackName", "Still Log"}}}}})});

        asc.script("GET", "/v1/apps",
                   {F::json(F::document({F::resource("apps", JournalListing::kApp, {{"name", "Sky Notes"}, {"bundleId", "s"}})}))});
        JournalListing::scriptListing(asc);
        scriptReviews();
        database.seed(JournalListing::seedSql() + secondApp() + soldCountries());
        auto connected = run({"--engine", "asc-connect", JournalListing::kIssuer, JournalListing::kKeyId, "-"},
                             std::string(TestKeys::kFirst));
        ASSERT_EQ(connected.out, "{\"apps\":1,\"connected\":true,\"ok\":true}\n") << connected.err;
    }
    void TearDown() override { run({"--engine", "asc-disconnect"}); }

    // A second app with a few keywords in two countries, ranks and rivals.
    static std::string secondApp() {
        std::string sql = "INSERT INTO added_apps VALUES ('6700000002','Gearline: Bike maintenance',NULL,'us','2026-02-01');";
        const char* terms[] = {"bike repair", "cycling log", "chain wear"};
        int rank = 3;
        for (const char* term : terms) {
            for (const char* cc : {"us", "de"})
                sql += std::string("INSERT INTO tracked VALUES ('6700000002','") + cc + "','" + term + "','{day:-20}','manual');";
            sql += std::string("INSERT INTO ranks VALUES ('{day:0}','6700000002','us','") + term + "'," + std::to_string(rank) + ",80);";
            sql += std::string("INSERT INTO ranks VALUES ('{day:-7}','6700000002','us','") + term + "'," + std::to_string(rank + 4) + ",80);";
            rank += 7;
        }
        sql += "INSERT INTO ratings VALUES ('{day:0}','6700000002','us',4.6,1280);";
        sql += "INSERT INTO ratings VALUES ('{day:0}','6700000001','us',4.4,310);";
        sql += "INSERT INTO rivals VALUES ('6700000001','6700000002');";
        return sql;
    }

    // The first app's ratings in countries it tracks no keywords in: the
    // candidates of the "New country" picture.
    static std::string soldCountries() {
        const std::pair<const char*, const char*> rows[] = {{"gb", "4.5,142"}, {"ca", "4.3,96"}, {"au", "4.6,71"},
                                                            {"de", "4.1,58"},  {"in", "3.9,27"}, {"nz", "4.8,9"}};
        std::string sql;
        for (const auto& [cc, figures] : rows)
            sql += std::string("INSERT INTO ratings VALUES ('{day:-1}','6700000001','") + cc + "'," + figures + ");";
        return sql;
    }

    // The first app's customer reviews for the "Reviews" picture: one to five
    // stars from five countries over the last days, one of them answered.
    void scriptReviews() {
        auto review = [](const char* id, int stars, const char* title, const char* body, const char* territory,
                         int day) {
            const std::string created = TestKit::withDays("{day:" + std::to_string(day) + "}") + "T09:30:00-07:00";
            return F::resource("customerReviews", id,
                               {{"rating", stars}, {"title", title}, {"body", body}, {"territory", territory},
                                {"createdDate", created}});
        };
        auto answered = review("r3", 4, "Calm and quick",
                               "Opening the app and writing a few lines takes seconds. I would love reminders for "
                               "the prompts.",
                               "CAN", -4);
        answered["relationships"] = {{"response", {{"data", {{"type", "customerReviewResponses"}, {"id", "p3"}}}}}};
        auto document = F::document({
            review("r1", 2, "Lost an entry after the update",
                   "I wrote a long entry, switched to another app and it was gone when I came back. Please fix "
                   "this bug, it happened twice.",
                   "USA", -1),
            review("r2", 5, "My evening habit",
                   "Three lines every night, and the mood chart shows me which weeks were hard. Simple and kind.",
                   "GBR", -2),
            answered,
            review("r4", 3, "Good, but the subscription is pricey",
                   "The journal itself is lovely. Twelve dollars a month is too much for what I use.", "AUS", -6),
            review("r5", 1, "Sync doesn't work",
                   "My entries never reach my iPad. I tried signing out and in again.", "DEU", -9),
        });
        document["included"] = {F::resource("customerReviewResponses", "p3",
                                            {{"responseBody", "Thank you! Reminders for the prompts come with the "
                                                              "next update."},
                                             {"state", "PUBLISHED"}})};
        asc.script("GET", std::string("/v1/apps/") + JournalListing::kApp + "/customerReviews", {F::json(document)});
    }

    TestKit::Run run(const std::vector<std::string>& arguments, const std::optional<std::string>& input = std::nullopt,
                     std::chrono::milliseconds bound = TestKit::kChildBound) {
        std::vector<std::string> argv{TestKit::ostralynBin()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        return TestKit::runProgram(argv, environment, input, bound);
    }

    Fakes::FakeAdsConsole ads;
    Fakes::FakeAppStore store;
    F asc{TestKeys::kFirstPublic, JournalListing::kIssuer, JournalListing::kKeyId};
    TestKit::TempDir home;
    TestKit::TempDatabase database;
    std::map<std::string, std::string> environment;
};

TEST_F(SnapshotCatalogBatch, EveryCatalogueItemRendersInBothAppearances) {
    auto listing = run({"--snapshot-sections"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const fs::path folder = fs::current_path() / "snapshot-catalog";
    fs::create_directories(folder);

    // One job per item and appearance; each job's label by its output path.
    std::string batch;
    std::map<std::string, std::string> labels;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool drawsAppStep = false;
    const std::vector<std::string> items = lines(listing.out);
    for (std::size_t position = 0; position < items.size(); ++position) {
        const std::string& line = items[position];
        std::vector<std::string> item = columns(line);
        ASSERT_EQ(item.size(), 3u) << line;
        if (!inShard(position)) continue;
        drawsAppStep = drawsAppStep || (item[1] == "Onboarding" && item[2] == "app");
        std::map<std::string, std::string> outs;
        for (const char* appearance : {"light", "dark"}) {
            const std::string out = (folder / fileName(item[1], item[2], appearance)).string();
            ASSERT_EQ(labels.count(out), 0u) << "two items draw into " << out;
            batch += item[1] + "\t" + item[2] + "\t" + out + "\t1400\t\t" + appearance + "\n";
            labels[out] = item[1] + " " + item[2] + " " + appearance;
            outs[appearance] = out;
        }
        pairs.emplace_back(outs["light"], outs["dark"]);
    }
    ASSERT_GE(labels.size(), 2u);
    const fs::path batchFile = folder / ("batch-" + std::to_string(shard().first) + ".tsv");
    TestKit::writeFile(batchFile, batch);

    auto rendered = run({"--snapshot-batch", batchFile.string()}, std::nullopt, kBatchBound);

    // Every job reports, by name: "ok OUT Ns" or "fail LABEL: message".
    std::set<std::string> ok;
    for (const std::string& line : lines(rendered.out)) {
        if (line.rfind("ok ", 0) == 0) {
            std::string out = line.substr(3, line.rfind(' ') - 3);
            EXPECT_EQ(labels.count(out), 1u) << "a result for no job: " << line;
            ok.insert(out);
        } else {
            ADD_FAILURE() << "job failed: " << line;
        }
    }
    for (const auto& [out, label] : labels)
        if (!ok.count(out) && rendered.out.find(" " + out + ": ") == std::string::npos)
            ADD_FAILURE() << "no result line for " << label;
    EXPECT_EQ(rendered.status, 0) << TestKit::tail(rendered.err);

    // Each picture is a PNG, and light and dark differ.
    for (const auto& [light, dark] : pairs) {
        if (!ok.count(light) || !ok.count(dark)) continue;
        SCOPED_TRACE(labels[light]);
        QImage lightImage(QString::fromStdString(light)), darkImage(QString::fromStdString(dark));
        ASSERT_FALSE(lightImage.isNull());
        ASSERT_FALSE(darkImage.isNull());
        EXPECT_EQ(lightImage.size(), darkImage.size());
        EXPECT_NE(lightImage, darkImage);
    }

    // No picture starts an ads session probe; the app step's search reached the fake store.
    EXPECT_EQ(ads.requests().size(), 0u);
    if (!drawsAppStep) return;
    const auto searches = store.requests(Fakes::FakeAppStore::kPublicSearch);
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches.front().value("term"), "stillwater");
}

// The "New country" picture shows the sheet as a user sees it only when the
// fixture gives it candidate countries with their ratings.
TEST_F(SnapshotCatalogBatch, FixtureFillsTheNewCountrySheet) {
    auto candidates = run({"--engine", "new-country", JournalListing::kApp});
    ASSERT_EQ(candidates.status, 0) << candidates.err;
    const auto reply = nlohmann::json::parse(candidates.out);
    ASSERT_TRUE(reply["sold"].is_array()) << candidates.out;
    EXPECT_GE(reply["sold"].size(), 4u) << candidates.out;
    for (const auto& row : reply["sold"]) EXPECT_TRUE(row["ratings"].is_number_integer()) << row;
}

// The "Reviews" picture shows the list and a chosen review only when the fake
// App Store Connect answers reviews: several ratings and countries, one reply.
TEST_F(SnapshotCatalogBatch, FixtureFillsTheReviewsBoard) {
    auto reviews = run({"--engine", "reviews"});
    ASSERT_EQ(reviews.status, 0) << reviews.err;
    const auto reply = nlohmann::json::parse(reviews.out);
    EXPECT_EQ(reply["errors"], nlohmann::json::array()) << reviews.out;
    ASSERT_TRUE(reply["reviews"].is_array()) << reviews.out;
    std::set<int> stars;
    std::set<std::string> countries;
    int replied = 0;
    for (const auto& review : reply["reviews"]) {
        stars.insert(review["stars"].get<int>());
        countries.insert(review["cc"].get<std::string>());
        replied += review["reply"].is_string();
        EXPECT_FALSE(review["title"].get<std::string>().empty()) << review;
    }
    EXPECT_GE(stars.size(), 3u) << reviews.out;
    EXPECT_GE(countries.size(), 3u) << reviews.out;
    EXPECT_EQ(replied, 1) << reviews.out;
}

// The builders that the catalogue leaves out and the named states, in one
// batch: each renders, and states that look different give different pictures.
TEST_F(SnapshotCatalogBatch, NamedStatesAndBoardsBeyondTheCatalogueRender) {
    const fs::path folder = fs::current_path() / "snapshot-states";
    fs::create_directories(folder);
    // The feeds from outside the program, from the fixture producer's folder.
    const fs::path fixtures = home / "feeds";
    fs::create_directories(fixtures);
    TestKit::writeFile(fixtures / "team.py decisions.json",
                       R"({"ok":true,"today":"2026-11-17","items":[)"
                       R"({"id":"a","src":"s","from":"growth","app":"sky notes","kind":"money",)"
                       R"("title":"Raise the US budget on \"mood tracker\"","date":"2026-11-14","age":3,"cc":"us"},)"
                       R"({"id":"b","src":"s","from":"rule","app":"portfolio","kind":"dead",)"
                       R"("title":"Renew the developer membership","date":"2026-11-03","age":14}]})");
    TestKit::writeFile(fixtures / "feed.py adsboard.json",
                       R"({"ok":true,"window":["2026-06-12","2026-06-18"],"spend":410.5,"installs":290,"paying":9,)"
                       R"("campaigns":2,"rev":380.2,"countries":[{"cc":"us","spend":300.5,"installs":210,"rev":290.2},)"
                       R"({"cc":"de","spend":110,"installs":80,"rev":90}],"keywords":{"us":[{"term":"mood tracker",)"
                       R"("spend":120,"installs":70,"rev":110.5,"rank":4,"rank_day":"2026-06-18"}]}})");
    TestKit::writeFile(fixtures / "today.py today.json",
                       R"({"ok":true,"day":"2026-11-17","apps":[{"app_id":"6700000001","slug":"sky","name":"Sky Notes",)"
                       R"("cc":"us","top10":3,"tracked":12,"spend":10.0,"rev":12.0}]})");
    environment["VT_FEED_FIXTURES"] = fixtures.string();
    struct Job {
        std::string name;  // the picture's file name without appearance
        std::string section, slug;
        int width;
        int group;  // jobs compared with each other share a group, and so a shard
    };
    const Job jobs[] = {
        {"shell-1400", "Shell", "*", 1400, 0},
        {"shell-900", "Shell", "*", 900, 0},
        {"shell-second-de", "Shell", "6700000002:de", 1400, 0},
        {"shell-measured", "Shell", "6700000001:us:measured", 1400, 3},
        {"keywords-live", "Keywords live", "6700000001", 1400, 1},
        {"keywords-live-inspector", "Keywords live", "6700000001:us:inspector", 1400, 3},
        {"keywords-live-second-de", "Keywords live", "6700000002:de", 1400, 1},
        {"keywords-state-sample", "Keywords state", "-", 1400, 2},
        {"keywords-state-tokens", "Keywords state", "signedout+checking+flash", 1400, 2},
        {"keywords-state-empty", "Keywords state", "empty", 1400, 2},
        {"today-state-sample", "Today state", "sample", 1400, 4},
        {"today-state-empty", "Today state", "empty", 1400, 4},
        {"today-state-loading", "Today state", "loading", 1400, 4},
        {"today-state-error", "Today state", "error", 1400, 4},
        {"watch-state", "Watch state", "6700000001:us", 1400, 5},
        {"listing", "Listing", "*", 1400, 5},
        {"reviews", "Reviews", "*", 1400, 3},
        {"decisions", "Decisions", "*", 1400, 5},
        {"apple-ads", "Apple Ads", "*", 1400, 1},
        {"today", "Today", "*", 1400, 2},
        {"ratings-second", "Ratings", "6700000002", 1400, 5},
        // The settings window's tabs, kept out of the catalogue.
        {"settings-ads-signed-in", "Settings", "ads:signed-in", 520, 4},
        {"settings-ads-signed-out", "Settings", "ads:signed-out", 520, 4},
        {"settings-updates", "Settings", "updates", 520, 4},
        {"settings-general", "Settings", "general", 520, 4},
        // The window's alerts.
        {"dialog-remove", "Dialog", "remove", 420, 4},
        {"dialog-error", "Dialog", "error", 420, 4},
        {"dialog-about", "Dialog", "about", 420, 4},
        {"dialog-move", "Dialog", "move", 420, 4},
        {"dialog-sign-out", "Dialog", "sign-out", 420, 4},
        {"dialog-updates", "Dialog", "updates", 420, 4},
    };
    std::string batch;
    std::map<std::string, std::string> labels;
    std::set<std::string> drawn;
    for (const Job& job : jobs) {
        if (!inShard(static_cast<std::size_t>(job.group))) continue;
        drawn.insert(job.name);
        for (const char* appearance : {"light", "dark"}) {
            const std::string out = (folder / (job.name + "-" + appearance + ".png")).string();
            batch += job.section + "\t" + job.slug + "\t" + out + "\t" + std::to_string(job.width) + "\t\t" +
                     appearance + "\n";
            labels[out] = job.name + " " + appearance;
        }
    }
    ASSERT_FALSE(labels.empty());
    const fs::path batchFile = folder / ("batch-" + std::to_string(shard().first) + ".tsv");
    TestKit::writeFile(batchFile, batch);
    auto rendered = run({"--snapshot-batch", batchFile.string()}, std::nullopt, kBatchBound);
    for (const std::string& line : lines(rendered.out))
        if (line.rfind("ok ", 0) != 0) ADD_FAILURE() << "job failed: " << line;
    ASSERT_EQ(rendered.status, 0) << TestKit::tail(rendered.err);

    auto image = [&](const std::string& name) {
        return QImage(QString::fromStdString((folder / (name + "-dark.png")).string()));
    };
    for (const auto& [out, label] : labels) EXPECT_FALSE(QImage(QString::fromStdString(out)).isNull()) << label;
    if (drawn.count("shell-1400")) {
        EXPECT_EQ(image("shell-1400").size(), QSize(1400, 820));
        EXPECT_EQ(image("shell-900").size(), QSize(900, 820));
    }
    // Pairs that the slug tells apart.
    const std::pair<const char*, const char*> differ[] = {
        {"shell-1400", "shell-second-de"},
        {"keywords-live", "keywords-live-second-de"},
        {"keywords-state-sample", "keywords-state-tokens"},
        {"keywords-state-sample", "keywords-state-empty"},
        {"today-state-sample", "today-state-empty"},
        {"today-state-sample", "today-state-loading"},
        {"today-state-sample", "today-state-error"},
        {"today-state-empty", "today-state-loading"},
        {"today-state-empty", "today-state-error"},
        {"today-state-loading", "today-state-error"},
        {"settings-ads-signed-in", "settings-ads-signed-out"},
        {"settings-ads-signed-in", "settings-updates"},
        {"settings-updates", "settings-general"},
        {"dialog-remove", "dialog-sign-out"},
        {"dialog-about", "dialog-updates"},
    };
    for (const auto& [first, second] : differ) {
        if (!drawn.count(first)) continue;
        ASSERT_TRUE(drawn.count(second)) << first << " and " << second << " belong in one group";
        EXPECT_NE(image(first), image(second)) << first << " and " << second;
    }
    EXPECT_EQ(ads.requests().size(), 0u);
    if (!drawn.count("listing")) return;
    // The listing came from App Store Connect with the stored key.
    EXPECT_FALSE(asc.requests("GET", std::string("/v1/apps/") + JournalListing::kApp + "/appStoreVersions").empty());
}

}  // namespace
