#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QTest>

#include "app/widgets/SnapshotFixture.h"
#include "boards/ratings/RatingsRules.h"
#include "boards/ratings/widgets/RatingsBody.h"
#include "boards/ratings/widgets/RatingsCharts.h"
#include "boards/ratings/widgets/RatingsSnapshot.h"
#include "boards/ratings/widgets/RatingsTable.h"
#include "boards/ratings/widgets/RatingsView.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/EventLoop.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/StatusViews.h"

namespace {

// Gearline and six rivals in the US over 40 days: one lost ratings this week,
// one was first seen three days ago, one has no US snapshot at all. Fresh has
// one snapshot (collecting); Quiet has none in the US (empty).
const char* kSeed =
    "INSERT INTO added_apps VALUES ('1234567','Gearline',NULL,'us','{day:-60}'),('7654321','Fresh',NULL,'us','{day:-2}'),"
    "  ('5555555','Quiet',NULL,'us','{day:-2}');"
    "INSERT INTO rating_apps VALUES ('1234567','Gearline: Bike Tracker','d'),('2000001','Strava: Run & Ride','d'),"
    "  ('2000002','Komoot - Cycling Maps','d'),('2000003','Ride with GPS','d'),('2000004','Bikemap','d'),"
    "  ('2000005','Cyclemeter','d'),('2000006','Wahoo Fitness','d'),('2000007','Nowhere Rides','d'),"
    "  ('7654321','Fresh App','d'),('5555555','Quiet App','d');"
    "INSERT INTO rivals VALUES ('1234567','2000001'),('1234567','2000002'),('1234567','2000003'),"
    "  ('1234567','2000004'),('1234567','2000005'),('1234567','2000006'),('1234567','2000007'),"
    "  ('7654321','2000001'),('5555555','2000002');"
    "INSERT INTO ratings VALUES"
    "  ('{day:-40}','1234567','us',4.5,1100),('{day:-32}','1234567','us',4.5,1180),('{day:-20}','1234567','us',4.5,1220),"
    "  ('{day:-9}','1234567','us',4.5,1250),('{day:-7}','1234567','us',4.55,1262),('{day:-3}','1234567','us',4.6,1285),"
    "  ('{day:0}','1234567','us',4.62,1310),"
    "  ('{day:-32}','2000001','us',4.8,50000),('{day:-8}','2000001','us',4.8,53700),('{day:0}','2000001','us',4.8,55000),"
    "  ('{day:-32}','2000002','us',4.6,8000),('{day:-10}','2000002','us',4.6,8600),('{day:0}','2000002','us',4.6,8900),"
    "  ('{day:-32}','2000003','us',3.9,3000),('{day:-7}','2000003','us',3.9,3360),('{day:0}','2000003','us',3.8,3350),"
    "  ('{day:-32}','2000004','us',4.4,900),('{day:-7}','2000004','us',4.4,960),('{day:0}','2000004','us',4.4,1010),"
    "  ('{day:-32}','2000005','us',4.1,400),('{day:-7}','2000005','us',4.1,400),('{day:0}','2000005','us',4.1,400),"
    "  ('{day:-3}','2000006','us',4.7,220),('{day:0}','2000006','us',4.7,231),"
    "  ('{day:-3}','2000007','gb',4.0,50),"
    "  ('{day:0}','7654321','us',4.3,12);";

// The fixture database behind the renderer's data and the board's runner.
class RatingsPictures : public WidgetTest::SnapshotFixture {
protected:
    void SetUp() override {
        SnapshotFixture::SetUp();
        database.seed(kSeed);
        RatingsSnapshot::install();
    }

    RatingsBody* board(const std::string& slug, int width) {
        screen = Snapshot::make({"Ratings", slug, "r.png", width});
        if (!screen) return nullptr;
        return screen->view->findChild<RatingsBody*>();
    }

