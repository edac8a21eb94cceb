/*
 * Checks the watch board as built widgets, mostly fed from a seeded database. WatchPictures goes
 * through Snapshot::make and the rendering program, with store lookups and icon downloads answered
 * by local fakes. WatchLive puts a WatchView on a FeedRunner whose function records each command
 * and then runs it through Engine::run. Answers arrive after the call that asks for them, so tests
 * spin the event loop until the model holds the expected state and then process events once more
 * for the widgets. Where exact gains or colours matter, a WatchBody gets a feed built by rival()
 * instead.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "app/widgets/SnapshotFixture.h"
#include "boards/watch/WatchRules.h"
#include "boards/watch/widgets/WatchBody.h"
#include "boards/watch/widgets/WatchEmpty.h"
#include "boards/watch/widgets/WatchPieces.h"
#include "boards/watch/widgets/WatchSnapshot.h"
#include "boards/watch/widgets/WatchView.h"
#include "fakes/FakeAppStore.h"
#include "fakes/FakeImageHost.h"
#include "snapshot/SnapshotBuilders.h"
#include "support/EventLoop.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/StatusViews.h"

namespace {

// Gearline and five rivals over 32 days (four of them gained ratings, one in
// Great Britain); Lonely has no rival; Quiet has three that gained nothing.
const char* kSeed =
    "INSERT INTO added_apps VALUES ('1234567','Gearline',NULL,'us','{day:-60}');"
    "INSERT INTO rating_apps VALUES ('1234567','Gearline: Bike Tracker','d'),('2000001','Strava: Run & Ride','d'),"
    "  ('2000002','Komoot - Cycling Maps','d'),('2000003','Ride with GPS','d'),('2000004','Bikemap','d'),"
    "  ('2000005','Cyclemeter','d'),('7654321','Lonely App','d'),('5555555','Quiet App','d'),"
    "  ('3000001','Calm One','d'),('3000002','Calm Two','d'),('3000003','Calm Three','d');"
    "INSERT INTO rivals VALUES ('1234567','2000001'),('1234567','2000002'),('1234567','2000003'),"
    "  ('1234567','2000004'),('1234567','2000005'),('5555555','3000001'),('5555555','3000002'),('5555555','3000003');"
    "INSERT INTO ratings VALUES"
    "  ('{day:-32}','1234567','us',4.5,1180),('{day:-20}','1234567','us',4.5,1220),('{day:-9}','1234567','us',4.5,1270),('{day:0}','1234567','us',4.6,1300),"
    "  ('{day:-32}','2000001','us',4.8,50000),('{day:-25}','2000001','us',4.8,51200),"
    "  ('{day:-15}','2000001','us',4.8,52900),('{day:-8}','2000001','us',4.8,53700),('{day:-5}','2000001','us',4.8,54100),('{day:0}','2000001','us',4.8,55000),"
    "  ('{day:-32}','2000002','us',4.6,8000),('{day:-10}','2000002','us',4.6,8600),('{day:0}','2000002','us',4.6,8900),"
    "  ('{day:-32}','2000003','us',3.9,3000),('{day:0}','2000003','us',3.9,3350),"
    "  ('{day:-32}','2000004','gb',4.4,900),('{day:0}','2000004','gb',4.4,1010),"
    "  ('{day:-32}','2000005','us',4.1,400),('{day:0}','2000005','us',4.1,400),"
    "  ('{day:-32}','7654321','us',4.0,5),('{day:0}','7654321','us',4.0,6),"
    "  ('{day:-32}','5555555','us',4.2,10),('{day:0}','5555555','us',4.2,12),"
    "  ('{day:-32}','3000001','us',4.0,100),('{day:0}','3000001','us',4.0,100),"
    "  ('{day:-32}','3000002','us',4.0,70),('{day:0}','3000002','us',4.0,70),"
    "  ('{day:-32}','3000003','us',4.0,30),('{day:0}','3000003','us',4.0,30);";

// Encodes the icon in memory, so the fake host can serve it without a file on disk. The buffer
// writes into bytes and is declared after it, so it goes away first.
QByteArray iconPng(QColor colour) {
    QImage image(64, 64, QImage::Format_ARGB32);
    // A new QImage of a given size holds uninitialised pixels, so it has to be filled before it is
    // saved.
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The fixture database behind the renderer's data and the program's runner,
// the App Store's lookups and the icon downloads faked on 127.0.0.1.
class WatchPictures : public WidgetTest::SnapshotFixture {
protected:
    void SetUp() override {
        // The database belongs to the base fixture, so the base is set up before anything is
        // seeded.
        SnapshotFixture::SetUp();
        database.seed(kSeed);
        WatchSnapshot::install();
        images.serve("/strava.png", {200, iconPng(QColor(0xFC, 0x4C, 0x02)).toStdString()});
        images.serve("/komoot.png", {200, iconPng(QColor(0x6A, 0xA1, 0x27)).toStdString()});
        // Answers a comma-separated id list with one record for each id. Two of the ids get
        // artwork and the others come back without the field, so the tests see rivals with and
        // without an icon.
        store.handle(Fakes::FakeAppStore::kLookup, [this](const Fakes::Request& r) {
            nlohmann::json results = nlohmann::json::array();
            std::stringstream ids(r.value("id"));
            for (std::string id; std::getline(ids, id, ',');) {
                nlohmann::json record = {{"trackId", std::stoll(id)}, {"kind", "software"}};
                if (id == "2000001") record["artworkUrl100"] = images.url("/strava.png");
                if (id == "2000002") record["artworkUrl100"] = images.url("/komoot.png");
                results.push_back(record);
            }
            return Fakes::FakeAppStore::json({{"resultCount", results.size()}, {"results", results}});
        });
        // The environment carries the fake store's address because a program started by the test
        // inherits it too, not just the code in this process.
        setenv("VT_STORE_ENDPOINT", store.endpoint().c_str(), 1);
    }
    void TearDown() override {
        // The environment outlives the fixture. A variable left behind would send later tests to a
        // store that is gone.
        unsetenv("VT_STORE_ENDPOINT");
        SnapshotFixture::TearDown();
    }

    Fakes::FakeAppStore store;
    Fakes::FakeImageHost images;
};

TEST_F(WatchPictures, WatchStateBringsTheRivalIconsAndTheChosenCountry) {
    auto screen = Snapshot::make({"Watch state", "1234567:us", "w.png", 1400});
    ASSERT_TRUE(screen);
    auto* body = screen->view->findChild<WatchBody*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->avatars().size(), 5u);
    int withImage = 0;
    for (const auto& avatar : body->avatars()) withImage += avatar.image ? 1 : 0;
    // All five rivals have an avatar, even Cyclemeter, which gained nothing. Just Strava and
    // Komoot have artwork in the fake store.
    EXPECT_EQ(withImage, 2);
    EXPECT_EQ(body->feed().days, 30);
    EXPECT_EQ(body->feed().cc, "us");
    // Four gaining rivals and our own line, the top rival's icon on its line.
    ASSERT_EQ(body->lines().size(), 5u);
    // Strava rose from 50,000 to 55,000, more than any other rival, and comes first. Our own line
    // closes the table whatever its gain: Gearline's 120 in the seed is more than Bikemap's 110,
    // yet it stands below.
    EXPECT_EQ(body->lines().front()->row().appId, "2000001");
    EXPECT_TRUE(body->lines().back()->row().ours);
    EXPECT_EQ(body->tiles().size(), 4u);

    // In a slug of three parts the last one chooses the country, here with the middle part left
    // empty.
    auto gb = Snapshot::make({"Watch state", "1234567::gb", "w.png", 1400});
    ASSERT_TRUE(gb);
    EXPECT_EQ(gb->view->findChild<WatchBody*>()->feed().cc, "gb");

    // Stays empty when nothing is thrown, so the search for the message below fails in that case
    // as well.
    std::string failure;
    try {
        Snapshot::make({"Watch state", "::", "w.png", 1400});
    } catch (const std::exception& error) {
        failure = error.what();
    }
    EXPECT_NE(failure.find("needs an app id"), std::string::npos);
}

TEST_F(WatchPictures, OwnAppsGoByTheirStoredNamesAndANamelessRivalByItsId) {
    // Komoot loses the name the store gave it; Gearline keeps its stored name.
    database.seed("DELETE FROM rating_apps WHERE app_id IN ('2000002','1234567');");
    auto screen = Snapshot::make({"Watch state", "1234567:us", "w.png", 1400});
    ASSERT_TRUE(screen);
    auto* body = screen->view->findChild<WatchBody*>();
    ASSERT_NE(body, nullptr);
    std::map<std::string, std::string> shown;
    for (const auto* line : body->lines()) shown[line->row().appId] = line->row().name;
    // Looking up a missing id in the map gives an empty name, so a line that has vanished fails
    // here as a mismatch.
    EXPECT_EQ(shown["1234567"], "Gearline");
    EXPECT_EQ(shown["2000001"], "Strava: Run & Ride");
    EXPECT_EQ(shown["2000002"], "2000002");
}

TEST_F(WatchPictures, TheBoardPictureAsksForThirtyDaysInTheUsStore) {
    // No app is named by the star. The five lines expected below are those of Gearline, the one
    // app in added_apps.
    auto screen = Snapshot::make({"Watch", "*", "w.png", 900});
    ASSERT_TRUE(screen);
    auto* body = screen->view->findChild<WatchBody*>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->feed().days, 30);
    EXPECT_EQ(body->feed().cc, "us");
    EXPECT_EQ(body->widthClass(), WidthClass::medium);
    EXPECT_EQ(body->empty(), nullptr);
    EXPECT_EQ(body->lines().size(), 5u);
}

// The pictures through the executable, light and dark; OSTRALYN_WATCH_PNG
// names a folder that keeps them for a look.
TEST_F(WatchPictures, PicturesThroughTheProgram) {
    // The name labels the trace and also becomes the file name when the pictures are kept.
    struct Case {
        std::string section, slug, name;
        int width;
    } cases[] = {
        {"Watch state", "1234567:us", "rows-wide", 1400},
        {"Watch state", "1234567", "rows-compact", 700},
        {"Watch", "*", "board", 1100},
        {"Watch state", "7654321:us", "empty-none", 1000},
        {"Watch state", "5555555:us", "empty-three", 1000},
    };
    // Null unless the variable is set, and then nothing is written.
    const char* keep = std::getenv("OSTRALYN_WATCH_PNG");
    for (const auto& c : cases) {
        for (const char* appearance : {"light", "dark"}) {
            SCOPED_TRACE(c.name + " " + appearance);
            QImage image = renderImage(c.section, c.slug, c.width, appearance);
            ASSERT_FALSE(image.isNull());
            // The image is measured in device pixels, so it is divided by the pixel ratio before
            // it is compared with the requested width and the height of 820.
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(c.width, 820));
            // Dark pictures are dark at the top left corner, light ones light.
            const QColor corner = image.pixelColor(4, 4);
            // Lightness runs from 0 to 255, so 128 is the middle. Comparing two booleans lets one
            // line check both appearances.
            EXPECT_EQ(corner.lightness() < 128, std::string(appearance) == "dark");
            if (keep) image.save(QString::fromStdString(std::string(keep) + "/" + c.name + "-" + appearance + ".png"));
        }
    }
}

// The live board against the engine on the fixture database.
class WatchLive : public WidgetTest::SnapshotFixture {
protected:
    void SetUp() override {
        SnapshotFixture::SetUp();
        database.seed(kSeed);
    }

    // Returns a shown board whose first feed has arrived. The context is set before show(), so the
    // first layout and paint already work with the wanted width and the snapshot mode.
    std::unique_ptr<WatchView> board(const std::string& app, int width = 1200) {
        auto view = std::make_unique<WatchView>(AppRow{app, "app", "App"}, "us", &runner);
        UiContext context = UiContext::fallback();
        context.snapshot = true;  // no icon downloads, the radar still
        context.boardWidth = width;
        UiContext::set(view.get(), context);
        view->resize(width, 820);
        view->show();
        // Has to be an EXPECT: an ASSERT returns without a value, which does not compile in a
        // function that returns a pointer. After a timeout the failure is recorded and the caller
        // still gets the view.
        EXPECT_TRUE(TestKit::spinUntil([&] { return view->model().feed().has_value(); }));
        // The model can hold the feed before the widgets have been laid out for it, so pending
        // events are worked off before a test looks at them.
        QApplication::processEvents();
        return view;
    }

    // Tests take this count before and after an action to learn how many loads it caused. It locks
    // because the runner's function adds to the same list under that mutex.
    std::size_t watches() {
        std::lock_guard lock(mutex);
        std::size_t n = 0;
        for (const auto& c : sent) n += c.front() == "watch";
        return n;
    }

    std::mutex mutex;
    std::vector<Engine::Command> sent;
    FeedErrors ring;
    // Declared last on purpose: members are destroyed in reverse order, so the runner goes before
    // the mutex, the list and the error ring that it uses.
    FeedRunner runner{[this](const Engine::Command& args) {
                          {
                              // The lock has a block of its own and is released before the query
                              // runs, so a test that reads the list does not wait for the engine.
                              std::lock_guard lock(mutex);
                              sent.push_back(args);
                          }
                          // Each command opens its own connection, which must live until run()
                          // returns because run() gets a bare pointer to it.
                          auto connection = database.open();
                          return Engine::run(args, connection.get());
                      },
                      nullptr, ring};
};

// The picker must stay visible over the empty state, or there would be no way back to a period
// that has rows.
TEST_F(WatchLive, ThePeriodPickerStaysWhenAPeriodHasNoRows) {
    auto view = board("1234567");
    ASSERT_NE(view->body(), nullptr);
    EXPECT_FALSE(view->pickerRow()->isHidden());
    EXPECT_EQ(view->body()->lines().size(), 5u);

    // Segments 0, 1 and 2 mean 7, 30 and 90 days. The board opens on 30, so that one comes last
    // and every step is a real change. The seed reaches back 32 days, which leaves 90 days without
    // rows. Our own line is counted too, so two gaining rivals make three lines.
    struct Case {
        int segment;
        std::int64_t days;
        std::size_t lines;   // 0: the empty state
    } cases[] = {
        // A week in which only Strava and Komoot gained.
        {0, 7, 3},
        {2, 90, 0},
        {1, 30, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const std::size_t before = watches();
        view->picker()->choose(c.segment);
        // The feed carries the period it answers for, so this waits for the new answer and not
        // just for the click.
        ASSERT_TRUE(TestKit::spinUntil([&] { return view->model().feed()->days == c.days; }));
        QApplication::processEvents();
        // One choice costs one load: a second command would mean that the board asks twice.
        EXPECT_EQ(watches(), before + 1);
        EXPECT_FALSE(view->pickerRow()->isHidden());
        EXPECT_EQ(view->picker()->days(), c.days);
        EXPECT_EQ(view->body()->lines().size(), c.lines);
        EXPECT_EQ(view->body()->empty() != nullptr, c.lines == 0);
        if (c.lines == 0) EXPECT_NE(view->body()->rivalsTile(), nullptr);
    }
}

// Between two fields of a window, the keys walk the board in reading order,
// as built and after a new period rebuilds it: the period picker, whose
// arrows choose the period (in a picture the rivals' table does not scroll,
// so it is no stop of its own).
TEST_F(WatchLive, TheKeysWalkTheBoardInReadingOrderAndPickThePeriod) {
    UiContext context = UiContext::fallback();
    context.snapshot = true;
    context.boardWidth = 1200;
    FocusWalk::BetweenFields fields(context);
    // Owned by the window as its parent, so it is held by a plain pointer here and not by a
    // unique_ptr as in board().
    auto* view = new WatchView(AppRow{"1234567", "app", "App"}, "us", &runner, &fields.window);
    ASSERT_TRUE(fields.hold(view));
    QWidget* before = fields.before;
    QWidget* after = fields.after;
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->body() != nullptr; }));
    QApplication::processEvents();
    FocusWalk::expectReadingOrder(before, view, after);
    EXPECT_EQ(FocusWalk::treeStops(view).front(), view->picker());
    EXPECT_TRUE(FocusWalk::ringShows(view->picker(), "watch-period"));

    struct Case {
        Qt::Key key;
        std::int64_t days;
    };
    // Each key starts from where the one before it ended, the first from 30 days. The second Left
    // and the Right after End change nothing, which shows that the picker stops at its ends
    // instead of wrapping round.
    const Case keys[] = {{Qt::Key_Left, 7}, {Qt::Key_Left, 7}, {Qt::Key_End, 90}, {Qt::Key_Right, 90}, {Qt::Key_Home, 7}};
    for (const Case& c : keys) {
        SCOPED_TRACE(QTest::toString(c.key));
        // Focus is set again for each key, so the result does not depend on whether a rebuild kept
        // it.
        view->picker()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(view->picker(), c.key);
        // For a key that should change nothing, the condition holds before the wait begins. The
        // picker's own value is then checked below.
        ASSERT_TRUE(TestKit::spinUntil([&] { return view->model().feed() && view->model().feed()->days == c.days; }));
        QApplication::processEvents();
        EXPECT_EQ(view->picker()->days(), c.days);
    }
    // A week with rows again: the rebuilt board keeps the reading order.
    ASSERT_NE(view->body(), nullptr);
    FocusWalk::expectReadingOrder(before, view, after);
}

// The two kinds of empty board offer different things. With no rivals there is a button to find
// some and no picker. With three rivals that gained nothing there are the picker, the rivals tile
// and the date of the first comparison.
TEST_F(WatchLive, TheEmptyStateWithNoneAndThreeRivals) {
    struct Case {
        std::string app;
        bool picker;
        QString title;
        bool button, comparison, rivalsTile;
    } cases[] = {
        {"7654321", false, "No rivals watched yet", true, false, false},
        {"5555555", true, "Watching 3 rivals", false, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.app);
        auto view = board(c.app);
        WatchBody* body = view->body();
        ASSERT_NE(body, nullptr);
        ASSERT_NE(body->empty(), nullptr);
        EXPECT_EQ(!view->pickerRow()->isHidden(), c.picker);
        EXPECT_EQ(body->empty()->title()->text(), c.title);
        EXPECT_EQ(body->empty()->button() != nullptr, c.button);
        EXPECT_EQ(body->empty()->comparison() != nullptr, c.comparison);
        EXPECT_EQ(body->rivalsTile() != nullptr, c.rivalsTile);
        if (c.rivalsTile) EXPECT_EQ(body->rivalsTile()->accessibleName(), "3 rivals, United States");
        EXPECT_TRUE(body->lines().empty());
        // board() turns snapshot mode on, so the radar rests at its still angle and does not turn.
        EXPECT_DOUBLE_EQ(body->empty()->radar()->angle(), WatchRules::kStillAngle);
        EXPECT_FALSE(body->empty()->radar()->turning());
    }
}

// Follows one press of the button through its stages: busy at once, then a reload, then the
// message that nobody was found with the button ready again.
TEST_F(WatchLive, FindRivalsWithNothingTrackedSaysSoAndReloads) {
    auto view = board("7654321");
    FindRivalsButton* button = view->body()->empty()->button();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->label(), "Find rivals");
    const std::size_t before = watches();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(view->model().adding());
    // The button is fetched anew after the click, because the empty state may have been rebuilt
    // and the earlier pointer may no longer be valid.
    EXPECT_FALSE(view->body()->empty()->button()->isEnabled());
    EXPECT_EQ(view->body()->empty()->button()->label(), "Finding rivals…");
    // Both parts are needed: the search must have ended, and exactly one reload must have been
    // sent after it.
    ASSERT_TRUE(TestKit::spinUntil([&] { return !view->model().adding() && watches() == before + 1; }));
    // The message has a wait of its own, since it can reach the screen later than the model's
    // state.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->body()->empty()->failure() != nullptr; }));
    EXPECT_EQ(view->body()->empty()->failure()->text(), WatchModel::kNobodyFound);
    EXPECT_TRUE(view->body()->empty()->button()->isEnabled());
    std::lock_guard lock(mutex);
    // Compares the whole command, so a wrong country or a changed order of arguments fails as well
    // as a second search.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), Engine::Command{"add-app", "rivals", "7654321", "--cc", "us"}), 1);
}

TEST_F(WatchLive, AFailedFirstLoadShowsTheErrorPanel) {
    // Answers each command with an error in place of the fixture's runner. It is declared before
    // the view, which holds a pointer to it and is therefore destroyed first.
    FeedRunner failing{[](const Engine::Command&) { return std::string(R"({"ok":false,"error":"no such table: ratings"})"); },
                       nullptr, ring};
    WatchView view(AppRow{"1234567", "app", "App"}, "us", &failing);
    view.resize(900, 600);
    view.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.model().failed().has_value(); }));
    QApplication::processEvents();
    // The cast gives null for any other kind of content, so this checks which panel is showing and
    // not just that there is one.
    EXPECT_NE(dynamic_cast<WatchError*>(view.content()), nullptr);
    EXPECT_TRUE(view.pickerRow()->isHidden());
}

// 1400 fits four tiles in one row and 900 makes two pairs. At 700, with the gap removed, three
// tiles are left, so the second row holds one, which must keep to its half instead of stretching.
TEST_F(WatchLive, TilesFollowTheWidthClass) {
    struct Case {
        int width;
        bool gap;
        int rows;          // distinct tile rows
        bool loneHalf;     // the last tile keeps half the row
    } cases[] = {{1400, true, 1, false}, {900, true, 2, false}, {700, false, 2, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        auto view = board("1234567", c.width);
        // A copy, so that removing the gap leaves the model's own feed as it was.
        WatchFeed feed = *view->model().feed();
        if (!c.gap) feed.gap.reset();
        view->body()->setState(feed, false, std::nullopt);
        // Taken after setState(), which may replace the tiles.
        const auto& tiles = view->body()->tiles();
        ASSERT_EQ(tiles.size(), c.gap ? 4u : 3u);
        // The rival icons arrive from the image host at their own time and
        // grow their tile; the row settles once the layout has run again.
        TestKit::spinUntil([&] { return tiles[0]->height() == tiles[1]->height(); }, std::chrono::seconds(5));
        // Tiles of one row share their top edge, so the number of different tops is the number of
        // rows. Mapping to the view gives them a common origin.
        std::set<int> tops;
        for (QWidget* tile : tiles) tops.insert(tile->mapTo(view.get(), QPoint(0, 0)).y());
        EXPECT_EQ(int(tops.size()), c.rows);
        // One pixel of slack covers a width that does not divide evenly in two.
        if (c.loneHalf) EXPECT_NEAR(tiles.back()->width(), tiles.front()->width(), 1);
        // Tiles of one row share the tallest height.
        EXPECT_EQ(tiles[0]->height(), tiles[1]->height());
    }
}

TEST_F(WatchLive, InAWindowTheRivalLinesScrollWithTheKitsThinBar) {
    // Used here as a source for a real feed. The body under test is built separately below, in a
    // window whose context is not marked as a snapshot.
    auto view = board("1234567", 700);
    // A window's body scrolls its lines (a picture lays them out whole); no icons to fetch.
    QWidget window;
    UiContext context = UiContext::fallback();
    context.boardWidth = 700;
    UiContext::set(&window, context);
    auto* body = new WatchBody(*view->model().feed(), "us", "1234567", std::vector<RivalAvatar>{}, false, std::nullopt,
                               {}, &window);
    // Without this check the next one could pass for the wrong reason: a body with nothing to
    // scroll has no stock scroll bars either.
    ASSERT_GT(StockScrollBars::scrollingAreas(*body), 0);
    EXPECT_EQ(StockScrollBars::in(*body), "");
}

// Rivals take the palette slots 0 to 3 in the order of the table, and our own line takes the
// theme's accent colour.
TEST_F(WatchLive, LinesCarryTheirTintsAndHelp) {
    auto view = board("1234567", 700);
    const auto& lines = view->body()->lines();
    ASSERT_EQ(lines.size(), 5u);
    const Theme& theme = Theme::of(view.get());
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[std::size_t(i)]->tint(), Tint::palette(i, theme));
        EXPECT_FALSE(lines[std::size_t(i)]->row().ours);
    }
    EXPECT_EQ(lines.back()->tint(), theme.accent);
    // Compact: no trend column, so no trend help anywhere on the line.
    WatchLineView* top = lines.front();
    // The columns are asked for in compact form to match a board 700 wide, so the points probed
    // below need no fixed numbers.
    const auto columns = WatchRules::lineColumns(top->width(), top->height(), true);
    EXPECT_EQ(top->helpAt(columns.stars.center()), "4.80 of 5 stars");
    // 30 to the right of the column's edge is past the icon, which is 18 wide, and so on the name.
    // The help gives the full name, tagline included.
    EXPECT_EQ(top->helpAt(columns.app.topLeft() + QPointF(30, 20)), "Strava: Run & Ride");
    // The arrow is what trendHelp puts between its numbers, so probing every 5 pixels for it would
    // find trend help left on the line.
    for (double x = 0; x < top->width(); x += 5) EXPECT_FALSE(top->helpAt(QPointF(x, 20)).contains("→"));
}

// Pixels of a painted widget at its own coordinates.
QColor pixelAt(const QImage& image, double x, double y) {
    // A grabbed picture holds device pixels: at a ratio of 2, the point 10, 5 is read from pixel
    // 20, 10.
    const double scale = image.devicePixelRatio();
    return image.pixelColor(int(x * scale), int(y * scale));
}

// Adds up the differences of the three channels: 0 for equal colours, 765 for black against white.
// Alpha is left out. Callers pick the limit, tight for flat fills and wider for text, whose edges
// blend into the background.
int near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// A US row that gained `gain` ratings over the period.
WatchRow rival(std::string id, std::string name, std::int64_t gain) {
    WatchRow row;
    row.appId = std::move(id);
    row.name = std::move(name);
    row.cc = "us";
    row.points = {100, 100 + gain};
    row.gain = gain;
    return row;
}

// The strip's order differs from the table's, and Cyclemeter has no row at all. Colours handed out
// by position in the strip would therefore fail, as they have to be looked up by id.
TEST_F(WatchLive, TheIconStripWearsEachRivalsRowColourAndALeadReadsAsOne) {
    WatchFeed feed;
    feed.ok = true;
    feed.days = 30;
    feed.rivals = 4;
    // The table's order is by gain; the strip's is the rivals feed's.
    feed.rows = std::vector<WatchRow>{rival("2000002", "Komoot", 60), rival("2000001", "Strava", 40),
                                      rival("2000003", "Ride with GPS", 20)};
    feed.ours = rival("1234567", "Gearline", 90);
    // rival() leaves this flag at its default, so our own row is marked by hand.
    feed.ours->ours = true;
    // Komoot's 60 against our 90 is about 0.67. Being below 1 is what turns the tile to the
    // wording for a lead.
    feed.gap = 0.7;
    feed.gapName = "Komoot";
    const std::vector<RivalAvatar> avatars{{"2000001", "Strava", std::nullopt},
                                           {"2000005", "Cyclemeter", std::nullopt},
                                           {"2000002", "Komoot", std::nullopt},
                                           {"2000003", "Ride with GPS", std::nullopt}};
    QWidget window;
    UiContext context = UiContext::fallback();
    context.snapshot = true;
    context.boardWidth = 900;  // medium: the rivals tile lays its icons beside its text
    UiContext::set(&window, context);
    auto* body = new WatchBody(feed, "us", "1234567", avatars, false, std::nullopt, {}, &window);
    body->resize(900, 700);
    window.resize(900, 700);
    window.show();
    QApplication::processEvents();
    const Theme& theme = Theme::of(body);
    ASSERT_EQ(body->tiles().size(), 4u);

    // Each lettered tile in the strip: 22 points, three quarters showing.
    QWidget* strip = body->tiles()[0];
    const QImage picture = strip->grab().toImage();
    struct Case {
        const char* rival;
        QColor colour;
    } cases[] = {{"Strava, the table's second", Tint::palette(1, theme)},
                 {"Cyclemeter, not in the table", Tint::grey()},
                 {"Komoot, the table's first", Tint::palette(0, theme)},
                 {"Ride with GPS, the table's third", Tint::palette(2, theme)}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].rival);
        // The strip starts at 12, and each icon of 22 shows three quarters, so they lie 22 × 0.75
        // = 16.5 apart. Another 4 reaches the fill to the left of the letter: the third icon is
        // read at 12 + 33 + 4 = 49.
        const QColor seen = pixelAt(picture, 12 + 16.5 * i + 4, strip->height() / 2.0);
        EXPECT_LE(near(seen, cases[i].colour), 6) << seen.name().toStdString();
    }
    // The table hands out the colours in its own order.
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(body->lines()[i]->tint(), Tint::palette(int(i), theme));

    // Our +90 against Komoot's +60: the gap tile says we lead, in the good colour.
    QWidget* gap = body->tiles()[3];
    EXPECT_EQ(gap->toolTip(), "We gained more ratings in United States than Komoot");
    const QImage gapPicture = gap->grab().toImage();
    // Smoothed text has few pixels of the exact colour, so close shades count too. More than 20 in
    // the good colour means that text is there, and a single one in the warning colour fails.
    int good = 0, warn = 0;
    for (int y = 0; y < gapPicture.height(); ++y)
        for (int x = 0; x < gapPicture.width(); ++x) {
            const QColor c = gapPicture.pixelColor(x, y);
            good += near(c, theme.goodText) < 24;
            warn += near(c, theme.warnText) < 24;
        }
    EXPECT_GT(good, 20);
    EXPECT_EQ(warn, 0);
}

// A rival line without an icon wears the rival's letter on its colour, as
// the strip's lettered tile does; a blank square would name no one.
TEST_F(WatchLive, ARivalLineWithoutAnIconShowsItsLetteredTile) {
    WatchFeed feed;
    feed.ok = true;
    feed.days = 30;
    feed.rivals = 2;
    feed.rows = std::vector<WatchRow>{rival("2000002", "Komoot", 60), rival("2000001", "Strava: Run & Ride", 40)};
    QWidget window;
    UiContext context = UiContext::fallback();
    context.snapshot = true;
    context.boardWidth = 1160;
    UiContext::set(&window, context);
    // The list of avatars is empty, so neither line has an icon to draw.
    auto* body = new WatchBody(feed, "us", "1234567", std::vector<RivalAvatar>{}, false, std::nullopt, {}, &window);
    body->resize(1160, 700);
    window.resize(1160, 700);
    window.show();
    QApplication::processEvents();
    // The feed has no row of our own, so the table holds the two rivals alone.
    ASSERT_EQ(body->lines().size(), 2u);
    for (WatchLineView* line : body->lines()) {
        SCOPED_TRACE(line->row().name);
        const QImage picture = line->grab().toImage();
        const auto columns = WatchRules::lineColumns(line->width(), line->height(), false);
        // The icon square: 18 on a side, at the left edge of the app column and centred in the
        // height of the line.
        const QRectF square(columns.app.left(), (line->height() - 18) / 2.0, 18, 18);
        int white = 0, tinted = 0;
        // Stays 2 inside each edge to keep clear of the square's border. Steps of a half reach
        // every device pixel at a ratio of 2; at a ratio of 1 they read pixels repeatedly, which
        // hardly shifts the balance between the two counts.
        for (double y = square.top() + 2; y < square.bottom() - 2; y += 0.5)
            for (double x = square.left() + 2; x < square.right() - 2; x += 0.5) {
                const QColor c = pixelAt(picture, x, y);
                white += near(c, Qt::white) < 120;
                tinted += near(c, line->tint()) < 12;
            }
        // The two checks work together. A plain coloured square fails the first for want of a
        // letter, and a blank white one fails the second, since a letter should cover less than
        // the colour around it.
        EXPECT_GT(white, 8) << "no letter in the square";
        EXPECT_GT(tinted, white) << "the square is not the rival's colour";
    }
}

}  // namespace
