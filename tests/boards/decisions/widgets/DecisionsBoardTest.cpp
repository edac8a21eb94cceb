/*
 * Exercises the decisions board as widgets: keys, focus order, layout at several widths, loading,
 * and drawing to PNG files. Most tests decode a fixed reply into a DecisionsInbox, put a
 * DecisionsBody over it inside a Host and then compare widget state with inbox state. The last
 * ones go through DecisionsView and the snapshot builder, which fetch the reply from the producer
 * themselves. Decides are answered by a fixture producer, and their effect is seen once the event
 * loop has run. Panels and buttons can be replaced as the state changes, so tests ask the body for
 * them again instead of keeping old pointers.
 */
#include "boards/decisions/widgets/DecisionsBoard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "boards/decisions/widgets/DecisionsDetail.h"
#include "boards/decisions/widgets/DecisionsPieces.h"
#include "boards/decisions/widgets/DecisionsSnapshot.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRecord.h"
#include "feeds/FeedRunner.h"
#include "feeds/FixtureProducer.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "snapshot/SnapshotRender.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"

namespace {

// Mixed kinds, stale and fresh ages, rank moves, columns, a missing part,
// predictions and none, and decided rows with and without a reading day.
const char* kFeed = R"({"ok":true,"today":"2026-11-17","items":[
 {"id":"a","src":"s","from":"growth","app":"gearline","kind":"money","title":"Raise the US budget on \"habit tracker\"",
  "date":"2026-11-14","cost":"$40 a day; cap $200","reversible":"yes, within a day","confidence":"high because the trend held",
  "found":["Installs per dollar up 30% in 7 days","Rank 4 → 2"],"plan":"Raise the daily cap from $25 to $40 for one week.",
  "missing":["loss cap"],"path":"/nonexistent/proposals/a.md","age":3,"pop":62,"cc":"us",
  "prediction":{"choice":"approve","n":3,"of":4,"because":"you approved 3 similar raises"}},
 {"id":"b","src":"s","from":"rule","app":"portfolio","kind":"dead","title":"Renew the developer membership",
  "date":"2026-11-03","cost":"$99","age":14},
 {"id":"c","src":"s","app":"tallybook","kind":"fix","title":"Fix the crash on launch in 2.3","date":"2026-10-31",
  "age":17,"from_rank":4,"stars":3,"prediction":{"choice":"dismiss-now","n":1,"of":1,"because":"same as last time"}},
 {"id":"d","src":"s","from":"seo team","app":"gearline","kind":"grow","title":"Try \"workout log\" in the subtitle",
  "date":"2026-10-18","age":30,"from_rank":12,"to_rank":6,"cols":[10,40,90,97,0]},
 {"id":"e","src":"s","from":"seo team","app":"tallybook","kind":"keep","title":"Refresh screenshots for the new device",
  "date":"2026-11-17","age":0,"prediction":{"choice":"later","n":2,"of":5,"because":"busy weeks"}}],
 "decided":[{"at":"2026-11-10T09:00","id":"z","choice":"approve","title":"Pause the DE campaign","read_on":"2026-11-17"},
            {"at":"2026-11-09","id":"y","choice":"approve","title":"Add \"budget\" to keywords"}]})";

// A top-level widget that carries the context a board is built under. It starts as a picture of
// the given width; tests that need window behaviour turn snapshot off before they create the
// board.
struct Host {
    explicit Host(double width, Appearance appearance = Appearance::light) {
        UiContext context;
        context.snapshot = true;
        context.boardWidth = width;
        context.appearance = appearance;
        // Set before a board is added, so that a board built under this widget finds its width and
        // appearance from the start.
        UiContext::set(&widget, context);
        // The desktop's colours of that appearance, as a user would see the picture.
        const Theme& theme = Theme::of(appearance);
        widget.setPalette(KitTestApp::galleryPalette(theme, theme.windowBackground));
        widget.setAutoFillBackground(true);
        widget.resize(int(width), 900);
        // The parent argument installs the layout on the widget, which owns it. Tests reach it
        // through layout() to add the board.
        new QVBoxLayout(&widget);
        widget.layout()->setContentsMargins(0, 0, 0, 0);
    }
    bool application = (KitTestApp::ensure(), true);  // before any widget
    QWidget widget;
};

