/*
 * Runs the avatar loader from request to finished pictures against a counting engine, a fake store
 * and a fake image host. A load asks the engine for an app's rivals, looks up the artwork
 * addresses of those not marked as ours in one store request, then downloads the pictures and
 * returns one avatar per rival in the engine's order. The fakes have to be given their answers
 * before a load starts, and the store's address reaches the loader through an environment variable
 * set for each test. After a load, the tests compare the avatars and count the requests each fake
 * received, which shows what came from the cache.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>

#include "fakes/FakeAppStore.h"
#include "fakes/FakeImageHost.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "ui/KitTestApp.h"
#include "ui/kit/RivalAvatar.h"

namespace {

using Fakes::FakeAppStore;
using Fakes::FakeImageHost;
using nlohmann::json;

// An engine that answers every request with the same reply and counts them.
struct CountingEngine {
    // Tests set the reply before a load starts, since they write it without taking the mutex.
    std::string reply = R"({"ok":true,"rows":[]})";
    // The count is atomic and the last command is stored under the mutex, so the call may come
    // from several threads. Tests read both after the load has finished.
    std::atomic<int> count{0};
    std::mutex mutex;
    Engine::Command last;

    // The returned function points back at this engine, so the engine must outlive any runner that
    // holds it.
    FeedRunner::EngineCall call() {
        return [this](const Engine::Command& args) {
            ++count;
            std::lock_guard guard(mutex);
            last = args;
            return reply;
        };
    }
};

// A square PNG in one colour, or of noise (which does not compress) when `noisy`.
std::string png(int side, QColor color, bool noisy = false) {
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(color);
    // A fixed seed gives the same noise, and so the same file size, on each run. The unsigned
    // product wraps around, and the shift keeps the upper 24 bits as the colour. At 100 by 100
    // that is 10,000 random pixels of 3 bytes, which is why the file stays near 30 kB.
    unsigned seed = 1;
    if (noisy)
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) image.setPixel(x, y, 0xFF000000u | ((seed = seed * 1103515245u + 12345u) >> 8));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// A rivals reply; each row is {app_id, name or null, ours}.
std::string rivalsReply(const std::vector<std::tuple<std::string, std::optional<std::string>, bool>>& rows) {
    // Started as an array, so that an empty list is written as [] and not as null.
    json list = json::array();
    for (const auto& [id, name, ours] : rows)
        list.push_back({{"app_id", id}, {"name", name ? json(*name) : json(nullptr)}, {"ours", ours}});
    // The country in the reply is "us" whatever was asked for; the German load in the cache test
    // gets it too.
    return json{{"ok", true}, {"cc", "us"}, {"rows", list}}.dump();
}

// The id is taken as JSON so that a test can send a whole number, 3.0 or a text. Without artwork
// the key is left out altogether, not set to null.
json lookupRecord(const json& trackId, const std::optional<std::string>& artwork) {
    json record{{"trackId", trackId}, {"trackName", "whatever"}};
    if (artwork) record["artworkUrl100"] = *artwork;
    return record;
}

class RivalAvatarTest : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        // The store is a member, so it already has its address here. The variable must be set
        // before a load, and the final 1 replaces a value left from outside.
        setenv("VT_STORE_ENDPOINT", store.endpoint().c_str(), 1);
    }
    // Removed again so that no later test is sent to a store that has gone with this fixture.
    void TearDown() override { unsetenv("VT_STORE_ENDPOINT"); }

    // Scripts one answer, for "us"; another country has to be scripted by the test itself. With no
    // records and status 500 it stands for a failed lookup.
    void lookupAnswers(const std::vector<json>& records, int status = 200) {
        store.scriptLookup("us", {FakeAppStore::json(json{{"resultCount", records.size()}, {"results", records}}, status)});
    }

    // Runs the event loop until the load is done; the limit is only a safety net.
    std::vector<RivalAvatar> loadNow(RivalAvatarLoader& loader, const std::string& app, const std::string& cc = "us") {
        QFuture<std::vector<RivalAvatar>> future = loader.load(app, cc);
        QElapsedTimer timer;
        timer.start();
        while (!future.isFinished() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
        EXPECT_TRUE(future.isFinished()) << "the load never finished";
        // A future can finish without a result, for instance when cancelled, and must not be asked
        // for one then. The empty list returned here therefore looks the same as a load that found
        // no rivals.
        if (!future.isFinished() || future.resultCount() == 0) return {};
        return future.result();
    }

    FakeAppStore store;
    FakeImageHost images;
    CountingEngine engine;
    FeedErrors ring;
    // Declared last because it is built from the engine and the error ring above it. Members are
    // destroyed in reverse, so the runner goes before the engine its call points to.
    FeedRunner runner{engine.call(), std::make_shared<FixtureProducer>(), ring};
};

TEST_F(RivalAvatarTest, BuildsAvatarsInTheFeedsOrderWithWhateverIconsCameThrough) {
    // The good pictures differ in size, 100 and 60 pixels, so the width alone tells later whether
    // an avatar got the right one.
    images.serve("/b.png", {200, png(100, Qt::red)});
    images.serve("/c.png", {200, png(60, Qt::blue)});
    images.serve("/e.png", {404, "gone", "text/plain"});
    images.serve("/f.png", {200, "<html>not a picture</html>", "text/html"});
    images.serve("/big.png", {200, png(100, Qt::green, true)});  // about 30 kB
    images.serve("/g.png", {200, png(10, Qt::black)});
    // App 100 is the one asked about and is marked as ours, so it must show up neither among the
    // avatars nor in the lookup. The other nine set the order of the result.
    engine.reply = rivalsReply({{"100", std::string("Mine"), true},
                                {"2", std::string("Bravo"), false},
                                {"3", std::nullopt, false},
                                {"4", std::string("Delta"), false},
                                {"5", std::string("Echo"), false},
                                {"6", std::string("Foxtrot"), false},
                                {"7", std::string("Golf"), false},
                                {"8", std::string("Hotel"), false},
                                {"9", std::string("India"), false},
                                {"10", std::string("Juliet"), false}});
    // The lookup answers in another order, and the id forms vary.
    lookupAnswers({lookupRecord(10, images.url("/big.png")),
                   lookupRecord(9, "http://example.invalid/plain-http.png"),
                   lookupRecord(8, "file:///etc/hostname"),
                   lookupRecord("7", images.url("/g.png")),
                   lookupRecord(6, images.url("/f.png")),
                   lookupRecord(5, images.url("/e.png")),
                   lookupRecord(4, std::nullopt),
                   lookupRecord(3.0, images.url("/c.png")),
                   lookupRecord(2, "not an address"),
                   lookupRecord(2, images.url("/b.png"))});
    RivalAvatarLoader::Settings settings;
    // The cap lies between the plain pictures and the noisy one of about 30 kB, so it drops that
    // one alone.
    settings.maxBytes = 8000;  // the noisy picture is larger
    RivalAvatarLoader loader(runner, settings);

    std::vector<RivalAvatar> avatars = loadNow(loader, "100");

    struct Case {
        std::string id, name;
        int side;  // 0: no image
    };
    const std::vector<Case> expected = {
        {"2", "Bravo", 100},   // the later lookup record for an id wins
        {"3", "3", 60},        // no name: the id; 3.0 is a whole number
        {"4", "Delta", 0},     // no artwork
        {"5", "Echo", 0},      // failed download
        {"6", "Foxtrot", 0},   // not an image
        {"7", "Golf", 0},      // a text trackId matches nothing
        {"8", "Hotel", 0},     // file:// is refused
        {"9", "India", 0},     // plain http elsewhere than loopback is refused
        {"10", "Juliet", 0},   // over the size cap
    };
    // The loop below reads both lists by the same index, so a difference in length has to stop the
    // test here.
    ASSERT_EQ(avatars.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_EQ(avatars[i].id, expected[i].id);
        EXPECT_EQ(avatars[i].name, expected[i].name);
        // Whatever went wrong with a picture, the rival keeps its place and name and just lacks
        // the image.
        ASSERT_EQ(avatars[i].image.has_value(), expected[i].side > 0);
        if (avatars[i].image) {
            EXPECT_EQ(avatars[i].image->width(), expected[i].side);
        }
    }
    EXPECT_EQ(engine.count, 1);
    EXPECT_EQ(engine.last, (Engine::Command{"rivals", "100", "us"}));
    ASSERT_EQ(store.requests(FakeAppStore::kLookup).size(), 1u);
    // Nine rivals share one request, with the ids in the feed's order and without the app's own
    // 100.
    EXPECT_EQ(store.requests(FakeAppStore::kLookup)[0].value("id"), "2,3,4,5,6,7,8,9,10");
    EXPECT_EQ(store.requests(FakeAppStore::kLookup)[0].rejected, "");
    // The text trackId's picture is fetched under an empty id that no rival has.
    auto fetched = images.requests();
    // Downloads run side by side and may arrive in any order, so the paths are sorted before
    // comparing. "/big.png" is among them: its size becomes known by asking for it, so the cap
    // works on the answer and not on the request.
    std::sort(fetched.begin(), fetched.end());
    EXPECT_EQ(fetched, (std::vector<std::string>{"/b.png", "/big.png", "/c.png", "/e.png", "/f.png", "/g.png"}));
}

TEST_F(RivalAvatarTest, ALoadedPairIsAnsweredFromTheCacheWithoutAnyRequest) {
    images.serve("/b.png", {200, png(32, Qt::red)});
    engine.reply = rivalsReply({{"2", std::string("Bravo"), false}});
    lookupAnswers({lookupRecord(2, images.url("/b.png"))});
    RivalAvatarLoader loader(runner);

    std::vector<RivalAvatar> first = loadNow(loader, "1");
    ASSERT_EQ(first.size(), 1u);
    ASSERT_TRUE(first[0].image);
    // The same loader is asked again for the same app and country; all three request counts below
    // must stay at 1.
    std::vector<RivalAvatar> second = loadNow(loader, "1");
    EXPECT_EQ(second, first);  // the same image object, not a new download
    EXPECT_EQ(engine.count, 1);
    EXPECT_EQ(store.requests(FakeAppStore::kLookup).size(), 1u);
    EXPECT_EQ(images.requests().size(), 1u);

    // Another country is another pair.
    store.scriptLookup("de", {FakeAppStore::json(json{{"results", json::array()}})});
    // The app is the same, but the country makes it a new pair, so the engine is asked a second
    // time. The German lookup is empty, which leaves Bravo in the list without an image.
    std::vector<RivalAvatar> german = loadNow(loader, "1", "de");
    ASSERT_EQ(german.size(), 1u);
    EXPECT_FALSE(german[0].image);
    EXPECT_EQ(engine.count, 2);
}

TEST_F(RivalAvatarTest, AnEmptyOrFailedRivalsFeedIsNotRememberedAndIsAskedAgain) {
    struct Case {
        const char* what;
        std::string reply;
    };
    // Four ways to end up without rivals: nothing left once the own app is taken out, no rows, an
    // error from the engine, and a row that lacks its id.
    const Case cases[] = {
        {"only the own app", rivalsReply({{"1", std::string("Mine"), true}})},
        {"no rows at all", R"({"ok":true,"cc":"us"})"},
        {"the engine fails", R"({"ok":false,"error":"IndexError: list index out of range"})"},
        {"a reply that does not decode", R"({"ok":true,"rows":[{"name":"no id"}]})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own engine, runner and loader, so the count starts at zero and
        // nothing carries over from the case before.
        CountingEngine local;
        local.reply = c.reply;
        FeedErrors localRing;
        FeedRunner localRunner(local.call(), std::make_shared<FixtureProducer>(), localRing);
        RivalAvatarLoader loader(localRunner);
        EXPECT_TRUE(loadNow(loader, "1").empty());
        EXPECT_TRUE(loadNow(loader, "1").empty());
        // Two loads and two engine calls: an empty outcome is not kept, so a passing failure does
        // not stick to the pair.
        EXPECT_EQ(local.count, 2);
    }
    // Without rivals there is nothing to look up, so none of the eight loads may reach the store.
    EXPECT_TRUE(store.requests().empty());
}

TEST_F(RivalAvatarTest, AFailedLookupGivesImageLessAvatarsThatStayForThePair) {
    engine.reply = rivalsReply({{"2", std::string("Bravo"), false}, {"3", std::nullopt, false}});
    // The engine answers properly and the store fails, so the names are known and just the
    // pictures are missing.
    lookupAnswers({}, 500);
    RivalAvatarLoader loader(runner);

    std::vector<RivalAvatar> first = loadNow(loader, "1");
    // Both rivals are there without images, and the one without a name shows its id, "3".
    const std::vector<RivalAvatar> expected = {{"2", "Bravo", std::nullopt}, {"3", "3", std::nullopt}};
    EXPECT_EQ(first, expected);

    // The lookup works now, but the pair keeps its list for the process.
    images.serve("/b.png", {200, png(16, Qt::red)});
    lookupAnswers({lookupRecord(2, images.url("/b.png"))});
    // Unlike an empty list, a list with rivals is kept even if it has no pictures. The working
    // lookup scripted just above therefore stays unused, and the counts below show that neither
    // the store nor the image host was asked again.
    EXPECT_EQ(loadNow(loader, "1"), expected);
    EXPECT_EQ(store.requests(FakeAppStore::kLookup).size(), 1u);
    EXPECT_TRUE(images.requests().empty());
}

TEST_F(RivalAvatarTest, AHangingImageHostIsCutOffByTheTimeOut) {
    // This path gets no answer, so without the loader's time-out the load would hang until the
    // 20-second limit in `loadNow` gave up.
    images.serve("/hang.png", {.hang = true});
    images.serve("/ok.png", {200, png(20, Qt::red)});
    engine.reply = rivalsReply({{"2", std::string("Slow"), false}, {"3", std::string("Quick"), false}});
    lookupAnswers({lookupRecord(2, images.url("/hang.png")), lookupRecord(3, images.url("/ok.png"))});
    RivalAvatarLoader::Settings settings;
    settings.timeout = 0.3;
    RivalAvatarLoader loader(runner, settings);

    std::vector<RivalAvatar> avatars = loadNow(loader, "1");
    ASSERT_EQ(avatars.size(), 2u);
    // The slow host costs its own rival the picture and nothing more: the quick one still has its
    // image, and the order stays that of the feed.
    EXPECT_FALSE(avatars[0].image);
    EXPECT_TRUE(avatars[1].image);
}

TEST_F(RivalAvatarTest, DownloadsRunAtMostTheConcurrencyLimitAtOnce) {
    std::vector<std::tuple<std::string, std::optional<std::string>, bool>> rows;
    std::vector<json> records;
    // Eight pictures against a limit of 3 need at least three turns, so some downloads have to
    // wait for a free place.
    for (int i = 1; i <= 8; ++i) {
        std::string path = "/" + std::to_string(i) + ".png";
        // Each answer takes a moment, so that unbounded downloads would overlap.
        images.serve(path, {200, png(8, Qt::red), "image/png", 40});
        // Row 1 has the same id as the app asked for, yet it is not marked as ours and so counts
        // as a rival. The flag decides, not the id, which is why eight avatars are expected and
        // not seven.
        rows.emplace_back(std::to_string(i), "App " + std::to_string(i), false);
        records.push_back(lookupRecord(i, images.url(path)));
    }
    engine.reply = rivalsReply(rows);
    lookupAnswers(records);
    RivalAvatarLoader::Settings settings;
    settings.concurrency = 3;
    RivalAvatarLoader loader(runner, settings);

    std::vector<RivalAvatar> avatars = loadNow(loader, "1");
    ASSERT_EQ(avatars.size(), 8u);
    // Downloads that had to wait must still be carried out: each avatar has its picture, and the
    // host saw eight requests.
    for (const auto& avatar : avatars) EXPECT_TRUE(avatar.image) << avatar.id;
    EXPECT_EQ(images.requests().size(), 8u);
    EXPECT_LE(images.maxInFlight(), 3);
    // Asking for 2 and not the full 3 leaves room for timing on a busy machine, while downloads
    // made one after another would still fail.
    EXPECT_GE(images.maxInFlight(), 2);  // they do run side by side
}

}  // namespace
