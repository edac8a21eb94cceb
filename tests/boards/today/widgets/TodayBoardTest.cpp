/*
 * Builds the today board's widgets from sample or scripted feeds and checks what they show, which
 * clicks and keys they answer, and how they behave when a load fails. Most tests put the widget in
 * a host whose UiContext carries the board width and snapshot flag, and look for the expected
 * child widgets by type. Clicks come back through callbacks that push app ids or sections into
 * local vectors, so both the target and the order are checked. The reload test goes through a
 * FeedRunner with a fixture producer and has to spin the event loop until each answer reaches the
 * view.
 */
#include "boards/today/widgets/TodayBoard.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>

#include "boards/today/widgets/TodayStates.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "support/EventLoop.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"

namespace {

// A host of a given board width, as the window or the renderer sets it.
struct Host {
    explicit Host(double width, bool snapshot = true) {
        UiContext context;
        context.snapshot = snapshot;
        context.boardWidth = width;
        // The context is put on the widget here in the constructor, before a test can give it a
        // child, so a board built under this host finds its width already set.
        UiContext::set(&widget, context);
        widget.resize(int(width), 900);
    }
    // Members are built in declaration order, so this one has to stay above the widget: Qt aborts
    // when a QWidget is created without a QApplication. The comma expression runs the call and
    // then yields true, only to have something to store.
    bool application = (KitTestApp::ensure(), true);  // before any widget
    QWidget widget;
};

TEST(TodayBoard, ColumnsByWidth) {
    struct Case {
        double width;
        int events, apps;
    };
    // The widths come in pairs on both sides of a step: 1100 and 1099, 800 and 799, 600 and 599.
    // At 1099 the events drop from five columns to four and the apps from four to three.
    const Case cases[] = {{1400, 5, 4}, {1100, 5, 4}, {1099, 4, 3}, {800, 4, 3},
                          {799, 3, 2},  {600, 3, 2},  {599, 2, 1},  {590, 2, 1}, {320, 2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        TodayColumns columns = todayColumns(widthClass(c.width), c.width);
        EXPECT_EQ(columns.events, c.events);
        EXPECT_EQ(columns.apps, c.apps);
        Host host(c.width);
        TodaySkeleton skeleton(&host.widget);
        // The skeleton holds two rows of placeholders for each grid, so a width of 1100 gives 10
        // events and 8 apps, and 320 gives 4 and 2.
        EXPECT_EQ(skeleton.placeholders().events, 2 * c.events);
        EXPECT_EQ(skeleton.placeholders().apps, 2 * c.apps);
        // Four header cards stand from 800 upwards, while anything narrower gets a single one.
        EXPECT_EQ(skeleton.headerCards(), c.width < 800 ? 1 : 4);
    }
}

// The cards of a grid's first row.
int firstRow(QWidget* body, const char* name) {
    auto* grid = body->findChild<QWidget*>(name);
    auto* layout = grid ? qobject_cast<QGridLayout*>(grid->layout()) : nullptr;
    // A missing widget or a layout of another kind gives -1, which no expected column count
    // equals, whereas a grid without cards gives 0.
    if (!layout) return -1;
    int n = 0;
    for (int i = 0; i < layout->count(); ++i) {
        int row, column, rows, columns;
        layout->getItemPosition(i, &row, &column, &rows, &columns);
        // Counting the items in row 0 gives the columns in use only when that row is full, which
        // the seven events and four apps of the sample ensure at the widths tested.
        if (row == 0) ++n;
    }
    return n;
}

TEST(TodayBoard, BodyLaysOutWhatTheFeedHolds) {
    struct Case {
        const char* name;
        double width;
        bool events, apps;
        std::optional<std::string> failure;
        bool eventGrid, noEventsLine, legend, empty, error;
        int eventColumns, appColumns;
    };
    // A column count of 0 means that the first row is not checked. In "apps only" the events
    // widget is still expected, together with the line that says there are none; only when both
    // lists are missing does the empty state take over.
    const Case cases[] = {
        {"sample at 590", 590, true, true, std::nullopt, true, false, true, false, false, 2, 1},
        {"sample at 600", 600, true, true, std::nullopt, true, false, true, false, false, 3, 2},
        {"sample wide", 1400, true, true, std::nullopt, true, false, true, false, false, 5, 4},
        {"apps only", 1400, false, true, std::nullopt, true, true, true, false, false, 0, 4},
        {"events only", 1400, true, false, std::nullopt, true, false, true, false, false, 5, 0},
        {"neither", 1400, false, false, std::nullopt, false, false, false, true, false, 0, 0},
        {"failed", 1400, true, true, "boom", false, false, false, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TodayFeed feed = TodaySample::feed(false);
        // The two lists go missing in different ways: the events become an absent optional, the
        // apps a list that is there but empty.
        if (!c.events) feed.events.reset();
        if (!c.apps) feed.apps = std::vector<TodayApp>{};
        Host host(c.width);
        // The "failed" case passes a full feed along with the failure, so it shows that the
        // failure wins over cards that could have been drawn.
        auto* body = new TodayBody(feed, {}, 4, 0, {}, c.failure, {}, &host.widget);
        body->resize(int(c.width), 2000);
        body->show();
        QApplication::processEvents();
        EXPECT_EQ(body->findChild<QWidget*>("events") != nullptr, c.eventGrid);
        bool line = false;
        for (QLabel* label : body->findChildren<QLabel*>())
            line = line || label->text() == "No popular keyword crossed rank 10 this week";
        EXPECT_EQ(line, c.noEventsLine);
        EXPECT_EQ(body->findChild<TodayLegend*>() != nullptr, c.legend);
        EXPECT_EQ(body->findChild<TodayEmpty*>() != nullptr, c.empty);
        EXPECT_EQ(body->findChild<TodayError*>() != nullptr, c.error);
        // The sample holds seven events and four apps. Each count must be exact, so a card drawn
        // twice would fail here as well as a lost one.
        EXPECT_EQ(body->findChildren<EventCardView*>().size(), c.error || !c.events ? 0u : 7u);
        EXPECT_EQ(body->findChildren<AppCardView*>().size(), c.error || !c.apps ? 0u : 4u);
        if (c.eventColumns) EXPECT_EQ(firstRow(body, "events"), c.eventColumns);
        if (c.appColumns) EXPECT_EQ(firstRow(body, "apps"), c.appColumns);
        // The pulse is always there; the money tile's help tells a failure.
        auto* money = body->findChild<MoneyTileView*>();
        ASSERT_NE(money, nullptr);
        EXPECT_EQ(money->help.startsWith("Apple Ads, last 7 days: unknown"), c.failure.has_value());
        host.widget.hide();
        // Deleting the body takes it out of the host's children, so the host does not delete it a
        // second time when it goes out of scope.
        delete body;
    }
}

// The keys reach every card that a click opens, in reading order, before and
// after the board rebuilds: a counter, an event or an app card, each a button
// to a screen reader with its help as its name, shows its ring and opens
// with Space as with a click.
TEST(TodayBoard, TheKeysReachAndOpenTheCardsInReadingOrder) {
    KitTestApp::ensure();
    UiContext context;
    context.snapshot = false;
    context.boardWidth = 1400;
    FocusWalk::BetweenFields fields(context, {1400, 900});
    std::vector<std::string> opened;
    std::vector<Section> sections;
    auto* view = new TodayView({[&](const std::string& id) { opened.push_back(id); },
                                [&](Section section) { sections.push_back(section); }},
                               3, 1, TodayState::loaded(TodaySample::feed(false)), {}, &fields.window);
    ASSERT_TRUE(fields.hold(view));
    QWidget* before = fields.before;
    QWidget* after = fields.after;
    // The first pass checks the board as built, and the setCounts call at its end makes the second
    // pass check the rebuilt one.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as built" : "rebuilt");
        FocusWalk::expectReadingOrder(before, view, after);
        // The stops are collected anew in each pass, because the rebuild replaces the cards and
        // pointers from the first pass must not be used after it.
        const std::vector<QWidget*> stops = FocusWalk::treeStops(view);
        // This has to be an assertion that ends the test, since the code below indexes the list:
        // stops 0 and 1 are the counters and stop 2 is the first event.
        ASSERT_GE(stops.size(), 2u + 7u + 4u);  // two counters, seven events, four apps
        for (QWidget* stop : stops) {
            auto* tile = qobject_cast<TodayTile*>(stop);
            ASSERT_TRUE(tile) << stop->metaObject()->className();
            QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(tile);
            EXPECT_EQ(spoken->role(), QAccessible::Button);
            EXPECT_FALSE(spoken->text(QAccessible::Name).isEmpty());
        }
        EXPECT_TRUE(FocusWalk::ringShows(stops[0], "today-counter"));
        EXPECT_TRUE(FocusWalk::ringShows(stops[2], "today-event"));
        // Both records are emptied so that the second pass counts only its own key presses and not
        // those of the first.
        opened.clear();
        sections.clear();
        QTest::keyClick(stops[0], Qt::Key_Space);
        stops[2]->setFocus(Qt::TabFocusReason);
        QTest::keyClick(stops[2], Qt::Key_Space);
        // One Space on the first counter gives one section, and the Space on the event must add an
        // app id without adding another section.
        EXPECT_EQ(sections, std::vector<Section>{Section::decisions});
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0], qobject_cast<EventCardView*>(stops[2])->event().appId);
        view->setCounts(4, 1);  // the board builds its cards anew
        QApplication::processEvents();
    }
}