struct DecisionsBoardTest : ::testing::Test {
    std::shared_ptr<FixtureProducer> producer = std::make_shared<FixtureProducer>();
    FeedErrors ring;
    // The engine answers only the added apps, which the renderer's board app rule reads.
    FeedRunner runner{[](const Engine::Command& args) -> std::string {
                          if (args.at(0) == "added-apps") return R"({"ok":true,"apps":[{"id":"1","name":"A","cc":"us"}]})";
                          throw Engine::Failure("unexpected " + args.at(0));
                      },
                      producer, ring};
    void SetUp() override {
        KitTestApp::ensure();
        // A default success for each decide. Tests that load the feed through the runner add an
        // answer for "decisions" themselves.
        producer->answer("team.py", "decide", R"({"ok":true})");
    }
    int decides() {
        int n = 0;
        // Adds 1 for each request whose first argument is exactly "decide", so fetches with
        // "decisions" are not counted.
        for (const auto& r : producer->requests()) n += r.args.at(0) == "decide";
        return n;
    }
};

// Saves a picture where the developer asked for them (a folder they made).
void keep(const QImage& image, const std::string& name) {
    // Nothing is written while the variable is unset. The result of the save is not checked, so a
    // folder that does not exist never fails a test.
    if (const char* dir = std::getenv("DECISIONS_PNG_DIR")) image.save(QString::fromStdString(std::string(dir) + "/" + name));
}

TEST_F(DecisionsBoardTest, KeysStepTabDecidesAndPassesOn) {
    Host host(1400);
    DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
    auto* body = new DecisionsBody(&inbox, &host.widget);
    host.widget.layout()->addWidget(body);
    // Gives Tab somewhere to go after the board. Without a later stop, losing the focus could not
    // be told from having nowhere to move.
    auto* after = new QLineEdit(&host.widget);
    host.widget.layout()->addWidget(after);
    host.widget.show();
    body->setFocus();
    // Focus arrives only once the window is active, which takes turns of the event loop.
    ASSERT_TRUE(TestKit::spinUntil([&] { return body->hasFocus(); }));

    struct Case {
        const char* name;
        Qt::Key key;
        std::string current;
    };
    // The steps run on from one another, starting at a: b, c, b, a, and a again because the first
    // row is the limit. Escape moves down just as the Down key does.
    const Case steps[] = {{"down", Qt::Key_Down, "b"}, {"esc skips", Qt::Key_Escape, "c"}, {"up", Qt::Key_Up, "b"},
                          {"up", Qt::Key_Up, "a"},     {"up on the first", Qt::Key_Up, "a"}};
    for (const Case& c : steps) {
        SCOPED_TRACE(c.name);
        QTest::keyClick(body, c.key);
        EXPECT_EQ(inbox.current()->id, c.current);
        // The detail is fetched after each key and must show the same item as the inbox, so the
        // two cannot drift apart.
        ASSERT_NE(body->detail(), nullptr);
        EXPECT_EQ(body->detail()->item().id, c.current);
    }
    // b has no prediction: Tab moves the focus on and sends nothing.
    QTest::keyClick(body, Qt::Key_Down);
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_FALSE(body->hasFocus());
    EXPECT_EQ(decides(), 0);
    // Tab moved the focus away, and the next keys are meant to reach the board from its own focus.
    body->setFocus();
    // c predicts "dismiss-now": Tab twice sends it once and keeps the focus.
    QTest::keyClick(body, Qt::Key_Down);
    QTest::keyClick(body, Qt::Key_Tab);
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_TRUE(body->hasFocus());
    // Waits for the item to be hidden, which marks a decide that succeeded. The count that follows
    // would be 2 if the second Tab had sent its own request.
    ASSERT_TRUE(TestKit::spinUntil([&] { return inbox.hidden().count("c") == 1; }));
    EXPECT_EQ(decides(), 1);
    EXPECT_EQ(producer->requests().back().args, (Engine::Command{"decide", "c", "dismiss-now"}));
    EXPECT_EQ(inbox.current()->id, "d");
    // Under the decided list Tab moves the focus although e has a prediction.
    inbox.select("e");
    inbox.chooseFilter(DecisionsFilter::decided);
    EXPECT_EQ(body->detail(), nullptr);
    EXPECT_EQ(body->table(), nullptr);
    body->setFocus();
    QTest::keyClick(body, Qt::Key_Tab);
    EXPECT_FALSE(body->hasFocus());
    EXPECT_EQ(decides(), 1);
}