    std::optional<Snapshot::Screen> screen;
};

std::vector<std::string> lineIds(const RatingsBody& body) {
    std::vector<std::string> out;
    for (const auto* line : body.lines()) out.push_back(line->row().appId);
    return out;
}

TEST_F(RatingsPictures, TheBoardShowsOurLineFirstAndRivalsByWeeklyGain) {
    RatingsBody* body = board("1234567", 1400);
    ASSERT_NE(body, nullptr);
    EXPECT_FALSE(body->empty());
    EXPECT_EQ(body->widthClass(), WidthClass::wide);
    EXPECT_EQ(body->tiles().size(), 3u);
    ASSERT_NE(body->picker(), nullptr);
    // The rival without a US count is dropped; the newcomer has no weekly
    // change and sorts last; the loss sorts below the flat rival.
    EXPECT_EQ(lineIds(*body), (std::vector<std::string>{"1234567", "2000001", "2000002", "2000004", "2000005",
                                                        "2000003", "2000006"}));
    struct Case {
        RatingsSort sort;
        std::vector<std::string> order;
    } cases[] = {
        {RatingsSort::count, {"1234567", "2000001", "2000002", "2000003", "2000004", "2000005", "2000006"}},
        {RatingsSort::stars, {"1234567", "2000001", "2000006", "2000002", "2000004", "2000005", "2000003"}},
        {RatingsSort::week, {"1234567", "2000001", "2000002", "2000004", "2000005", "2000003", "2000006"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(RatingsRules::sortLabel(c.sort).toStdString());
        body->picker()->choose(int(c.sort));
        EXPECT_EQ(body->sort(), c.sort);
        EXPECT_EQ(lineIds(*body), c.order);
    }
}

TEST_F(RatingsPictures, OwnAppsGoByTheirStoredNamesRivalsByTheStoresAndOnlyTheNamelessByTheirIds) {
    // Fresh, another of the user's apps, is also a rival; one rival has no name from the store.
    database.seed("INSERT INTO rivals VALUES ('1234567','7654321');"
                  "DELETE FROM rating_apps WHERE app_id='2000001';");
    RatingsBody* body = board("1234567", 1400);
    ASSERT_NE(body, nullptr);
    std::map<std::string, QString> shown;
    for (const auto* line : body->lines()) shown[line->row().appId] = line->accessibleName();
    struct Case {
        const char* id;
        const char* name;
    };
    const Case cases[] = {
        {"1234567", "Gearline"},               // stored; the store calls it "Gearline: Bike Tracker"
        {"7654321", "Fresh"},                  // stored; the store calls it "Fresh App"
        {"2000002", "Komoot - Cycling Maps"},  // a rival by the store's name
        {"2000001", "2000001"},                // no name anywhere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(shown.count(c.id));
        EXPECT_EQ(shown[c.id], QString::fromUtf8(c.name));
    }
}

TEST_F(RatingsPictures, EmptyCollectingAndCompactBoards) {
    struct Case {
        std::string slug;
        int width;
        bool empty;
        std::size_t lines;
        WidthClass wc;
        QStringList header;
    } cases[] = {
        {"5555555", 1000, true, 0, WidthClass::medium, {}},
        {"7654321", 900, false, 2, WidthClass::medium, {"App", "Rating", "Ratings", "+7 d · 30 d", "% / wk"}},
        {"1234567", 700, false, 7, WidthClass::compact, {"App", "Rating", "+7 d · 30 d", "% / wk"}},
        {"1234567", 1400, false, 7, WidthClass::wide,
         {"App", "Rating", "Ratings", "+7 d · 30 d", "% / wk", "8 days"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.slug + " " + std::to_string(c.width));
        RatingsBody* body = board(c.slug, c.width);
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->empty(), c.empty);
        EXPECT_EQ(body->lines().size(), c.lines);
        EXPECT_EQ(body->widthClass(), c.wc);
        auto* header = body->header();
        if (c.empty) {
            EXPECT_EQ(header, nullptr);
            continue;
        }
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->titles(), c.header);
    }
}

TEST_F(RatingsPictures, AColumnThatNoLineFillsLeavesWithItsTitle) {
    // A new app and a rival first seen three days ago: no weekly or monthly
    // change and no growth anywhere, but the rival has two counts to draw.
    database.seed("INSERT INTO added_apps VALUES ('8888888','Newcomer',NULL,'us','{day:-1}');"
                  "INSERT INTO rating_apps VALUES ('8888888','Newcomer App','d');"
                  "INSERT INTO rivals VALUES ('8888888','2000006');"
                  "INSERT INTO ratings VALUES ('{day:0}','8888888','us',4.0,30);");
    RatingsBody* body = board("8888888", 1400);
    ASSERT_NE(body, nullptr);
    ASSERT_EQ(body->lines().size(), 2u);
    ASSERT_NE(body->header(), nullptr);
    EXPECT_EQ(body->header()->titles(), (QStringList{"App", "Rating", "Ratings", "8 days"}));
    // Nor does any line keep a cell there: the gains' help is nowhere on it.
    for (const RatingsLine* line : body->lines()) {
        SCOPED_TRACE(line->row().appId);
        for (double x = 0; x < line->width(); x += 4)
            EXPECT_NE(line->helpAt(QPointF(x, 20)), "Needs a week of history");
    }
}

// Names that need more than the app column's share take what the other
// columns hold beyond their content, and read whole; each cell still holds
// what it draws, and the last one ends inside the line.
TEST_F(RatingsPictures, AppNamesTakeTheRoomTheOtherColumnsLeave) {
    database.seed("UPDATE rating_apps SET name='Komoot - Cycling & Hiking Maps' WHERE app_id='2000002';"
                  "UPDATE rating_apps SET name='Strava: Run, Ride & Swim Tracker' WHERE app_id='2000001';");
    for (int width : {1100, 1160, 1400, 900}) {
        SCOPED_TRACE(width);
        RatingsBody* body = board("1234567", width);
        ASSERT_NE(body, nullptr);
        ASSERT_FALSE(body->lines().empty());
        screen->view->resize(screen->size.toSize());
        screen->view->show();
        for (int i = 0; i < 4; ++i) QApplication::processEvents();
        ASSERT_GT(body->lines().front()->width(), width - 100);
        for (const RatingsLine* line : body->lines()) {
            SCOPED_TRACE(line->row().appId);
            const RatingsCells cells = ratingsCells(line->columns(), line->width(), line->height());
            const QFont font = weighted(Theme::asBody(), line->row().ours ? QFont::DemiBold : QFont::Normal);
            const QString name = QString::fromStdString(appName(line->row().appId, line->row().name));
            EXPECT_GE(cells.app.width() - 26 + 0.5, QFontMetricsF(font).horizontalAdvance(name)) << name.toStdString();
            const RatingsRules::Columns least = RatingsRules::snug(body->widthClass());
            if (!cells.rating.isEmpty()) EXPECT_GE(cells.rating.width(), least.rating);
            if (!cells.ratings.isEmpty()) EXPECT_GE(cells.ratings.width(), least.ratings);
            if (!cells.gains.isEmpty()) EXPECT_GE(cells.gains.width(), least.gains);
            if (!cells.growth.isEmpty()) EXPECT_GE(cells.growth.width(), least.growth);
            double right = 0;
            for (const QRectF& cell : {cells.app, cells.rating, cells.ratings, cells.gains, cells.growth, cells.history})
                right = std::max(right, cell.right());
            EXPECT_LE(right, line->width() - 14 + 0.5);
        }
    }
}

// The pictures through the executable, light and dark; OSTRALYN_RATINGS_PNG
// names a folder that keeps them for a look.
TEST_F(RatingsPictures, PicturesThroughTheProgram) {
    struct Case {
        std::string slug, name;
        int width;
    } cases[] = {
        {"1234567", "wide", 1400},
        {"1234567", "compact", 700},
        {"7654321", "collecting", 1000},
        {"5555555", "empty", 1000},
    };
    const char* keep = std::getenv("OSTRALYN_RATINGS_PNG");
    for (const auto& c : cases) {
        for (const char* appearance : {"light", "dark"}) {
            SCOPED_TRACE(c.name + " " + appearance);
            QImage image = renderImage("Ratings", c.slug, c.width, appearance);
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(c.width, 820));
            const QColor corner = image.pixelColor(4, 4);
            EXPECT_EQ(corner.lightness() < 128, std::string(appearance) == "dark");
            if (keep) image.save(QString::fromStdString(std::string(keep) + "/" + c.name + "-" + appearance + ".png"));
        }
    }
}

// A rival without an icon shows the first character of its short name as a
// reader sees it, however many code points that takes.
TEST(RivalIconTile, ShowsTheFirstCharacterOfTheShortName) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        const char* letter;
    };
    const Case cases[] = {
        {"\U0001F4D2 Journal", "\U0001F4D2"},
        {"\U0001F469\u200D\U0001F4BB Dev Tools: Code", "\U0001F469\u200D\U0001F4BB"},
        {"\U0001F1E9\U0001F1EA Reisen", "\U0001F1E9\U0001F1EA"},
        {"e\u0301cole - Notes", "E\u0301"},
        {"\u00e9mile", "\u00c9"},
        {"bikemap", "B"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ((RivalIcon{"1", c.name}).letter(), QString::fromUtf8(c.letter));
    }

    // Drawn, the emoji keeps its colours; the tile itself is grey.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        QImage image(96, 96, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            paintRivalIcon(painter, QRectF(0, 0, 96, 96), RivalIcon{"9", "\U0001F4D2 Journal"}, Theme::of(appearance));
        }
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) coloured += image.pixelColor(x, y).hsvSaturation() > 120 ? 1 : 0;
        EXPECT_GT(coloured, 200);
        if (const char* keep = std::getenv("OSTRALYN_RATINGS_PNG"))
            image.save(QString(keep) + (appearance == Appearance::dark ? "/journal-tile-dark.png" : "/journal-tile.png"));
    }
}

