/*
 * Builds the today snapshots and checks their counters, their states and how a failure is passed
 * on. The fixture gives Snapshot a FeedRunner that splits the sources: engine commands go to its
 * answer method, script feeds to a FixtureProducer. Snapshot keeps its data and runner between
 * calls, so the data is reset before each feed case and the runner is withdrawn at the end of each
 * test. The last two tests run the executable itself over a temporary home and database and look
 * at its exit status, its error text and the image it writes.
 */
#include "boards/today/widgets/TodaySnapshot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "boards/today/widgets/TodayBoard.h"
#include "boards/today/widgets/TodayStates.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "support/TestKit.h"
#include "ui/KitTestApp.h"

namespace {

// An unanswered review lacks the reply key altogether instead of having an empty one, and such
// reviews are what the second counter counts.
std::string review(const char* id, bool answered) {
    std::string reply = answered ? R"(,"reply":"Thanks!")" : "";
    return std::string(R"({"id":")") + id +
           R"(","app_id":"1","app":"A","slug":"a","stars":5,"title":"t","body":"b","cc":"us","date":"2026-11-17",)"
           R"("topic":"x")" +
           reply + "}";
}

// The engine answers the added apps and the reviews; the fixture producer
// the today feed, and nothing for the decisions.
class TodayBuilder : public ::testing::Test {
protected:
    void SetUp() override {
        KitTestApp::ensure();
        producer->answer("today.py", "today",
                         R"({"ok":true,"day":"2026-11-17","apps":[{"app_id":"1","slug":"a","name":"A","cc":"us",)"
                         R"("top10":2,"tracked":5,"spend":10.0,"rev":12.0}]})");
        // The data is cleared before the runner is set, so nothing loaded by an earlier test can
        // stand in for an answer of this one.
        Snapshot::resetData();
        Snapshot::setRunner(&runner);
        TodaySnapshot::install();
    }
    void TearDown() override {
        // The runner is a member of the fixture, so Snapshot has to give up its pointer before the
        // fixture is destroyed.
        Snapshot::setRunner(nullptr);
        Snapshot::resetData();
    }

    std::string answer(const Engine::Command& args) {
        // The call is counted before it is looked at, so commands that end in a throw count too,
        // and a total of 0 means the engine was not asked at all.
        ++engineCalls;
        if (args.at(0) == "added-apps") return R"({"ok":true,"apps":[{"id":"1","name":"A","cc":"us"}]})";
        // Without a reviews text the command falls through to the throw below, which is how a case
        // makes the reviews fail.
        if (args.at(0) == "reviews" && reviews) return *reviews;
        throw Engine::Failure("unexpected " + args.at(0));
    }

    std::atomic<int> engineCalls = 0;
    std::optional<std::string> reviews;
    std::shared_ptr<FixtureProducer> producer = std::make_shared<FixtureProducer>();
    FeedErrors ring;
    // The runner comes last because its initializer uses the producer and the ring, which must
    // already be built. Being destroyed first, it also goes before the members that its callback
    // reads.
    FeedRunner runner{[this](const Engine::Command& args) { return answer(args); }, producer, ring};
};

TEST_F(TodayBuilder, CountersComeFromTheFeedsThatAnswer) {
    struct Case {
        const char* name;
        std::optional<std::string> decisions, reviews;
        QString waiting, needReply;
    };
    // A dash stands for a figure that is not known, either because the feed failed or because its
    // reply has no list; an empty list is a real 0. In the first case r1 and r3 lack a reply and
    // r2 has one, which makes 2.
    const Case cases[] = {
        {"decisions fail, two of three reviews unanswered", std::nullopt,
         R"({"ok":true,"reviews":[)" + review("r1", false) + "," + review("r2", true) + "," + review("r3", false) + "]}",
         "–", "2"},
        {"both answer", R"({"ok":true,"items":[]})", R"({"ok":true,"reviews":[]})", "0", "0"},
        {"no lists", R"({"ok":true})", R"({"ok":true})", "–", "–"},
        {"reviews fail", R"({"ok":true,"items":[{"id":"d1","src":"s","app":"a","kind":"k","title":"t","date":"d"}]})",
         std::nullopt, "1", "–"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Snapshot::resetData();
        producer = std::make_shared<FixtureProducer>();
        producer->answer("today.py", "today", R"({"ok":true,"apps":[]})");
        // When a case has no decisions text the new producer is left without an answer for them,
        // and that makes the feed fail.
        if (c.decisions) producer->answer("team.py", "decisions", *c.decisions);
        runner.setProducer(producer);
        reviews = c.reviews;
        auto screen = Snapshot::make({"Today", "*", "t.png", 1000});
        ASSERT_TRUE(screen);
        auto counters = screen->view->findChildren<CounterTileView*>();
        ASSERT_EQ(counters.size(), 2u);
        EXPECT_EQ(screen->view->findChildren<TodayView*>().size(), 0u) << "the body is drawn directly";
        ASSERT_NE(screen->view->findChild<TodayEmpty*>(), nullptr);
        // The counters' figures are what the tiles paint.
        auto figure = [](CounterTileView* tile) { return tile->property("count").toString(); };
        EXPECT_EQ(figure(counters[0]), c.waiting);
        EXPECT_EQ(figure(counters[1]), c.needReply);
    }
}

TEST_F(TodayBuilder, TheOverviewsFailureFailsThePicture) {
    // A producer without answers replaces the one from SetUp, so the today feed itself fails.
    // Unlike failing decisions or reviews, this does not end in a dash but stops the whole
    // picture.
    producer = std::make_shared<FixtureProducer>();
    runner.setProducer(producer);
    try {
        Snapshot::make({"Today", "*", "t.png", 1000});
        // Without this line the test would pass silently if make returned normally.
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "No sample data for today.py today.");
    }
}