// What a screen reader or a user would call a stop.
QString stopName(const QWidget* stop, const QWidget* body) {
    if (!stop) return "none";
    if (stop == body) return "board";
    if (!stop->objectName().isEmpty()) return stop->objectName();
    const QString text = stop->property("text").toString();
    return text.isEmpty() ? stop->accessibleName() : text;
}

// The board in a window between two fields, "before" and "after", shown.
struct Between {
    // The host starts as a picture, so its context is read back, switched to a window and stored
    // again before the body is created. Width and appearance are kept.
    Between(DecisionsInbox& inbox, double width, Appearance appearance = Appearance::light) : host(width, appearance) {
        UiContext window = UiContext::of(&host.widget);
        window.snapshot = false;
        UiContext::set(&host.widget, window);
        // The fields and the board are created in the order they are stacked, because Qt's default
        // tab order follows creation.
        before = new QLineEdit(&host.widget);
        before->setObjectName("before");
        host.widget.layout()->addWidget(before);
        body = new DecisionsBody(&inbox, &host.widget);
        host.widget.layout()->addWidget(body);
        auto* after = new QLineEdit(&host.widget);
        after->setObjectName("after");
        host.widget.layout()->addWidget(after);
        host.widget.show();
        // This only asks for activation. Tests must still wait for the active window before they
        // check the focus.
        host.widget.activateWindow();
    }
    Host host;
    QLineEdit* before = nullptr;
    DecisionsBody* body = nullptr;
};

// Where Tab takes no decision it moves the focus on in the page's reading
// order, over an item without a prediction and over an empty list: the
// filters, the board's list, the detail's buttons; Shift+Tab never decides,
// even over a prediction.
TEST_F(DecisionsBoardTest, TabAndShiftTabMoveOnWhereTabDecidesNothing) {
    // With no items there is no current proposal and no detail, so Tab from the board goes
    // straight to the field after it.
    const char* empty = R"({"ok":true,"today":"2026-11-17","items":[],"decided":[]})";
    struct Case {
        const char* name;
        const char* feed;
        const char* current;
        Qt::Key key;
        const char* reaches;
    };
    const Case cases[] = {{"Tab, no prediction", kFeed, "b", Qt::Key_Tab, "Approve"},
                          {"Shift+Tab, no prediction", kFeed, "b", Qt::Key_Backtab, "Filters"},
                          {"Shift+Tab over a prediction", kFeed, "a", Qt::Key_Backtab, "Filters"},
                          {"Tab, an empty list", empty, nullptr, Qt::Key_Tab, "after"},
                          {"Shift+Tab, an empty list", empty, nullptr, Qt::Key_Backtab, "Filters"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(c.feed), {&runner, {}});
        Between window(inbox, 1000);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.host.widget));
        DecisionsBody* body = window.body;
        if (c.current) inbox.select(c.current);
        // Guards the case itself: an item must be current exactly when the case names one, or the
        // key would be tested over the wrong state.
        ASSERT_EQ(inbox.current() != nullptr, c.current != nullptr);
        QApplication::processEvents();  // a new page shows on the loop's next turn
        body->setFocus(Qt::TabFocusReason);
        // Backtab is sent with Shift held, as a real keyboard sends it.
        QTest::keyClick(body, c.key, c.key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        EXPECT_EQ(stopName(QApplication::focusWidget(), body), c.reaches);
        // The producer is shared by the cases, so this also catches a decide sent late by an
        // earlier one.
        EXPECT_EQ(decides(), 0);
    }
}