TEST(TodayBoard, CardsOpenTheirAppAndCountersTheirSection) {
    Host host(1400);
    std::vector<std::string> opened;
    std::vector<Section> sections;
    auto* body = new TodayBody(TodaySample::feed(false), [&](const std::string& id) { opened.push_back(id); }, 3,
                               std::nullopt, [&](Section s) { sections.push_back(s); }, std::nullopt, {},
                               &host.widget);
    body->resize(1400, 2000);
    body->show();
    QApplication::processEvents();
    auto events = body->findChildren<EventCardView*>();
    ASSERT_EQ(events.size(), 7u);
    for (EventCardView* card : events) EXPECT_TRUE(card->clickAt({5, 5}));
    auto apps = body->findChildren<AppCardView*>();
    ASSERT_EQ(apps.size(), 4u);
    // The app cards are clicked 5 pixels from their right edge and the event cards near the top
    // left, so a click need not land on the text to open the app.
    for (AppCardView* card : apps) EXPECT_TRUE(card->clickAt({card->width() - 5.0, 5}));
    std::vector<std::string> expected;
    // The expected ids are read from the cards in the order they were clicked, events before apps,
    // so the comparison covers the order as well as the ids.
    for (EventCardView* card : events) expected.push_back(card->event().appId);
    for (AppCardView* card : apps) expected.push_back(card->app().appId);
    EXPECT_EQ(opened, expected);
    for (AppCardView* card : apps) EXPECT_TRUE(card->help.endsWith(" · click to open the app"));

    auto counters = body->findChildren<CounterTileView*>();
    ASSERT_EQ(counters.size(), 2u);
    for (CounterTileView* counter : counters) counter->clickAt({10, 10});
    EXPECT_EQ(sections, (std::vector<Section>{Section::decisions, Section::reviews}));

    // Stack segments open their app; the best tile opens the best app.
    opened.clear();
    auto* money = body->findChild<MoneyTileView*>();
    auto areas = money->areas();
    // The segments run from the largest spend to the smallest, 210, 120 and 64, and the revenue
    // bar comes last. Index 1 is therefore app A, which the click below relies on. An app without
    // a known revenue shows a dash.
    ASSERT_EQ(areas.size(), 4u);  // three spending apps and the revenue bar
    EXPECT_EQ(areas[0].help, "Sample App C: $210 out · – in");
    EXPECT_EQ(areas[1].help, "Sample App A: $120 out · $140 in");
    EXPECT_EQ(areas[2].help, "Sample App B: $64 out · $31 in");
    EXPECT_EQ(areas[3].help, "Revenue floor on the same scale as spend above");
    EXPECT_EQ(money->helpAt(areas[1].rect.center()), areas[1].help);
    money->clickAt(areas[1].rect.center());
    auto* best = body->findChild<BestTileView*>();
    best->clickAt(best->areas().at(0).rect.center());
    // Both clicks lead to the same app: the second segment belongs to sample-a, and sample-a is
    // also the app of the best tile.
    EXPECT_EQ(opened, (std::vector<std::string>{"sample-a", "sample-a"}));
    host.widget.hide();
    delete body;
}