TEST_F(TodayBuilder, StatesAskForNothing) {
    struct Case {
        const char* slug;
        bool skeleton, error, empty;
        std::size_t events;
    };
    const Case cases[] = {{"loading", true, false, false, 0},
                          {"error", false, true, false, 0},
                          {"empty", false, false, true, 0},
                          {"results", false, false, false, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        auto screen = Snapshot::make({"Today state", c.slug, "t.png", 1200});
        ASSERT_TRUE(screen);
        screen->view->resize(1200, 820);
        screen->view->show();
        QApplication::processEvents();
        EXPECT_EQ(screen->view->findChild<TodaySkeleton*>() != nullptr, c.skeleton);
        EXPECT_EQ(screen->view->findChild<TodayError*>() != nullptr, c.error);
        EXPECT_EQ(screen->view->findChild<TodayEmpty*>() != nullptr, c.empty);
        EXPECT_EQ(screen->view->findChildren<EventCardView*>().size(), c.events);
        auto counters = screen->view->findChildren<CounterTileView*>();
        // The loading state is left out here; the other three must show 4 and 0, even the one with
        // the error.
        if (!c.skeleton) {
            ASSERT_EQ(counters.size(), 2u);
            EXPECT_EQ(counters[0]->property("count").toString(), "4");
            EXPECT_EQ(counters[1]->property("count").toString(), "0");
        }
        screen->view->hide();
    }
    // Pending events are handled first, so that a request queued by a state has its chance to show
    // up in the counts below.
    QApplication::processEvents();
    EXPECT_EQ(engineCalls.load(), 0);
    EXPECT_TRUE(producer->requests().empty());
}

// Through the executable over a private home: the states need no producer
// and no added app; the overview itself fails without a producer's answer.
TestKit::Run render(const TestKit::TempDir& home, const TestKit::TempDatabase& database,
                    std::vector<std::string> arguments) {
    // The database, the home and the three XDG folders all point into temporary places, so a run
    // neither depends on the user's own files nor changes them.
    return TestKit::ostralyn(arguments, {{"VT_DB", database.path().string()},
                                         {"HOME", home.path().string()},
                                         {"XDG_CONFIG_HOME", (home / "config").string()},
                                         {"XDG_DATA_HOME", (home / "data").string()},
                                         {"XDG_STATE_HOME", (home / "state").string()}});
}

TEST(TodayPictures, StatesRenderThroughTheExecutable) {
    KitTestApp::ensure();
    TestKit::TempDir home;
    TestKit::TempDatabase database;
    struct Case {
        const char* slug;
        int width;
        const char* appearance;
    };
    const Case cases[] = {{"sample", 1400, "light"}, {"sample", 700, "dark"}, {"empty", 1400, "dark"},
                          {"loading", 590, "light"}, {"error", 1000, "dark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.slug) + " " + std::to_string(c.width));
        const std::filesystem::path out = home / (std::string(c.slug) + ".png");
        auto run = render(home, database,
                          {"--snapshot", "Today state", c.slug, out.string(), std::to_string(c.width), "--appearance",
                           c.appearance});
        EXPECT_EQ(run.status, 0) << run.err;
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        // The image is measured in device pixels, so its size is divided by the pixel ratio to
        // compare it with the width asked for. The height is 820 at every width.
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(c.width, 820));
    }
}

TEST(TodayPictures, TheOverviewFailsWithoutAProducersAnswer) {
    KitTestApp::ensure();
    TestKit::TempDir home;
    TestKit::TempDatabase database;
    // With an app added, the failure cannot be put down to an empty app list; the error text below
    // confirms that it is the today feed.
    database.seed("INSERT INTO added_apps VALUES ('1111111111','Gearline',NULL,'us','2026-01-01');");
    const std::filesystem::path out = home / "today.png";
    auto run = render(home, database, {"--snapshot", "Today", "*", out.string(), "1400"});
    EXPECT_NE(run.status, 0);
    EXPECT_NE(run.err.find("No sample data for today.py today."), std::string::npos) << run.err;
    // A failed run must not leave a picture behind that could be taken for a finished one.
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