// The page is built again as the selection and the filter change; each time
// its stops follow the board in reading order, the filters column among
// them, where the arrows choose a row under a ring, and a rebuild leaves the
// focus where it was.
TEST_F(DecisionsBoardTest, TheStopsFollowTheReadingOrderAfterEveryRebuild) {
    // The producer outlives both rounds, so the decide count at the end is 1 after light and 2
    // after dark.
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        SCOPED_TRACE(appearance == Appearance::dark ? "dark" : "light");
        DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
        Between window(inbox, 1400, appearance);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window.host.widget));
        DecisionsBody* body = window.body;
        QWidget* before = window.before;
        // Over items without a prediction, where Tab passes the board.
        auto walk = [&] {
            QStringList names;
            // The stops are QPointers, so one deleted during the walk reads as null and appears as
            // "none" in the list.
            for (const QPointer<QWidget>& stop : FocusWalk::tabStops(before, 12)) names << stopName(stop, body);
            return names.join(", ").toStdString();
        };
        // Going to the decided list and back replaces the page, so the order checked next is that
        // of a rebuilt board. Neither b nor d has a path, which is why no "Ask why" stands after
        // Later.
        inbox.chooseFilter(DecisionsFilter::decided);
        inbox.chooseFilter(DecisionsFilter::forYou);
        inbox.select("b");  // the page is built again
        EXPECT_EQ(walk(), "Filters, board, Approve, Dismiss…, Later, after");
        inbox.select("d");  // the detail's content alone is built again
        EXPECT_EQ(walk(), "Filters, board, Approve, Dismiss…, Later, after");

        QWidget* nav = nullptr;
        // Looked up after the rebuilds, because a pointer taken earlier could belong to a page
        // that has been replaced.
        for (QWidget* widget : body->findChildren<QWidget*>())
            if (widget->accessibleName() == "Filters") nav = widget;
        ASSERT_TRUE(nav);
        EXPECT_TRUE(FocusWalk::ringShows(nav, "decisions-filters"));
        QTest::keyClick(nav, Qt::Key_Down);
        EXPECT_EQ(inbox.view(), DecisionsFilter::money);
        QTest::keyClick(nav, Qt::Key_End);
        ASSERT_TRUE(inbox.source());
        // Compared with the inbox's own last proposer instead of a fixed name: growth, rule and
        // the empty name have one item each, and their order is not this test's concern.
        EXPECT_EQ(*inbox.source(), inbox.proposers().back().first);
        // Up from the first proposer is the last filter, the decided list: a new page.
        while (inbox.source()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        EXPECT_EQ(inbox.view(), DecisionsFilter::decided);
        EXPECT_EQ(body->table(), nullptr);
        EXPECT_EQ(stopName(QApplication::focusWidget(), body), "Filters");
        // A replaced column could still carry the right name, so this checks that the focused one
        // belongs to the current body.
        EXPECT_TRUE(body->isAncestorOf(QApplication::focusWidget()));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        EXPECT_EQ(inbox.view(), DecisionsFilter::forYou);
        EXPECT_EQ(stopName(QApplication::focusWidget(), body), "Filters");

        // Later pressed from the keys: the focus stays on the board.
        inbox.select("b");
        ASSERT_TRUE(body->detail());
        EXPECT_TRUE(FocusWalk::ringSeen(body->detail()->approve(), "decisions-approve"));
        body->detail()->later()->setFocus(Qt::TabFocusReason);
        // Space presses the focused button. The decide then removes b and changes the detail under
        // the focus, which must not leave the board.
        QTest::keyClick(body->detail()->later(), Qt::Key_Space);
        ASSERT_TRUE(TestKit::spinUntil([&] { return !inbox.busy(); }));
        QWidget* focused = QApplication::focusWidget();
        EXPECT_TRUE(focused == body || body->isAncestorOf(focused)) << stopName(focused, body).toStdString();
        EXPECT_EQ(decides(), appearance == Appearance::dark ? 2 : 1);  // Later, once in each appearance
    }
}

