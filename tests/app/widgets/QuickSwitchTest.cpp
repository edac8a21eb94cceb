/*
 * Drives the quick-switch card with real key and mouse events and checks what its model holds and
 * which callbacks fire. The first fixture builds a card over numbered apps on a fresh host and
 * records picks and closes, so a test opens a card, sends input and then reads those records. The
 * second seeds a database, installs the snapshot builder and looks at the picture it makes, both
 * in the process and through the executable. The builder has to be installed before a snapshot is
 * asked for.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QAccessible>
#include <QTest>
#include <QWebEngineView>

#include "app/widgets/QuickSwitch.h"
#include "app/widgets/SnapshotFixture.h"
#include "app/widgets/WidgetTestSupport.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/StockScrollBars.h"
#include "ui/kit/UiContext.h"

namespace {

namespace fs = std::filesystem;
using QuickSwitch::Card;
using QuickSwitch::Hit;

// Ids and names count from 1 while rows count from 0, so row 5 holds id "6" and the name "App 6".
// A count of 0 gives an empty list.
std::vector<AppRow> apps(int count) {
    std::vector<AppRow> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(AppRow{std::to_string(i), "added", "App " + std::to_string(i), {}, {}, {}, {}});
    return out;
}

// A card on a host, shown off screen, recording picks and closes.
class QuickSwitchCard : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }

    // A second call in the same test replaces the host, so a Card reference from an earlier call
    // must not be used again. The records are left as they are: picks and closes add up over
    // several calls unless the test resets them.
    Card& open(int appCount, bool snapshot = false) {
        host = std::make_unique<QWidget>();
        UiContext context = UiContext::fallback();
        context.snapshot = snapshot;
        // The context goes on the host before the card is built, because the snapshot flag decides
        // whether the card gets a scroller at all.
        UiContext::set(host.get(), context);
        QuickSwitchModel::Inputs inputs;
        inputs.apps = apps(appCount);
        inputs.cc = "us";
        inputs.pick = [this](const Hit::Kind& kind) { picks.push_back(kind); };
        inputs.close = [this] { ++closes; };
        card = new Card(std::move(inputs), nullptr, host.get());
        host->resize(460, 360);
        host->show();
        WidgetTest::drain();
        return *card;
    }
    // A point in the list's own coordinates, 15 pixels below the row's top: half of the 30 pixels
    // the scrolling test takes as a row's height. It fits mouse events sent to the list itself.
    QPoint rowCentre(std::size_t row) const {
        return {card->list()->width() / 2, QuickSwitch::HitList::rowTop(row) + 15};
    }

    std::unique_ptr<QWidget> host;
    Card* card = nullptr;
    std::vector<Hit::Kind> picks;
    int closes = 0;
};

// The list's accessibility is asked about every object a screen reader may
// meet, such as the web page's render item, whose class carries no type
// information; the list must answer for its own widgets only.
TEST_F(QuickSwitchCard, AWebPageTakesTheFocusOnceTheListIsAccessible) {
    // Qt WebEngine reads this when it starts up, so it has to be in the environment before the
    // first web view is made.
    setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    Card& c = open(3);
    // Asking here gives the list its accessible interface before the page's item appears, which is
    // the order under test.
    ASSERT_EQ(QAccessible::queryAccessibleInterface(c.list())->role(), QAccessible::List);
    QWebEngineView web;
    bool loaded = false;
    QObject::connect(&web, &QWebEngineView::loadFinished, [&loaded] { loaded = true; });
    web.setHtml("<input autofocus>");
    web.show();
    // Waiting for the focus proxy as well as the load matters: with a null proxy the focus
    // comparison below could hold merely because nothing has the focus.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loaded && web.focusProxy(); }, 20000));
    web.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&web));
    web.setFocus();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == web.focusProxy(); }, 5000));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(c.list())->role(), QAccessible::List);
}

TEST_F(QuickSwitchCard, ArrowsMoveTheSelectionAndReturnPicksIt) {
    Card& c = open(5);
    EXPECT_TRUE(c.field()->hasFocus());
    EXPECT_EQ(c.field()->placeholderText(), "App, country or keyword");
    EXPECT_EQ(c.field()->accessibleName(), "Go to an app, country or keyword");
    // The selection starts at row 0, three Downs bring it to 3 and one Up back to 2, which is the
    // app with id "3".
    for (int i = 0; i < 3; ++i) QTest::keyClick(c.field(), Qt::Key_Down);
    QTest::keyClick(c.field(), Qt::Key_Up);
    EXPECT_EQ(c.model().selection(), 2);
    QTest::keyClick(c.field(), Qt::Key_Return);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (Hit::Kind{Hit::Kind::Case::app, "3"}));
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickSwitchCard, ScreenReadersSeeTheRowsTheirSelectionAndCanPressOne) {
    Card& c = open(3);
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(c.list());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->role(), QAccessible::List);
    ASSERT_EQ(list->childCount(), 3);
    // Reads the child count and the states anew on each call, so the same lambda serves before and
    // after the selection moves.
    auto selected = [&] {
        std::vector<bool> out;
        for (int i = 0; i < list->childCount(); ++i) out.push_back(list->child(i)->state().selected);
        return out;
    };
    EXPECT_EQ(list->child(0)->text(QAccessible::Name), QString::fromStdString(c.model().results()[0].title));
    EXPECT_EQ(list->child(0)->text(QAccessible::Description), "app");
    EXPECT_EQ(list->indexOfChild(list->child(2)), 2);
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
    QTest::keyClick(c.field(), Qt::Key_Down);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));

    // Fewer rows after typing: the list shrinks with them.
    QTest::keyClicks(c.field(), "zzz");
    EXPECT_EQ(list->childCount(), 0);
    // An empty query lists all apps again, so the three rows return without the card being
    // reopened.
    c.field()->clear();
    ASSERT_EQ(list->childCount(), 3);

    // The press goes to row 2 through its own interface, with no key that would move the selection
    // there first; the pick must be that row's.
    list->child(2)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], c.model().results()[2].kind);
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickSwitchCard, EscapeAndTheEscButtonCloseWithoutPicking) {
    struct Case {
        const char* name;
        bool button;
    };
    for (const Case& c : {Case{"Escape", false}, Case{"esc button", true}}) {
        SCOPED_TRACE(c.name);
        // The fixture's counter outlives a pass of the loop, so it starts again at 0. The picks
        // are not cleared, since they must stay empty over both cases.
        closes = 0;
        Card& card = open(3);
        QTest::keyClick(card.field(), Qt::Key_Down);
        if (c.button) {
            EXPECT_EQ(card.closeButton()->accessibleName(), "Close");
            card.closeButton()->click();
        } else {
            QTest::keyClick(card.field(), Qt::Key_Escape);
        }
        EXPECT_EQ(closes, 1);
        EXPECT_TRUE(picks.empty());
    }
}

TEST_F(QuickSwitchCard, AClickPicksTheRowUnderItWhateverIsSelected) {
    Card& c = open(8);
    QTest::keyClick(c.field(), Qt::Key_Down);
    // Down has put the selection on row 1, and the click lands on row 5. The pick has to be id
    // "6", not the selected "2".
    QTest::mouseClick(c.list(), Qt::LeftButton, {}, rowCentre(5));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (Hit::Kind{Hit::Kind::Case::app, "6"}));
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickSwitchCard, TypingStartsOverAndNothingMatchingSaysSo) {
    Card& c = open(12);
    QTest::keyClick(c.field(), Qt::Key_Down);
    QTest::keyClick(c.field(), Qt::Key_Down);
    QTest::keyClicks(c.field(), "app 1");
    EXPECT_EQ(c.model().query(), "app 1");
    EXPECT_EQ(c.model().selection(), 0);
    EXPECT_FALSE(c.emptyLine()->isVisible());
    // rowTop of the shown count is where one more row would begin. Taking the count from the model
    // keeps the check independent of how many apps match.
    EXPECT_EQ(c.list()->height(), QuickSwitch::HitList::rowTop(c.model().shownCount()) - 1 + 6);

    // The keys are added to the text already there, making the query "app 1qqq". With no row left,
    // Return neither picks nor closes.
    QTest::keyClicks(c.field(), "qqq");
    EXPECT_TRUE(c.emptyLine()->isVisible());
    EXPECT_EQ(c.emptyLine()->text(), "Nothing matches");
    EXPECT_FALSE(c.list()->isVisible());
    QTest::keyClick(c.field(), Qt::Key_Return);
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(closes, 0);
}

TEST_F(QuickSwitchCard, TheSelectedRowIsScrolledIntoSight) {
    struct Case {
        const char* name;
        bool grows;  // the list grows just before the keys, with no event turn between
    };
    for (const Case& k : {Case{"listed at once", false}, Case{"grown just now", true}}) {
        SCOPED_TRACE(k.name);
        Card& c = open(k.grows ? 3 : 25);
        ASSERT_TRUE(c.scroller());
        QScrollBar* bar = c.scroller()->verticalScrollBar();
        EXPECT_EQ(bar->value(), 0);
        // The card has been laid out for 3 rows when 22 more arrive, and the keys follow before
        // any posted layout event can run. Scrolling must still reach row 19.
        if (k.grows) c.model().setApps(apps(25));
        for (int i = 0; i < 19; ++i) QTest::keyClick(c.field(), Qt::Key_Down);
        ASSERT_EQ(c.model().highlighted(), 19);
        const int top = QuickSwitch::HitList::rowTop(19);
        EXPECT_GT(bar->value(), 0);
        // Together these two lines say the whole row is in view: its top is not above the
        // viewport, and its bottom, 30 pixels lower, is not below it.
        EXPECT_LE(bar->value(), top);
        EXPECT_GE(bar->value() + c.scroller()->viewport()->height(), top + 30);
        for (int i = 0; i < 19; ++i) QTest::keyClick(c.field(), Qt::Key_Up);
        EXPECT_LE(bar->value(), QuickSwitch::HitList::rowTop(0));
    }
}

TEST_F(QuickSwitchCard, ManyResultsScrollWithTheKitsThinBar) {
    Card& c = open(25);
    ASSERT_TRUE(c.scroller());
    EXPECT_TRUE(c.scroller()->verticalScrollBar()->isVisible());
    EXPECT_EQ(StockScrollBars::in(c), "");
}

TEST_F(QuickSwitchCard, ASnapshotLaysTheRowsOutUnscrolled) {
    Card& c = open(25, true);
    EXPECT_FALSE(c.scroller());
    // Twenty-five rows of 30 pixels need at least 750, so a parent 300 high with the list at its
    // top shows the first rows and cuts off the rest.
    EXPECT_EQ(c.list()->parentWidget()->height(), 300);
    EXPECT_EQ(c.list()->y(), 0);
}

// The "Quick" state through the renderer's builder, over a fixture database.
struct QuickState : WidgetTest::SnapshotFixture {
    void SetUp() override {
        // The base fixture is set up first, ahead of the seeding of its database.
        SnapshotFixture::SetUp();
        // The second app has the term "denote" in us and "wort" in de, while its own row says gb.
        // That tells a lookup in us apart from one in the app's own country.
        database.seed(
            "INSERT INTO added_apps VALUES ('6700000001','Alpha: Words',NULL,'us','2026-01-01');"
            "INSERT INTO added_apps VALUES ('6700000002','Delta Notes',NULL,'gb','2026-01-02');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000002','us','denote','{day:-3}','manual');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000002','de','wort','{day:-3}','manual');");
        QuickSwitch::installSnapshot();
    }
};

TEST_F(QuickState, ListsEveryAddedAppAndOffersTheBoardAppsKeywordsInUS) {
    auto screen = Snapshot::make({"Quick", "6700000002", "q.png", 900});
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->size, QSizeF(460, 360));
    auto* card = screen->view->findChild<Card*>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->scroller());
    std::vector<std::string> ids;
    for (const Hit& hit : card->model().results()) ids.push_back(hit.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"a6700000001", "a6700000002"}));
    screen->view->show();
    // The keywords come in after the view is shown, so they are waited for; "wort" must not be
    // among them.
    ASSERT_TRUE(WidgetTest::waitUntil([&] { return !card->model().terms().empty(); }));
    EXPECT_EQ(card->model().terms(), (std::vector<std::string>{"denote"}));
    card->model().down();
    card->model().activate();  // picks nothing in the window: the picture stays
    EXPECT_TRUE(card->model().isClosed());
}

TEST_F(QuickState, FailsForAnAppThatIsNotAdded) {
    try {
        Snapshot::make({"Quick", "9999", "q.png"});
        // Reached when nothing was thrown. An exception of another type passes the handler below
        // and is reported by the test framework.
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app 9999");
    }
}

TEST_F(QuickState, RendersThroughTheExecutable) {
    TestKit::TempDir home;
    for (const char* appearance : {"light", "dark"}) {
        SCOPED_TRACE(appearance);
        // A file name for each appearance keeps the dark run from passing on the picture the light
        // run left.
        const fs::path out = home / (std::string("quick-") + appearance + ".png");
        auto run = render({"--snapshot", "Quick", "*", out.string(), "460", "--appearance", appearance}, home);
        ASSERT_EQ(run.status, 0) << run.err;
        QImage image(QString::fromStdString(out.string()));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(460, 360));
    }
}

}  // namespace