// The live board against the engine on the fixture database.
class RatingsLive : public WidgetTest::SnapshotFixture {
protected:
    void SetUp() override {
        SnapshotFixture::SetUp();
        database.seed(kSeed);
    }

    FeedErrors ring;
    std::atomic<bool> fail{false};
    FeedRunner runner{[this](const Engine::Command& args) -> std::string {
                          if (fail) return R"({"ok":false,"error":"database is locked"})";
                          auto connection = database.open();
                          return Engine::run(args, connection.get());
                      },
                      nullptr, ring};
};

TEST_F(RatingsLive, AFailedFirstLoadShowsTheErrorPanelUntilRetrySucceeds) {
    fail = true;
    RatingsView view({"1234567", "gearline", "Gearline"}, "us", &runner);
    view.resize(1200, 800);
    EXPECT_NE(dynamic_cast<Skeleton*>(view.content()), nullptr);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return dynamic_cast<WatchError*>(view.content()) != nullptr; }));
    fail = false;
    view.model().retry();
    // The panel stays until the reply replaces it.
    EXPECT_NE(dynamic_cast<WatchError*>(view.content()), nullptr);
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.body() != nullptr; }));
    EXPECT_EQ(view.body()->lines().size(), 7u);

    // A sort chosen on the board survives a reload, also a failed one.
    view.body()->picker()->choose(1);
    EXPECT_EQ(view.model().sort(), RatingsSort::count);
    RatingsBody* before = view.body();
    fail = true;
    int settled = 0;
    QObject::connect(&view.model(), &RatingsModel::settled, [&] { ++settled; });
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 1; }));
    EXPECT_EQ(view.body(), before);
    fail = false;
    view.model().retry();
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 2; }));
    EXPECT_EQ(view.body(), before);
    EXPECT_EQ(view.body()->sort(), RatingsSort::count);
    EXPECT_EQ(lineIds(*view.body())[1], "2000001");
    EXPECT_EQ(lineIds(*view.body())[2], "2000002");
    EXPECT_EQ(lineIds(*view.body())[3], "2000003");
}