TEST_F(DecisionsBoardTest, InAWindowTheTableScrollsWithTheKitsBarAndTheDetailShowsOnlyTheCurrentProposal) {
    Host host(1400);
    UiContext window = UiContext::of(&host.widget);
    // The host starts as a picture, and this has to change before the body is built for it to be
    // laid out as a window.
    window.snapshot = false;
    UiContext::set(&host.widget, window);
    DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
    auto* body = new DecisionsBody(&inbox, &host.widget);
    host.widget.layout()->addWidget(body);
    host.widget.show();
    ASSERT_NE(body->table(), nullptr);
    // Makes sure something does scroll; otherwise the next check could pass simply because there
    // are no bars at all.
    ASSERT_GT(StockScrollBars::scrollingAreas(*body->table()), 0);
    EXPECT_EQ(StockScrollBars::in(*body), "");

    // Moving on replaces the detail's content at once, not after the event loop's next turn.
    auto titles = [&] {
        QStringList shown;
        for (QLabel* label : body->detail()->findChildren<QLabel*>()) shown << label->text();
        return shown;
    };
    ASSERT_TRUE(titles().contains("Raise the US budget on \"habit tracker\""));
    body->setFocus();
    // No events are processed between this key and the checks. Adding a turn of the loop here
    // would hide a late replacement.
    QTest::keyClick(body, Qt::Key_Down);
    EXPECT_TRUE(titles().contains("Renew the developer membership"));
    EXPECT_FALSE(titles().contains("Raise the US budget on \"habit tracker\""));
}