TEST(TodayBoard, AFailedReloadHidesTheHeldCardsAndOpensNoApp) {
    Host host(1400);
    auto producer = std::make_shared<FixtureProducer>();
    producer->answer("today.py", "today",
                     R"({"ok":true,"apps":[{"app_id":"a","slug":"a","name":"A","cc":"us","top10":1,"tracked":2,)"
                     R"("spend":10.0,"rev":5.0}]})");
    FeedErrors ring;
    // The engine throws on any command, so the cards that appear can only come from the producer's
    // answer.
    FeedRunner runner([](const Engine::Command&) -> std::string { throw Engine::Failure("no engine here"); },
                      producer, ring);
    std::vector<std::string> notes;
    int opened = 0;
    // The view is declared after the host and the runner and is thus destroyed first. It leaves
    // its parent by itself, so the host never tries to delete an object on the stack, and its
    // pointer to the runner stays valid throughout.
    TodayView view({[&opened](const std::string&) { ++opened; }, {}}, 1, 2, std::nullopt,
                   {&runner, [&notes](const std::string& line) { notes.push_back(line); }}, &host.widget);
    view.resize(1400, 900);
    view.setReloadToken(0);
    host.widget.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.findChild<AppCardView*>() != nullptr; }));

    producer->answer("today.py", "today", R"({"ok":false,"error":"No feed producer is set up for the today feed."})");
    // The changed token makes the view ask again, so the producer's new answer has to be in place
    // before this call.
    view.setReloadToken(1);
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.findChild<TodayError*>() != nullptr; }));
    // The model keeps the first feed after the failure, so the missing cards below are a matter of
    // what is drawn and not of lost data.
    EXPECT_TRUE(view.model().feed().has_value()) << "the older feed is still held";
    EXPECT_EQ(view.findChild<AppCardView*>(), nullptr);
    EXPECT_EQ(view.findChild<TodayLegend*>(), nullptr);
    auto* money = view.findChild<MoneyTileView*>();
    auto* best = view.findChild<BestTileView*>();
    ASSERT_TRUE(money && best);
    EXPECT_TRUE(money->areas().empty());
    EXPECT_TRUE(best->areas().empty());
    // The clicks fall near a corner, in the middle and near the right edge of both tiles. The
    // casts give the list one element type, which the loop needs.
    for (TodayTile* tile : {static_cast<TodayTile*>(money), static_cast<TodayTile*>(best)})
        for (QPointF at : {QPointF(5, 5), QPointF(tile->width() / 2.0, 70), QPointF(tile->width() - 5.0, 80)})
            tile->clickAt(at);
    EXPECT_EQ(opened, 0);
    EXPECT_EQ(money->help, "Apple Ads, last 7 days: unknown until the today feed loads");
    EXPECT_EQ(notes, std::vector<std::string>{"today: No feed producer is set up for the today feed."});

    auto* error = view.findChild<TodayError*>();
    // The same failure has two wordings: the cause is put in the user's terms, while the note and
    // the details keep the producer's own text.
    EXPECT_EQ(error->causeLabel()->text(), "No feed producer is set up for the daily overview.");
    EXPECT_FALSE(error->detailsShown());
    EXPECT_EQ(error->detailsButton()->text(), "Details");
    auto* retryLook = qobject_cast<ActionButton*>(error->retryButton());
    ASSERT_NE(retryLook, nullptr);
    EXPECT_EQ(retryLook->look(), ActionButton::Look::accent) << "Retry has the accent as on every other board";
    error->detailsButton()->click();
    EXPECT_TRUE(error->detailsShown());
    EXPECT_EQ(error->detailsButton()->text(), "Hide details");
    EXPECT_EQ(error->messageLabel()->text(), "No feed producer is set up for the today feed.");
    EXPECT_TRUE(error->messageLabel()->textInteractionFlags() & Qt::TextSelectableByMouse);
    error->detailsButton()->click();
    EXPECT_FALSE(error->detailsShown());

    // Retry shows the skeleton at once, then the answer.
    producer->answer("today.py", "today", R"({"ok":true})");
    error->retryButton()->click();
    // No event loop runs between the click and this check, so the skeleton must be put up within
    // the click itself. The answer without any apps then leads to the empty state.
    EXPECT_NE(view.findChild<TodaySkeleton*>(), nullptr);
    ASSERT_TRUE(TestKit::spinUntil([&] { return view.findChild<TodayEmpty*>() != nullptr; }));
    host.widget.hide();
}