// Between two fields of a window, the keys walk the board in reading order
// and choose the sort with the arrows; the board rebuilt for the new order
// keeps the reading order, and the focus stays on the sort.
TEST_F(RatingsLive, TheKeysWalkTheBoardInReadingOrderAndChooseTheSort) {
    UiContext context = UiContext::fallback();
    context.snapshot = true;
    context.boardWidth = 1200;
    FocusWalk::BetweenFields fields(context);
    auto* view = new RatingsView({"1234567", "gearline", "Gearline"}, "us", &runner, &fields.window);
    ASSERT_TRUE(fields.hold(view));
    QWidget* before = fields.before;
    QWidget* after = fields.after;
    // The rivals' icons arrive later and rebuild the board once: the walk
    // starts on the board that stays.
    bool iconsIn = false;
    QPointer<RatingsBody> seen;
    ASSERT_TRUE(TestKit::spinUntil([&] {
        if (view->body() && view->body() != seen) {
            seen = view->body();
            QObject::connect(seen, &RatingsBody::iconsLoaded, [&] { iconsIn = true; });
        }
        return iconsIn;
    }));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    FocusWalk::expectReadingOrder(before, view, after);
    SortPicker* picker = view->body()->picker();
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(FocusWalk::ringShows(picker, "ratings-sort"));

    struct Case {
        Qt::Key key;
        RatingsSort sort;
    };
    const Case keys[] = {{Qt::Key_Right, RatingsSort::count}, {Qt::Key_End, RatingsSort::stars},
                         {Qt::Key_Right, RatingsSort::stars}, {Qt::Key_Left, RatingsSort::count},
                         {Qt::Key_Home, RatingsSort::week}};
    for (const Case& c : keys) {
        SCOPED_TRACE(QTest::toString(c.key));
        QTest::keyClick(QApplication::focusWidget(), c.key);
        QApplication::processEvents();
        EXPECT_EQ(view->model().sort(), c.sort);
        EXPECT_EQ(QApplication::focusWidget(), view->body()->picker());
    }
    FocusWalk::expectReadingOrder(before, view, after);
}

}  // namespace