TEST_F(DecisionsBoardTest, TheEvidenceHeadingAndItsAreaShowOnlyOverSomethingToShow) {
    Host host(1400);
    UiContext window = UiContext::of(&host.widget);
    window.snapshot = false;
    UiContext::set(&host.widget, window);
    // Kept as a separate copy, from which the cases take items and change them without touching
    // the inbox.
    DecisionsFeed feed = FeedRecord::decodeJson<DecisionsFeed>(kFeed);
    DecisionsInbox inbox(feed, {&runner, {}});
    auto* body = new DecisionsBody(&inbox, &host.widget);
    host.widget.layout()->addWidget(body);
    host.widget.show();
    // Returns a copy of the item. The id must be one of the feed's, because the search result is
    // used without a check.
    auto item = [&](const std::string& id) {
        return *std::find_if(feed.items->begin(), feed.items->end(), [&](const DecisionItem& i) { return i.id == id; });
    };
    DecisionItem planOnly = item("b");
    planOnly.plan = "Renew before the 30th.";
    // A list that is present but empty differs from b's absent one, and it must hide the heading
    // in the same way.
    DecisionItem emptyFound = item("b");
    emptyFound.found = std::vector<std::string>{};
    struct Case {
        const char* name;
        DecisionItem item;
        bool evidence;
        bool plan;
    };
    const Case cases[] = {{"found lines and a plan", item("a"), true, true},
                          {"a rank move alone", item("c"), true, false},
                          {"nothing", item("b"), false, false},
                          {"an empty list of found lines", emptyFound, false, false},
                          {"a plan alone", planOnly, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecisionsDetail* detail = body->detail();
        // Puts the item into the panel directly, bypassing the inbox, so shapes that are not in
        // the feed can be shown too.
        detail->present(c.item, false, std::nullopt);
        QCoreApplication::processEvents();
        // isVisibleTo asks whether the label would show if the detail did, so a label hidden by
        // any parent inside the panel counts as absent.
        auto shown = [&](const QString& text) {
            for (QLabel* label : detail->findChildren<QLabel*>())
                if (label->text() == text && label->isVisibleTo(detail)) return true;
            return false;
        };
        EXPECT_EQ(shown("Evidence"), c.evidence);
        EXPECT_EQ(shown("If you approve"), c.plan);
        // No scroll area stands empty between the title and the facts.
        EXPECT_EQ(detail->findChildren<QAbstractScrollArea*>().size(), c.evidence || c.plan ? 1u : 0u);
        // The buttons keep their place at the panel's foot.
        EXPECT_GT(detail->approve()->mapTo(detail, QPoint(0, detail->approve()->height())).y(),
                  detail->height() - 30);
        keep(detail->grab().toImage(), std::string("detail-") + c.name + ".png");
    }
}

TEST_F(DecisionsBoardTest, ButtonsFollowBusyAndAskWhyNeedsAPath) {
    Host host(1400);
    // No reload callback is given, so approving a hides it and fetches nothing.
    DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
    auto* body = new DecisionsBody(&inbox, &host.widget);
    host.widget.layout()->addWidget(body);
    DecisionsDetail* detail = body->detail();
    ASSERT_NE(detail, nullptr);
    // a is current first and has a path. The button is absent, not disabled, for an item without
    // one.
    ASSERT_NE(detail->askWhy(), nullptr);
    EXPECT_EQ(detail->askWhy()->text(), "Ask why");
    QStringList items;
    for (QAction* action : detail->dismiss()->menu()->actions()) items << action->text();
    EXPECT_EQ(items, (QStringList{"Not now", "Wrong", "Never again (becomes a rule)"}));

    detail->approve()->click();
    // Busy is set within the click itself, before a reply can arrive, so the disabled buttons can
    // be checked without waiting.
    EXPECT_TRUE(inbox.busy());
    // Fetched again after each change of state, because the panel may have been replaced.
    detail = body->detail();
    EXPECT_FALSE(detail->approve()->isEnabled());
    EXPECT_FALSE(detail->dismiss()->isEnabled());
    EXPECT_FALSE(detail->later()->isEnabled());
    // Ask why takes no decision, so it stays usable while one is in flight.
    EXPECT_TRUE(detail->askWhy()->isEnabled());
    ASSERT_TRUE(TestKit::spinUntil([&] { return !inbox.busy(); }));
    detail = body->detail();
    EXPECT_EQ(detail->item().id, "b");
    EXPECT_TRUE(detail->approve()->isEnabled());
    EXPECT_EQ(detail->askWhy(), nullptr) << "b has no path";
    detail->later()->click();
    ASSERT_TRUE(TestKit::spinUntil([&] { return !inbox.busy(); }));
    EXPECT_EQ(producer->requests().back().args, (Engine::Command{"decide", "b", "later"}));
    // Both ids stay in the set, because deciding b does not forget the earlier a.
    EXPECT_EQ(inbox.hidden(), (std::set<std::string>{"a", "b"}));
}

TEST_F(DecisionsBoardTest, LayoutByWidthClass) {
    struct Case {
        double width;
        int navWidth;
        int detailWidth;  // 0: no fixed width
        int tableHeight;  // 0: fills the free height
    };
    // Outside the wide class the table ends under its five rows.
    const int fitted = int(std::ceil(DecisionsPieces::kHeaderHeight + 5 * DecisionsPieces::kRowHeight + 1));
    const Case cases[] = {{1400, 210, 400, 0}, {1000, 190, 0, fitted}, {600, 0, 0, fitted}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        Host host(c.width);
        DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
        auto* body = new DecisionsBody(&inbox, &host.widget);
        host.widget.layout()->addWidget(body);
        host.widget.show();
        // The layout gives the widgets their sizes during this turn, and the widths and heights
        // below are read from them.
        QCoreApplication::processEvents();
        ASSERT_NE(body->detail(), nullptr);
        // Equal minimum and maximum mean the width is fixed and is compared; otherwise 0 stands
        // for a width left to the layout. The table's height is read in the same way.
        EXPECT_EQ(body->detail()->minimumWidth() == body->detail()->maximumWidth() ? body->detail()->width() : 0,
                  c.detailWidth);
        EXPECT_EQ(body->table()->minimumHeight() == body->table()->maximumHeight() ? body->table()->height() : 0,
                  c.tableHeight);
        QImage picture = host.widget.grab().toImage();
        keep(picture, "board-" + std::to_string(int(c.width)) + ".png");
    }
}

// At the widths a window gives the board (900, and 1160 in a 1400 window)
// and at 1400, in a picture and in the window: the tiles share their rows
// evenly, the titles keep their room, and the detail panel with its buttons
// lies whole inside the board's first screen.
TEST_F(DecisionsBoardTest, EveryWidthReadsWhole) {
    // Font metrics need the application, which SetUp has created by now.
    const QFontMetricsF callout(DecisionsPieces::callout());
    for (double width : {900.0, 1100.0, 1160.0, 1400.0}) {
        for (bool snapshot : {true, false}) {
            SCOPED_TRACE(std::to_string(int(width)) + (snapshot ? " picture" : " window"));
            Host host(width);
            UiContext context = UiContext::of(&host.widget);
            context.snapshot = snapshot;
            UiContext::set(&host.widget, context);
            // Sets the height of the first screen. The panel and its buttons must fit within these
            // 820 pixels at each width.
            host.widget.resize(int(width), 820);
            DecisionsInbox inbox(FeedRecord::decodeJson<DecisionsFeed>(kFeed), {&runner, {}});
            auto* body = new DecisionsBody(&inbox, &host.widget);
            host.widget.layout()->addWidget(body);
            host.widget.show();
            // Changes settle over several turns: a page shows on the turn after it is built, and
            // its layout may need another.
            for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
            keep(host.widget.grab().toImage(),
                 "whole-" + std::to_string(int(width)) + (snapshot ? "" : "-window") + ".png");

            // The four tiles: one row, or rows of two; never three and one.
            QStringList tips;
            // The tiles are recognised by their tooltips, so each tip must belong to one tile and
            // to no other widget in the body.
            for (auto tile : {DecisionsPieces::Tile::waiting, DecisionsPieces::Tile::older,
                              DecisionsPieces::Tile::predicted, DecisionsPieces::Tile::measured})
                tips << DecisionsPieces::tileTip(tile);
            std::map<int, int> perRow;
            // Tiles with the same top edge count as one row. The map is sorted by that edge, so
            // its first entry is the top row.
            for (QWidget* tile : body->findChildren<QWidget*>())
                if (tips.contains(tile->toolTip())) ++perRow[tile->mapTo(body, QPoint(0, 0)).y()];
            int tiles = 0;
            for (const auto& row : perRow) tiles += row.second;
            // Without this, finding no tiles at all would pass the evenness check below.
            ASSERT_EQ(tiles, 4);
            // Each row must hold as many as the top one. Four in one row passes and so does two
            // and two, but three and one fails at the second row.
            for (const auto& [y, n] : perRow) EXPECT_EQ(n, perRow.begin()->second) << "row at " << y;

            // Every title of up to 33 characters shows whole in its row.
            auto* table = qobject_cast<QAbstractScrollArea*>(body->table());
            ASSERT_NE(table, nullptr);
            // Worked out from the viewport, the width the rows really have, not from the table's
            // outer width.
            const auto columns = DecisionsPieces::columns(table->viewport()->width(), body->widthClass());
            EXPECT_GE(columns.decisionWidth, DecisionsPieces::kTitleRoom);
            for (const DecisionItem* item : inbox.shown()) {
                const QString title = QString::fromStdString(item->title);
                // Longer titles may be cut. The subtitle proposal has exactly 33 characters and is
                // checked, while the two of 38 are skipped.
                if (title.size() <= 33) EXPECT_GE(columns.decisionWidth, callout.horizontalAdvance(title)) << item->title;
            }

            // The detail panel and its buttons lie whole on the first screen.
            DecisionsDetail* detail = body->detail();
            ASSERT_NE(detail, nullptr);
            // Mapped to the host, because the question is whether the panel fits the window and
            // not just its parent.
            const QRect panel(detail->mapTo(&host.widget, QPoint(0, 0)), detail->size());
            EXPECT_TRUE(host.widget.rect().contains(panel)) << panel.x() << "," << panel.y() << " " << panel.width()
                                                            << "x" << panel.height();
            // The current item is a, which has a path, so the fourth button is expected as well.
            for (QPushButton* button : {detail->approve(), detail->dismiss(), detail->later(), detail->askWhy()}) {
                ASSERT_NE(button, nullptr);
                const QRect shown(button->mapTo(detail, QPoint(0, 0)), button->size());
                EXPECT_TRUE(detail->rect().contains(shown)) << button->text().toStdString();
                // A button narrower than its size hint would cut its label, even when it lies
                // inside the panel.
                EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
            }
        }
    }
}

TEST_F(DecisionsBoardTest, NoProducerShowsTheSentenceWithRetry) {
    // The null producer is the condition under test. The runner must turn it into an error on
    // screen when the view asks for the feed.
    FeedRunner bare([](const Engine::Command&) -> std::string { throw Engine::Failure("no engine here"); }, nullptr,
                    ring);
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        Host host(1400, appearance);
        auto* view = new DecisionsView(&bare, &host.widget);
        host.widget.layout()->addWidget(view);
        host.widget.show();
        ASSERT_TRUE(TestKit::spinUntil([&] { return view->loader().shown() == LoaderView::Shown::error; }));
        ASSERT_TRUE(view->loader().error().has_value());
        // Only part of the message is compared, so the rest of the sentence can change without
        // breaking this test.
        EXPECT_NE(view->loader().error()->find("No feed producer is set up"), std::string::npos)
            << *view->loader().error();
        EXPECT_NE(view->findChild<ErrorBox*>(), nullptr);
        keep(host.widget.grab().toImage(),
             std::string("no-producer-") + (appearance == Appearance::dark ? "dark" : "light") + ".png");
    }
}