TEST(TodayBoard, SkeletonStandsStillInSnapshotsAndUnderReducedMotion) {
    struct Case {
        bool snapshot, reduce, animates;
    };
    // Either flag alone is enough to stop the animation; it exists only when both are off.
    const Case cases[] = {{true, false, false}, {false, true, false}, {false, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.animates);
        KitTestApp::ensure();
        QWidget host;
        UiContext context;
        context.snapshot = c.snapshot;
        context.reduceMotion = c.reduce;
        UiContext::set(&host, context);
        auto* skeleton = new TodaySkeleton(&host);
        host.show();
        QApplication::processEvents();
        EXPECT_EQ(skeleton->findChild<QVariantAnimation*>() != nullptr, c.animates);
        // Full opacity is expected in all three cases, also in the one that has an animation.
        EXPECT_EQ(skeleton->opacity(), 1.0);
    }
}

TEST(TodayBoard, LegendStacksWhenItDoesNotFit) {
    KitTestApp::ensure();
    TodayLegend legend;
    EXPECT_EQ(TodayLegend::items().size(), 4);
    EXPECT_TRUE(legend.fits(1000));
    EXPECT_FALSE(legend.fits(200));
    // The four items take one line at 1000 and are stacked at 200, so the height must grow to more
    // than three times that of the single line.
    EXPECT_GT(legend.heightForWidth(200), 3 * legend.heightForWidth(1000));
}

}  // namespace
