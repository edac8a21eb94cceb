/*
 * Checks how a snapshot slug becomes an app, a country and preview options, and that the installed
 * states show a live keywords board from seeded rows. Parsing is tested without a database. For
 * the rest, the fixture redirects the store, seeds the rows and installs the states, in that
 * order, before a screen is built in this process or an image is rendered through the executable.
 */
#include "app/widgets/KeywordsSnapshotState.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "SnapshotFixture.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/EventLoop.h"
#include "support/RefusingPort.h"

namespace {

TEST(KeywordsSnapshotState, LiveSlugs) {
    // The pieces are split at colons: app, country, then the inspector word. The country falls
    // back to us, and an empty optional app means the slug yields no choice at all.
    struct Case {
        const char* slug;
        std::optional<std::string> app;
        std::string cc;
        // Unset differs from false: an unknown third piece such as "other" leaves the choice open
        // instead of closing the inspector.
        std::optional<bool> inspector;
    };
    const Case cases[] = {
        {"", std::nullopt, "", std::nullopt},
        {"sky", "sky", "us", std::nullopt},
        {"sky:de", "sky", "de", std::nullopt},
        {"sky:de:inspector", "sky", "de", true},
        {"sky::inspector", "sky", "inspector", true},  // empty pieces are dropped
        {"6700000001:us:other", "6700000001", "us", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slug);
        auto choice = KeywordsSnapshotState::live(c.slug);
        // Has to stop the case on a mismatch, because the lines below read both optionals.
        ASSERT_EQ(choice.has_value(), c.app.has_value());
        if (!choice) continue;
        EXPECT_EQ(choice->app, *c.app);
        EXPECT_EQ(choice->cc, c.cc);
        EXPECT_EQ(choice->preview.inspector, c.inspector);
        // Everything else is live: nothing frozen in place of the database.
        EXPECT_TRUE(choice->preview.live);
        EXPECT_FALSE(choice->preview.board || choice->preview.rating || choice->preview.connected);
        EXPECT_FALSE(choice->preview.check || choice->preview.checkResult || choice->preview.loadError);
    }
}

// The base set-up comes first because it provides the database that is seeded here. The us rows
// are there to be ignored: a board for de must show neither the count 310 nor the term journal.
struct KeywordsLive : WidgetTest::SnapshotFixture {
    void SetUp() override {
        SnapshotFixture::SetUp();
        // The live board asks the App Store for a fresh rating; here, and in the
        // rendering child, the store is a loopback port that refuses, so the
        // rating is the stored row and the picture never depends on the network.
        if (const char* previous = std::getenv("VT_STORE_ENDPOINT")) previousStore_ = previous;
        // The final 1 overwrites a value already set. A child process inherits the environment, so
        // the renderer gets the same endpoint.
        setenv("VT_STORE_ENDPOINT", store_.endpoint().c_str(), 1);
        // The two de rows are seven days apart, so the weekly gain is 1834 - 1790 = 44. Days are
        // given relative to the current one, which keeps that gap whenever the test runs.
        database.seed(
            "INSERT INTO ratings VALUES ('{day:-1}','6700000001','de',4.62,1834);"
            "INSERT INTO ratings VALUES ('{day:-8}','6700000001','de',4.6,1790);"
            "INSERT INTO ratings VALUES ('{day:-1}','6700000001','us',4.1,310);");
        // Only notizen gets a rank row. tagebuch is tracked without one, so it must appear with no
        // rank rather than be left out.
        database.seed(
            "INSERT INTO added_apps VALUES ('6700000001','Sky Notes: Daily journal',NULL,'us','2026-01-01');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000001','de','tagebuch','{day:-3}','manual');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000001','de','notizen','{day:-3}','manual');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000001','us','journal','{day:-3}','manual');"
            "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES ('{day:-1}','6700000001','de','notizen',4,50);");
        KeywordsSnapshotState::install();
    }
    // The variable belongs to the whole process, so it is put back for the tests that follow; one
    // that was unset before is removed, not set to an empty text.
    void TearDown() override {
        if (previousStore_) setenv("VT_STORE_ENDPOINT", previousStore_->c_str(), 1);
        else unsetenv("VT_STORE_ENDPOINT");
        SnapshotFixture::TearDown();
    }

private:
    // A fixture member, so the refusing port stays in place for the whole test.
    TestKit::RefusingPort store_;
    std::optional<std::string> previousStore_;
};

TEST_F(KeywordsLive, LoadsTheAddedAppsBoardInTheChosenCountry) {
    auto screen = Snapshot::make({"Keywords live", "6700000001:de:inspector", "k.png", 900});
    ASSERT_TRUE(screen);
    auto* view = screen->view->findChild<KeywordsView*>();
    ASSERT_TRUE(view);
    screen->view->resize(900, 820);
    screen->view->show();
    // The board arrives asynchronously, so the event loop has to turn before the controller has
    // anything to compare.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->controller().board().has_value(); }, std::chrono::seconds(20)));
    EXPECT_EQ(view->controller().cc(), "de");
    EXPECT_EQ(view->controller().derived().tracked(),
              (std::map<std::string, std::optional<std::int64_t>>{{"notizen", 4}, {"tagebuch", std::nullopt}}));
    EXPECT_TRUE(view->controller().inspectorOpen());  // asked for, though 900 is below the default
    // The rating asked for fresh, answered from the stored rows.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->controller().ratingState().kind != RatingLoad::Kind::loading; },
                                   std::chrono::seconds(20)));
    const RatingLoad& rating = view->controller().ratingState();
    ASSERT_EQ(rating.kind, RatingLoad::Kind::loaded) << rating.message;
    ASSERT_TRUE(rating.rating);
    EXPECT_EQ(rating.rating->cc, "de");
    EXPECT_EQ(rating.rating->count, 1834);
    EXPECT_EQ(rating.rating->count7d, 44);
    try {
        // An unknown app must fail inside make. The next line is reached only if nothing was
        // thrown, and an exception of another type would escape the handler and fail the test too.
        Snapshot::make({"Keywords live", "9999", "k.png"});
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app 9999");
    }
}

TEST_F(KeywordsLive, RendersThroughTheExecutable) {
    // With no country in the slug this is the us board, unlike the de board above.
    QImage image = renderImage("Keywords live", "6700000001", 1000, "light");
    ASSERT_FALSE(image.isNull());
    // The image is in device pixels; dividing by the ratio gives the logical size, so the check
    // holds on a scaled display too.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(1000, 820));
    QImage state = renderImage("Keywords state", "signedout+checking", 700, "dark");
    ASSERT_FALSE(state.isNull());
    EXPECT_EQ(state.size() / state.devicePixelRatio(), QSize(700, 820));
}

}  // namespace