TEST_F(DecisionsBoardTest, TheViewKeepsItsStateAcrossAReload) {
    producer->answer("team.py", "decisions", kFeed);
    Host host(1400);
    auto* view = new DecisionsView(&runner, &host.widget);
    host.widget.layout()->addWidget(view);
    host.widget.show();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->loader().shown() == LoaderView::Shown::content; }));
    view->inbox().chooseFilter(DecisionsFilter::stale);
    view->inbox().select("d");
    // Read before the reload, so that the wait below needs a newer value and cannot be met by the
    // first load.
    int before = view->loader().tick();
    view->loader().reload();
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->loader().tick() > before; }));
    ASSERT_TRUE(TestKit::spinUntil([&] {
        int n = 0;
        for (const auto& r : producer->requests()) n += r.args.at(0) == "decisions";
        // Needs both the second fetch and shown content; content alone could still be that of the
        // first reply.
        return n == 2 && view->loader().shown() == LoaderView::Shown::content;
    }));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->inbox().view(), DecisionsFilter::stale);
    // Stale shows c and d, and a lost selection would fall back to c. Seeing d proves that the
    // selection itself came through the reload.
    EXPECT_EQ(view->inbox().current()->id, "d");
    // Approval reloads the feed through the loader.
    view->inbox().decide(*view->inbox().current(), "approve");
    ASSERT_TRUE(TestKit::spinUntil([&] {
        int n = 0;
        for (const auto& r : producer->requests()) n += r.args.at(0) == "decisions";
        return n == 3;
    }));
}

// The renderer's builder over the producer's reply, written as PNGs.
TEST_F(DecisionsBoardTest, TheSnapshotBuilderDrawsTheReply) {
    producer->answer("team.py", "decisions", kFeed);
    // The snapshot's data and runner are shared by the whole process, so data left by an earlier
    // test is dropped before this runner is set.
    Snapshot::resetData();
    Snapshot::setRunner(&runner);
    DecisionsSnapshot::install();
    TestKit::TempDir out;
    struct Case {
        double width;
        Appearance appearance;
        const char* name;
    };
    const Case cases[] = {{1400, Appearance::light, "wide-light.png"},
                          {1400, Appearance::dark, "wide-dark.png"},
                          {700, Appearance::light, "compact-light.png"},
                          {700, Appearance::dark, "compact-dark.png"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The output path lies in the temporary folder and a copy goes out through keep(), so the
        // test writes nothing lasting unless it is asked to.
        Snapshot::Job job{"Decisions", "*", (out / c.name).string(), c.width};
        job.appearance = c.appearance == Appearance::dark ? Snapshot::Appearance::dark : Snapshot::Appearance::light;
        // Builds the screen so that its widgets can be examined. The later render call takes only
        // the job and writes the file.
        auto screen = Snapshot::make(job);
        ASSERT_TRUE(screen);
        auto* body = screen->view->findChild<DecisionsBody*>();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body->inbox().total(), 5);
        // A loader would draw its waiting state first. The builder already has the reply, so the
        // body can be drawn in one pass.
        EXPECT_EQ(screen->view->findChildren<LoaderView*>().size(), 0u) << "the body is drawn directly";
        Snapshot::render(job);
        QImage image(QString::fromStdString(job.out));
        // Reading the file back shows that it was written and is a valid image.
        ASSERT_FALSE(image.isNull());
        keep(image, c.name);
    }
    // Without the producer's answer the job fails with the feed's message.
    Snapshot::resetData();
    auto empty = std::make_shared<FixtureProducer>();
    runner.setProducer(empty);
    try {
        Snapshot::make({"Decisions", "*", (out / "none.png").string(), 1400});
        // Reached only if make() returns, because without this line a missing exception would let
        // the test pass.
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "No sample data for team.py decisions.");
    }
    // The runner is a member of this fixture and is about to be destroyed, so the shared pointer
    // to it must be cleared first.
    Snapshot::setRunner(nullptr);
    Snapshot::resetData();
}

}  // namespace

