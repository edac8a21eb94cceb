/*
 * Opens real main windows over a model with scripted engine answers and checks that window and
 * model follow each other in both directions. A test usually scripts the answers and stored
 * settings first, because the load starts with the window, then opens it, waits until the apps are
 * in, changes something through the model or a click, drains the events and compares. Boards are
 * told apart by their dynamic type, and guarded pointers show whether a board was kept or built
 * again. Some tests swap in a fixture producer or a real database where the scripted engine is not
 * enough.
 */
#include <gtest/gtest.h>

#include <functional>

#include <QAbstractButton>
#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedLayout>
#include <QElapsedTimer>
#include <QThread>
#include <QTest>
#include <QUuid>

#include "app/widgets/ShellDivider.h"
#include "app/widgets/ChromeText.h"
#include "app/widgets/CountryMenu.h"
#include "app/widgets/CountryPill.h"
#include "app/widgets/KeptBoards.h"
#include "app/widgets/QuickSwitch.h"
#include "app/widgets/RootView.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "app/widgets/ShellSidebar.h"
#include "app/widgets/ShellTabRow.h"
#include "boards/today/widgets/TodayBoard.h"
#include "feeds/FixtureProducer.h"
#include "app/widgets/ShellTitle.h"
#include "app/widgets/ShellTrailingTools.h"
#include "app/widgets/TabBar.h"
#include "app/widgets/WindowFixture.h"
#include "boards/apps/widgets/AddAppSheet.h"
#include "boards/apps/widgets/AllCountriesView.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "boards/apps/widgets/NewCountrySheet.h"
#include "boards/discover/widgets/DiscoverView.h"
#include "boards/ratings/widgets/RatingsView.h"
#include "boards/watch/widgets/WatchView.h"
#include "engine/EngineDatabase.h"
#include "onboarding/widgets/StartView.h"
#include "boards/ads/widgets/AdsBoard.h"
#include "boards/listing/widgets/ListingBoard.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/FirstPaint.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"

namespace {

using WidgetTest::waitUntil;

enum class Shown { board, today, start, error, loading };

// Comparing names instead of enum values makes a failed check print "today" or "error" rather than
// a number.
const char* shownName(Shown shown) {
    switch (shown) {
        case Shown::board: return "board";
        case Shown::today: return "today";
        case Shown::start: return "start";
        case Shown::error: return "error";
        case Shown::loading: return "loading";
    }
    return "";
}

// The board is what remains when no other type fits, so an unknown widget, or null, also counts as
// a board. Where it matters which board is up, the tests look at the kept boards as well.
Shown shownBy(QWidget* content) {
    if (dynamic_cast<TodayView*>(content)) return Shown::today;
    if (dynamic_cast<StartView*>(content)) return Shown::start;
    if (dynamic_cast<ErrorBox*>(content)) return Shown::error;
    if (dynamic_cast<Skeleton*>(content)) return Shown::loading;
    return Shown::board;
}

// Uses dynamic_cast over all child widgets, which also finds types that carry no meta-object of
// their own, something findChild cannot do. The first match in Qt's child order is returned, the
// root itself is not considered, and null means there is none.
template <class T>
T* find(QWidget* root) {
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<T*>(child)) return hit;
    return nullptr;
}

// The text must match exactly. Visibility is judged relative to the root, so a button hidden
// inside it is passed over, while one in a root that is not on screen can still be found.
QPushButton* button(QWidget* root, const QString& text) {
    for (QPushButton* candidate : root->findChildren<QPushButton*>())
        if (candidate->text() == text && candidate->isVisibleTo(root)) return candidate;
    return nullptr;
}

class RootViewTest : public WidgetTest::WindowFixture {
protected:
    // The view keeps using the model it was built on, so the order of the members matters: the
    // view is declared last and therefore destroyed first. Moving a Window moves just the
    // pointers, and the model stays at its address.
    struct Window {
        std::unique_ptr<RootModel> model;
        std::unique_ptr<RootView> view;
    };
    // The size is set before the window is shown, so the first layout already has a detail column
    // wide enough for the full country pill. Answers and settings the load depends on must be in
    // place before this is called.
    Window open(std::vector<std::string> arguments = {}) {
        Window window{makeModel(std::move(arguments)), nullptr};
        window.view = std::make_unique<RootView>(*window.model, RootView::Hooks{[this] { ++signIns; }, {}});
        window.view->resize(1280, 800);
        window.view->show();
        return window;
    }
    // A failed load counts too, as the tests of the error box wait on this. It also covers later
    // loads: while one is running, reloading is set and this is false.
    static bool loaded(const Window& window) { return window.model->state().loaded && !window.model->state().reloading; }
};

TEST_F(RootViewTest, DetailColumnShowsTheBranchTheModelChooses) {
    struct Case {
        const char* name;
        const char* reply;           // of "added-apps"; null: held
        bool today;                  // the Today row is chosen after the load
        Shown shown;
        const char* title;           // the window's
        bool appChrome, tools;       // toolbar title and pill; trailing tools
    };
    // Read down the columns: the toolbar title and pill belong to an app's board alone, while the
    // trailing tools also stay for Today and for an empty app list. After a failed load or during
    // one, both are gone and the window carries the program's name.
    const Case cases[] = {
        {"restored app", WidgetTest::kTwoApps, false, Shown::board, "Tide", true, true},
        {"today", WidgetTest::kTwoApps, true, Shown::today, "Today", false, true},
        {"no apps", R"({"ok":true,"apps":[]})", false, Shown::start, "Ostralyn", false, true},
        {"failed load", R"({"ok":false,"error":"no such table: added_apps"})", false, Shown::error, "Ostralyn", false,
         false},
        {"loading", nullptr, false, Shown::loading, "Ostralyn", false, false},
    };
    // Stored before any window opens: app "2" and the Listing section are what the first case must
    // restore. The cases without that app show what happens when there is nothing to restore.
    UserSettings::setText("shell.lastApp", "2");
    UserSettings::setText("shell.lastSection", "Listing");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.reply) engine.answer("added-apps", c.reply);
        else engine.hold("added-apps");
        Window window = open();
        if (c.reply) ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
        else ASSERT_TRUE(waitUntil([&] { return !engine.calls("added-apps").empty(); }));
        // The first sidebar row is Today; the apps follow it.
        if (c.today) window.view->sidebar()->rows().front()->click();
        WidgetTest::drain();
        EXPECT_STREQ(shownName(shownBy(window.view->content())), shownName(c.shown));
        EXPECT_EQ(window.view->windowTitle(), c.title);
        EXPECT_EQ(window.view->pill()->isVisibleTo(window.view.get()), c.appChrome);
        EXPECT_EQ(window.view->titleView()->isVisibleTo(window.view.get()), c.appChrome);
        EXPECT_EQ(window.view->tools()->isVisibleTo(window.view.get()), c.tools);
        EXPECT_EQ(window.view->sidebar()->busyLabel()->isVisibleTo(window.view.get()), c.shown == Shown::loading);
        if (c.shown == Shown::board) {
            EXPECT_TRUE(dynamic_cast<ListingView*>(window.view->keptBoards()->currentBoard()));
            EXPECT_EQ(window.view->titleView()->label()->text(), "Tide");
        }
        // Lets the held answer of the last case through and waits for the load, so the window is
        // not torn down with a request still open.
        engine.releaseAll();
        ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    }
}

TEST_F(RootViewTest, TheStartScreenAddsWithOrWithoutTheClipboardLinkAndSignsIn) {
    engine.answer("added-apps", R"({"ok":true,"apps":[]})");
    // The blank in front and the line break behind are there to be trimmed: the link must reach
    // the model without them.
    QGuiApplication::clipboard()->setText(" https://apps.apple.com/app/id6700000001\n");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    WidgetTest::drain();
    auto* start = dynamic_cast<StartView*>(window.view->content());
    ASSERT_TRUE(start);
    start->firstRow()->click();
    EXPECT_TRUE(window.model->state().adding);
    EXPECT_EQ(window.model->state().addLink, "https://apps.apple.com/app/id6700000001");
    // Clears the adding flag, so that the next click has to set it again for the check to pass.
    window.model->addSheetDismissed();
    // Text that is no link still opens the sheet, but with no link at all. This also shows that
    // the link of the first click is not carried over.
    QGuiApplication::clipboard()->setText("not a link");
    start->firstRow()->click();
    EXPECT_TRUE(window.model->state().adding);
    EXPECT_EQ(window.model->state().addLink, std::nullopt);
    window.model->addSheetDismissed();
    QGuiApplication::clipboard()->clear();
    ASSERT_TRUE(start->signInLink()->isVisibleTo(start));  // the console's state is not known
    start->signInLink()->click();
    EXPECT_EQ(signIns, 1);
}

TEST_F(RootViewTest, TheTodayRowShowsTheOverviewWhoseCardsAndCountersOpenApps) {
    UserSettings::setText("shell.lastApp", "2");
    UserSettings::setText("shell.lastSection", "Listing");
    Window window = open();
    auto producer = std::make_shared<FixtureProducer>();
    producer->answer("today.py", "today",
                     R"({"ok":true,"apps":[{"app_id":"2","slug":"tide","name":"Tide","cc":"us","top10":1,"tracked":3}]})");
    // The producer is in place before the Today row is clicked, so the overview's first request
    // goes to it and the counts below start from one.
    window.model->feeds().setProducer(producer);
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // A known number and a missing one: the first counter must show 3, the second a dash instead
    // of a 0.
    window.model->setBadges(3, std::nullopt);
    window.view->sidebar()->rows().front()->click();
    WidgetTest::drain();
    ASSERT_TRUE(find<TodayView>(window.view.get()));
    // The cards depend on the producer's answer, so finding one means the answer has arrived and
    // been laid out.
    ASSERT_TRUE(waitUntil([&] { return find<AppCardView>(window.view.get()) != nullptr; }));
    EXPECT_EQ(producer->requests().size(), 1u);
    std::vector<std::string> counts;
    for (CounterTileView* counter : window.view->findChildren<CounterTileView*>())
        counts.push_back(counter->property("count").toString().toStdString());
    EXPECT_EQ(counts, (std::vector<std::string>{"3", "–"}));

    // The window's reload token reloads the overview.
    window.model->actions().reload();
    ASSERT_TRUE(waitUntil([&] { return producer->requests().size() == 2u; }));
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));

    // A card opens its app in the section that was chosen.
    find<AppCardView>(window.view.get())->clickAt({5, 5});
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().appID, "2");
    // The section stored as "Listing" is Section::aso in the code. Opening the card returns to it
    // although Today was on show in between.
    EXPECT_EQ(window.model->state().section, Section::aso);

    // A counter opens its section for the first app of the list.
    window.view->sidebar()->rows().front()->click();
    WidgetTest::drain();
    ASSERT_TRUE(waitUntil([&] { return find<CounterTileView>(window.view.get()) != nullptr; }));
    // The second counter, the one with the dash. It leads to the reviews, and to app "1" because
    // that is first in the list, even though app "2" was the one open just before.
    window.view->findChildren<CounterTileView*>().at(1)->clickAt({5, 5});
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().appID, "1");
    EXPECT_EQ(window.model->state().section, Section::reviews);
}

TEST_F(RootViewTest, TheListingBoardLoadsForTheAppAndReloadsWithTheToken) {
    engine.answer("aso", R"({"ok":true,"live":{"id":"v1","version":"1.0"},"locales":[{"locale":"en-US","name":"Tide"}]})");
    engine.answer("list", R"({"ok":true,"terms":[]})");
    UserSettings::setText("shell.lastApp", "2");
    UserSettings::setText("shell.lastSection", "Listing");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // The body exists once the answer has been taken in, so the call counts after this line belong
    // to a finished load.
    ASSERT_TRUE(waitUntil([&] { return find<ListingBody>(window.view.get()) != nullptr; }));
    ASSERT_EQ(engine.calls("aso").size(), 1u);
    // The listing is asked for by app alone, while the keyword list also takes the country.
    EXPECT_EQ(engine.calls("aso").front(), (std::vector<std::string>{"aso", "2"}));
    EXPECT_EQ(engine.calls("list").front(), (std::vector<std::string>{"list", "2", "us"}));
    window.model->actions().reload();
    // Both loaders run again (the keyword list may run twice: once in the
    // board on screen, once in the board the new listing builds).
    ASSERT_TRUE(waitUntil([&] { return engine.calls("aso").size() == 2 && engine.calls("list").size() >= 2; }));
}

TEST_F(RootViewTest, AWindowHeldForItsFirstFramePaintsTheLoadingScreenThenWhatArrivedSince) {
    engine.answer("watch", R"({"ok":true,"days":30,"rivals":0,"rows":[]})");
    UserSettings::setText("shell.lastApp", "2");
    UserSettings::setText("shell.lastSection", "Watch");
    std::unique_ptr<RootModel> model = makeModel();
    RootView view(*model, RootView::Hooks{[this] { ++signIns; }, {}});
    view.resize(1280, 800);
    // Must come before the window is shown, or the first frame could be painted with nothing
    // holding back the content.
    holdUntilPainted(&view);
    std::optional<Shown> firstFrame;
    // Runs its callback once, at the first paint or update request. The callback is swapped out
    // before it is called, so later paints cannot overwrite what the first one saw. Returning
    // false lets the event go on to the window.
    struct PaintSpy : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* event) override {
            if (seen && (event->type() == QEvent::Paint || event->type() == QEvent::UpdateRequest))
                std::exchange(seen, nullptr)();
            return false;
        }
    } spy;
    // The current widget is looked up when the paint comes, not now, so the value is what the
    // first frame really shows.
    spy.seen = [&] { firstFrame = shownBy(view.findChild<QStackedLayout*>()->currentWidget()); };
    // Qt runs the filter installed last before the others, so the spy sees the paint ahead of any
    // filter put on the window earlier.
    view.installEventFilter(&spy);

    // Shown, the start-up runs; the apps arrive before the window has had its
    // first frame (results are delivered, the window's paint waits).
    view.show();
    QElapsedTimer waited;
    waited.start();
    // Delivers queued calls and finished futures, and nothing else. Update requests stay in the
    // queue, so results reach the model while the window remains unpainted; a normal event loop
    // would paint it.
    const auto deliverResults = [] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::FutureCallOut);
    };
    // The work is done on other threads, so the loop sleeps briefly between deliveries. The limit
    // of 20 seconds turns a load that does not finish into a failed check rather than a hang.
    while (!model->state().loaded && waited.elapsed() < 20000) {
        deliverResults();
        QThread::msleep(2);
    }
    ASSERT_TRUE(model->state().loaded);
    // Once more, for whatever the arrival of the apps has queued in turn.
    deliverResults();
    ASSERT_FALSE(firstFrame.has_value()) << "the window painted before the apps arrived; the case is not reached";
    // The model is loaded, yet no board is built and the Watch feed has not been asked: the window
    // waits for its first frame with both.
    EXPECT_EQ(view.keptBoards(), nullptr);
    EXPECT_TRUE(engine.calls("watch").empty());

    // From here the full event loop runs, so the paint takes place and the boards can follow it.
    ASSERT_TRUE(waitUntil([&] { return view.keptBoards() && view.keptBoards()->currentBoard(); }));
    // The model had its apps before this frame, and the frame still had to show the loading
    // screen.
    EXPECT_EQ(firstFrame, std::optional<Shown>(Shown::loading));
    EXPECT_TRUE(qobject_cast<WatchView*>(view.keptBoards()->currentBoard()));
    ASSERT_TRUE(waitUntil([&] { return !engine.calls("watch").empty(); }));
    EXPECT_EQ(engine.calls("watch").front(), (Engine::Command{"watch", "2", "--days", "30", "--cc", "us"}));

    // Once painted, a change shows at once.
    model->selectSection(Section::ratings);
    // No draining in between: with the first frame past, the switch must be done by the time the
    // call returns.
    EXPECT_TRUE(qobject_cast<RatingsView*>(view.keptBoards()->currentBoard()));
}

TEST_F(RootViewTest, TheWatchBoardLoadsForTheAppAndCountryAndReloadsWithTheToken) {
    engine.answer("watch", R"({"ok":true,"days":30,"rivals":0,"rows":[]})");
    UserSettings::setText("shell.lastApp", "2");
    UserSettings::setText("shell.lastSection", "Watch");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // The window may have asked for the us feed by now, which is why the last call is compared
    // below and not the first.
    window.model->selectCountry("de");
    WidgetTest::drain();
    auto* watch = qobject_cast<WatchView*>(window.view->keptBoards()->currentBoard());
    ASSERT_TRUE(watch);
    // The feed has to be in before the calls are counted; a request still on its way could
    // otherwise be taken for the reload's.
    ASSERT_TRUE(waitUntil([&] { return watch->model().feed().has_value(); }));
    EXPECT_EQ(engine.calls("watch").back(), (Engine::Command{"watch", "2", "--days", "30", "--cc", "de"}));
    const auto before = engine.calls("watch").size();
    window.model->actions().reload();
    // Exactly one more call than before, whatever the number was, so a reload that asked twice in
    // one go would not pass as one.
    ASSERT_TRUE(waitUntil([&] { return engine.calls("watch").size() == before + 1; }));
    EXPECT_EQ(watch->model().tick(), 1);
}

TEST_F(RootViewTest, TheAppleAdsBoardAsksTheProducerForTheAppAndReloadsWithTheToken) {
    UserSettings::setText("shell.lastApp", "2");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    auto producer = std::make_shared<FixtureProducer>();
    producer->answer("feed.py", "adsboard", R"({"ok":true,"countries":[{"cc":"us","spend":10,"installs":2}]})");
    // The section is chosen after the producer is in place. The board's first request therefore
    // lands in the fixture, and its count of 1 is exact.
    window.model->feeds().setProducer(producer);
    window.model->selectSection(Section::asa);
    WidgetTest::drain();
    auto* ads = qobject_cast<AdsView*>(window.view->keptBoards()->currentBoard());
    ASSERT_TRUE(ads);
    ASSERT_TRUE(waitUntil([&] { return ads->findChild<AdsBody*>() != nullptr; }));
    ASSERT_EQ(producer->requests().size(), 1u);
    EXPECT_EQ(producer->requests().front().args, (Engine::Command{"adsboard", "2"}));
    window.model->actions().reload();
    ASSERT_TRUE(waitUntil([&] { return producer->requests().size() == 2u; }));
}

TEST_F(RootViewTest, TabAndSidebarChoicesReachTheModelAndAreKept) {
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    ASSERT_EQ(window.model->state().appID, "1");  // nothing stored: the first app

    SectionTab* ratings = window.view->tabRow()->bar()->tabOf(Section::ratings);
    ASSERT_TRUE(ratings);
    ratings->click();
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().section, Section::ratings);
    auto* board = qobject_cast<RatingsView*>(window.view->keptBoards()->currentBoard());
    ASSERT_TRUE(board);
    EXPECT_EQ(board->model().app().id, "1");
    // The choice is stored under the tab's visible name, not the enumerator's.
    EXPECT_EQ(UserSettings::text("shell.section"), "Ratings");

    window.view->sidebar()->rows()[2]->click();  // Today, Lumen, Tide
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().appID, "2");
    EXPECT_EQ(window.view->windowTitle(), "Tide");
    EXPECT_EQ(window.view->titleView()->label()->text(), "Tide");
    EXPECT_EQ(UserSettings::text("shell.lastApp"), "2");
    // The whole row of flags is compared, so a row left selected from before fails the test as
    // well as a missing selection.
    std::vector<bool> checked;
    for (auto* row : window.view->sidebar()->rows()) checked.push_back(row->selected());
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true}));
}

TEST_F(RootViewTest, SectionsSwitchInsideTheKeptBoardsWhileAnotherCountryStartsAfresh) {
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    KeptBoards* boards = window.view->keptBoards();
    ASSERT_TRUE(boards);
    ASSERT_EQ(window.model->state().section, Section::keywords);
    // A guarded pointer turns null when the board is deleted. The comparison after the way back
    // can thus hold only if the same board was kept.
    QPointer<QWidget> keywords = boards->currentBoard();
    window.model->selectSection(Section::reviews);
    WidgetTest::drain();
    ASSERT_EQ(window.view->keptBoards(), boards) << "a section switch keeps the content";
    EXPECT_NE(boards->currentBoard(), keywords.data());
    window.model->selectSection(Section::keywords);
    WidgetTest::drain();
    EXPECT_EQ(boards->currentBoard(), keywords.data());
    // The tab row follows the section and carries the keyword controls only there.
    EXPECT_TRUE(window.view->tabRow()->bar()->tabOf(Section::keywords)->isChecked());
    EXPECT_NE(window.view->tabRow()->controls(), nullptr);

    // Watches the kept boards across the change of country. That they are gone, rather than merely
    // replaced on screen, is part of what is checked.
    QPointer<KeptBoards> old = boards;
    window.model->selectCountry("de");
    WidgetTest::drain();
    EXPECT_FALSE(old);
    ASSERT_TRUE(window.view->keptBoards());
    // The reviews were visited under us, but the new set of boards starts its own record with the
    // section on show.
    EXPECT_EQ(window.view->keptBoards()->visits().visited(), std::vector<Section>{Section::keywords});
    window.model->selectSection(Section::ratings);
    WidgetTest::drain();
    EXPECT_EQ(window.view->tabRow()->controls(), nullptr);
}

// The kept keywords board, if one is on show.
KeywordsView* keywordsBoard(RootView& view) {
    return view.keptBoards() ? dynamic_cast<KeywordsView*>(view.keptBoards()->currentBoard()) : nullptr;
}

// The toolbar's buttons answer Return as a click does, and Esc closes All
// Countries wherever the focus is in the window, as its footer says.
TEST_F(RootViewTest, ToolbarButtonsTakeReturnAndEscClosesAllCountriesFromAnywhere) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"}]})");
    engine.answer("countries", R"({"ok":true,"window":null,"rank_day":null,"rev_complete":null,"rows":[)"
                               R"({"cc":"us","keywords":1,"top10":0,"entered":null,"left":null,"stars":null,"ratings":null}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    WidgetTest::drain();
    window.view->activateWindow();
    // Key focus needs an active window; without this wait hasFocus could be false for a button
    // that was given the focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.view.get()));
    ShellTrailingTools* tools = window.view->tools();

    // The pointer to member lets one loop check a different flag of the model's state for each
    // button.
    struct Press {
        const char* name;
        QAbstractButton* button;
        bool RootModel::State::*opened;
        std::function<void()> undo;
    };
    const Press presses[] = {
        {"Go to", tools->goToButton(), &RootModel::State::quick, [&] { window.model->setQuick(false); }},
        {"Add App", tools->addAppButton(), &RootModel::State::adding, [&] { window.model->addSheetDismissed(); }},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.name);
        p.button->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(p.button->hasFocus());
        QTest::keyClick(p.button, Qt::Key_Return);
        EXPECT_TRUE(window.model->state().*p.opened);
        // The palette or sheet just opened may have taken the activation along. After undoing it,
        // the window is activated again so that the next button can get the focus.
        p.undo();
        WidgetTest::drain();
        window.view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.view.get()));
    }

    struct Case {
        const char* name;
        std::function<QWidget*(AllCountriesView&)> focus;  // none: nothing has the focus
    };
    // One place inside the covering view, one outside it in the toolbar, and none at all. Escape
    // must close the view from each of them.
    const Case cases[] = {
        {"its search field", [](AllCountriesView& all) -> QWidget* { return all.body()->findChild<QLineEdit*>(); }},
        {"the toolbar", [&](AllCountriesView&) -> QWidget* { return tools->goToButton(); }},
        {"nothing", [](AllCountriesView&) -> QWidget* { return nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.model->setAllCountries(true);
        WidgetTest::drain();
        AllCountriesView* all = find<AllCountriesView>(window.view.get());
        ASSERT_TRUE(all);
        // The search field is a child of the body, which arrives with the answer, so it cannot be
        // looked up before this.
        ASSERT_TRUE(waitUntil([&] { return all->body() != nullptr; }));
        if (QWidget* target = c.focus(*all)) {
            target->setFocus(Qt::TabFocusReason);
            ASSERT_TRUE(target->hasFocus());
        } else if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        // With no focus widget the key goes to the window itself, which is also where Qt sends
        // keys in that case.
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : window.view.get();
        QTest::keyClick(at, Qt::Key_Escape);
        WidgetTest::drain();
        EXPECT_FALSE(window.model->state().allCountries);
        EXPECT_EQ(find<AllCountriesView>(window.view.get()), nullptr);
        // The checks above do not stop the test when they fail, so the view is closed here in any
        // case and the next pass starts from the same state.
        window.model->setAllCountries(false);
        WidgetTest::drain();
    }
}

TEST_F(RootViewTest, AllCountriesCoversTheKeptBoardsAndAKeywordJumpRebuildsOnlyTheKeywords) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"},{"term":"sleep"}]})");
    engine.answer("countries", R"({"ok":true,"window":null,"rank_day":null,"rev_complete":null,"rows":[)"
                               R"({"cc":"us","keywords":2,"top10":0,"entered":null,"left":null,"stars":null,"ratings":null}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // Guarded pointers to the set of boards and to two boards in it tell the three outcomes apart
    // later on: kept, hidden or destroyed.
    QPointer<KeptBoards> boards = window.view->keptBoards();
    ASSERT_TRUE(boards);
    QPointer<QWidget> keywords = boards->currentBoard();
    window.model->selectSection(Section::reviews);
    WidgetTest::drain();
    QPointer<QWidget> reviews = boards->currentBoard();
    window.model->selectSection(Section::keywords);
    WidgetTest::drain();

    // All Countries covers the boards; Esc closes it and shows the very same ones.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.view.get()));
    window.model->setAllCountries(true);
    WidgetTest::drain();
    AllCountriesView* all = find<AllCountriesView>(window.view.get());
    ASSERT_TRUE(all);
    EXPECT_TRUE(all->isVisible());
    ASSERT_TRUE(boards && keywords && reviews);
    EXPECT_EQ(window.view->keptBoards(), boards.data());
    // Hidden and disabled, but not deleted. A disabled widget takes no input, so the covered
    // boards do not react to keys meant for the view above them.
    EXPECT_FALSE(boards->isVisible());
    EXPECT_FALSE(boards->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return all->body() != nullptr; }));
    // Sent to whatever has the focus, with nothing set by the test: the covering view has to have
    // arranged for the key to be heard.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    WidgetTest::drain();
    EXPECT_FALSE(window.model->state().allCountries);
    EXPECT_EQ(find<AllCountriesView>(window.view.get()), nullptr);
    ASSERT_TRUE(boards && keywords && reviews);
    EXPECT_TRUE(boards->isVisible());
    EXPECT_EQ(boards->currentBoard(), keywords.data());

    // A keyword jump rebuilds the keywords board alone, on the chosen search.
    window.model->pick({RootModel::QuickPick::Kind::keyword, "sleep"});
    WidgetTest::drain();
    ASSERT_TRUE(boards);
    EXPECT_EQ(window.view->keptBoards(), boards.data());
    // The old keywords board is destroyed and a new one stands in its place, while the reviews
    // board survives the same jump.
    EXPECT_FALSE(keywords);
    EXPECT_TRUE(reviews);
    ASSERT_TRUE(keywordsBoard(*window.view));
    EXPECT_TRUE(waitUntil([&] { return keywordsBoard(*window.view)->controller().filter() == "sleep"; }));

    // The search stays with that board: another country's board starts without it.
    window.model->selectCountry("de");
    WidgetTest::drain();
    ASSERT_TRUE(keywordsBoard(*window.view));
    // The filter is checked after the new board has loaded. Checked earlier, it would be empty
    // even if the old search were applied along with the data.
    EXPECT_TRUE(waitUntil([&] { return keywordsBoard(*window.view)->controller().board().has_value(); }));
    EXPECT_EQ(keywordsBoard(*window.view)->controller().filter(), "");
    // The same rule for another app in the same country, since either change starts new boards.
    window.model->selectApp(std::string("2"));
    WidgetTest::drain();
    ASSERT_TRUE(keywordsBoard(*window.view));
    EXPECT_TRUE(waitUntil([&] { return keywordsBoard(*window.view)->controller().board().has_value(); }));
    EXPECT_EQ(keywordsBoard(*window.view)->controller().filter(), "");
}

TEST_F(RootViewTest, ACounterOfTodayWithNoAppsLeavesForTheStartScreen) {
    engine.answer("added-apps", R"({"ok":true,"apps":[]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.view->sidebar()->rows().front()->click();
    WidgetTest::drain();
    ASSERT_TRUE(waitUntil([&] { return find<CounterTileView>(window.view.get()) != nullptr; }));
    // The counter would open its section for the first app, and there is none. The click must
    // still lead away from Today, with no app chosen.
    window.view->findChildren<CounterTileView*>().at(1)->clickAt({5, 5});
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().appID, std::nullopt);
    EXPECT_STREQ(shownName(shownBy(window.view->content())), "start");
}

// The number at the end of an app's row in the sidebar, if any.
std::optional<std::int64_t> topTenShown(RootView& view, const std::string& app) {
    for (ShellSidebarRowView* row : view.sidebar()->rows())
        if (row->app() && row->id() == app) return row->app()->figure ? std::optional(row->app()->figure->value) : std::nullopt;
    return std::nullopt;
}

TEST_F(RootViewTest, TheSidebarCountsTheShownAppsTopTenInTheCountryChosenLast) {
    // Lumen ("1") has one keyword in the top 10 in the United States, none
    // in France and three in Germany; Tide ("2") two in the United States.
    TestKit::TempDatabase database;
    // The ranks put the limit to the test. In us the ranks 3 and 40 give 1, in fr the 50 gives 0,
    // and in de 1, 7 and 10 give 3, so rank 10 itself still counts.
    database.seed(
        "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
        " ('1','us','a1','{day:-9}','manual'), ('1','us','a2','{day:-9}','manual'),"
        " ('1','fr','f1','{day:-9}','manual'),"
        " ('1','de','d1','{day:-9}','manual'), ('1','de','d2','{day:-9}','manual'), ('1','de','d3','{day:-9}','manual'),"
        " ('2','us','b1','{day:-9}','manual'), ('2','us','b2','{day:-9}','manual');"
        "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES"
        " ('{day:-1}','1','us','a1',3,100), ('{day:-1}','1','us','a2',40,100), ('{day:-1}','1','fr','f1',50,100),"
        " ('{day:-1}','1','de','d1',1,100), ('{day:-1}','1','de','d2',7,100), ('{day:-1}','1','de','d3',10,100),"
        " ('{day:-1}','2','us','b1',2,100), ('{day:-1}','2','us','b2',5,100);");
    // Built by hand because open() takes no database. The database is declared earlier and so
    // outlives the window that reads it.
    Window window{makeModel({}, database.path()), nullptr};
    window.view = std::make_unique<RootView>(*window.model, RootView::Hooks{});
    window.view->resize(1280, 800);
    window.view->show();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    ASSERT_EQ(window.model->state().appID, "1");
    ASSERT_EQ(window.model->state().cc, "us");
    ASSERT_TRUE(waitUntil([&] { return topTenShown(*window.view, "1") == 1; })) << "at launch";

    struct Case {
        const char* cc;
        std::int64_t lumen;
    };
    // Germany comes twice with another country in between, so the count has to follow each switch
    // and not just the first visit to a country.
    for (const Case& c : {Case{"fr", 0}, Case{"de", 3}, Case{"us", 1}, Case{"de", 3}}) {
        SCOPED_TRACE(c.cc);
        window.model->selectCountry(c.cc);
        EXPECT_TRUE(waitUntil([&] { return topTenShown(*window.view, "1") == c.lumen; }))
            << topTenShown(*window.view, "1").value_or(-1);
        // Another app keeps its own country's count.
        EXPECT_EQ(topTenShown(*window.view, "2"), 2);
    }

    // A later rank day moves one German keyword out; the window's reload shows it.
    database.seed("INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES ('{day:0}','1','de','d3',12,100);");
    window.model->actions().reload();
    EXPECT_TRUE(waitUntil([&] { return topTenShown(*window.view, "1") == 2; }))
        << topTenShown(*window.view, "1").value_or(-1);
}

TEST_F(RootViewTest, PhrasesTrackedOnDiscoverReachTheKeywordsBoardAndTheSidebarWithoutAReload) {
    // Lumen ("1") tracks three keywords in the United States, none in the
    // top 10; "mood" ranked 4th when it was tracked before.
    TestKit::TempDatabase database;
    // Three tracked terms and a single current rank of 30, so the board starts at 3 tracked and
    // none in the top 10. The old rank of "mood" has no tracked row yet and must not count.
    database.seed(
        "INSERT INTO added_apps VALUES ('1','Lumen: Sleep better',NULL,'us','{day:-9}'),"
        " ('2','Tide',NULL,'us','{day:-9}');"
        "INSERT INTO tracked (app_id, cc, term, added, source) VALUES"
        " ('1','us','sleep','{day:-9}','manual'), ('1','us','sleep sounds','{day:-9}','manual'),"
        " ('1','us','white noise','{day:-9}','manual');"
        "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES"
        " ('{day:-1}','1','us','sleep',30,100), ('{day:-20}','1','us','mood',4,100);");
    engine.answer("discover", R"({"ok":true,"prefix":"mood","rows":[)"
                              R"({"term":"mood","pop":60,"difficulty":40,"tracked":false,"rank":null},)"
                              R"({"term":"mood tracker","pop":45,"difficulty":30,"tracked":false,"rank":null},)"
                              R"({"term":"mood diary","pop":30,"difficulty":20,"tracked":false,"rank":null},)"
                              R"({"term":"mood journal","pop":25,"difficulty":20,"tracked":false,"rank":null}]})");
    engine.answer("ratings", R"({"ok":true,"countries":[]})");
    // The keyword list and its edits run on the real engine over the database the counts read.
    FeedErrors ring;
    FeedRunner runner(
        [fake = engine.call(), path = database.path()](const Engine::Command& args) {
            // Listing and tracking go to the real engine, anything else to the scripted one. Each
            // such call opens the database by its path, so no connection is shared between calls.
            if (args.front() != "list" && args.front() != "track") return fake(args);
            EngineDatabase db(path);
            return Engine::run(args, &db);
        },
        nullptr, ring);
    // The model is given the address of the runner, so the runner has to outlive the window.
    Window window{makeModel({}, database.path(), [&runner](RootModel::Deps& deps) { deps.feeds = &runner; }), nullptr};
    window.view = std::make_unique<RootView>(*window.model, RootView::Hooks{});
    window.view->resize(1280, 800);
    window.view->show();
    window.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.view.get()));
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    ASSERT_EQ(window.model->state().appID, "1");
    ASSERT_EQ(window.model->state().section, Section::keywords);
    auto* keywords = dynamic_cast<KeywordsView*>(window.view->keptBoards()->board(Section::keywords));
    ASSERT_TRUE(keywords);
    // A reference rather than a copy, so that the waits below see the numbers change. It is good
    // for as long as this board's controller lives, which fits a test that expects the board to be
    // kept.
    const KWStats& stats = keywords->controller().derived().stats;
    ASSERT_TRUE(waitUntil([&] { return stats.tracked == 3; }));
    EXPECT_EQ(stats.top10, 0);
    ASSERT_TRUE(waitUntil([&] { return topTenShown(*window.view, "1") == 0; }));

    // Discover: "mood", Return, then Ctrl+Return tracks the four ticked phrases.
    window.model->selectSection(Section::discover);
    WidgetTest::drain();
    auto* discover = qobject_cast<DiscoverView*>(window.view->keptBoards()->board(Section::discover));
    ASSERT_TRUE(discover);
    discover->field()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(discover->field(), "mood");
    QTest::keyClick(discover->field(), Qt::Key_Return);
    // The test ticks nothing itself: the four phrases found are picked as they come in.
    ASSERT_TRUE(waitUntil([&] { return discover->model().picked().size() == 4; }));
    QTest::keyClick(discover->field(), Qt::Key_Return, Qt::ControlModifier);
    // If tracking does not finish, the last line of the error ring is printed with the failure.
    ASSERT_TRUE(waitUntil([&] { return discover->model().track().kind == DiscoverModel::TrackState::Kind::Done; }))
        << (ring.lines().empty() ? std::string() : ring.lines().back());
    ASSERT_EQ(engine.calls("track").size(), 0u) << "the track ran on the real engine";

    // Back on the keywords board, its rows and tile and the sidebar show them, and nothing was reloaded.
    window.model->selectSection(Section::keywords);
    // Three terms from before and four new ones make 7. The tile and the rows are compared
    // together, so neither may lag behind the other.
    EXPECT_TRUE(waitUntil([&] { return stats.tracked == 7 && keywords->controller().rows().size() == 7; }))
        << stats.tracked;
    // The one is "mood", whose rank of 4 was stored 20 days ago and counts again now that the term
    // is tracked. The other three new phrases have no rank.
    EXPECT_EQ(stats.top10, 1);
    EXPECT_TRUE(waitUntil([&] { return topTenShown(*window.view, "1") == 1; }))
        << topTenShown(*window.view, "1").value_or(-1);
    // The token still at 0 shows that the numbers came by another way than the window's reload.
    EXPECT_EQ(window.model->state().reload, 0);
    EXPECT_EQ(window.view->keptBoards()->board(Section::keywords), keywords);
    // The view goes before the model it uses, and both before the runner, to which the model holds
    // a pointer.
    window.view.reset();
    window.model.reset();
}

TEST_F(RootViewTest, AnAppRowOffersItsRemoval) {
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    auto rows = window.view->sidebar()->rows();  // Today, Lumen, Tide
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_TRUE(rows[0]->actions().isEmpty());  // Today cannot be removed
    ASSERT_EQ(rows[2]->actions().size(), 1);
    EXPECT_EQ(rows[2]->actions()[0]->text(), "Remove app");

    // Scripted before the removal, because the app list is read again afterwards and must then
    // come back without Tide.
    engine.answer("added-apps", R"({"ok":true,"apps":[{"id":"1","name":"Lumen: Sleep better"}]})");
    rows[2]->actions()[0]->trigger();
    // The question is recorded while the action runs, so it can be checked without waiting. The
    // removal itself goes on in the background.
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_EQ(ui.questions[0].message, "Remove Tide?");
    ASSERT_TRUE(waitUntil([&] { return window.view->sidebar()->rows().size() == 2; }));
    // The whole list of calls is compared, which also rules out a second removal.
    EXPECT_EQ(engine.calls("remove-app"), (std::vector<Engine::Command>{{"remove-app", "2"}}));
    EXPECT_EQ(window.model->state().appID, "1");  // another app was removed: the shown one stays
}

TEST_F(RootViewTest, RetryOfTheErrorBoxLoadsTheAppsAgain) {
    engine.answer("added-apps", R"({"ok":false,"error":"database is locked"})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    ASSERT_EQ(shownBy(window.view->content()), Shown::error);
    // The answer is changed before Retry is clicked, so the second request is the one that
    // succeeds.
    engine.answer("added-apps", WidgetTest::kTwoApps);
    QPushButton* retry = button(window.view->content(), "Retry");
    ASSERT_TRUE(retry);
    retry->click();
    // The apps arrive in the sidebar; no app was chosen at start, so the
    // detail waits on the skeleton until one is.
    ASSERT_TRUE(waitUntil([&] { return window.view->sidebar()->rows().size() == 3; }));
    EXPECT_EQ(engine.calls("added-apps").size(), 2u);
    EXPECT_EQ(shownBy(window.view->content()), Shown::loading);
    // Row 1 is the first app. Choosing it ends the wait, and its board takes the skeleton's place.
    window.view->sidebar()->rows()[1]->click();
    WidgetTest::drain();
    EXPECT_EQ(shownBy(window.view->content()), Shown::board);
}

TEST_F(RootViewTest, CountryPillTurnsCompactWithANarrowDetailColumn) {
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // The model learns the width of the detail column from the window's layout, so the events of
    // the first showing have to run before it is read.
    WidgetTest::drain();
    EXPECT_GE(window.model->state().detailWidth, 600);
    EXPECT_FALSE(window.view->pill()->compact());
    window.view->resize(760, 600);  // the sidebar keeps its width; the detail column is below 600
    WidgetTest::drain();
    EXPECT_LT(window.model->state().detailWidth, 600);
    EXPECT_TRUE(window.view->pill()->compact());
}

TEST_F(RootViewTest, SheetsFollowTheModelAndTheirDismissalReachesIt) {
    // The launch argument asks for the sheet from the start, with no click involved.
    Window window = open({"--add-app"});
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    WidgetTest::drain();
    QDialog* sheet = window.view->openSheet();
    ASSERT_TRUE(sheet);
    auto* adding = qobject_cast<AddAppSheet*>(sheet);
    ASSERT_TRUE(adding);
    EXPECT_EQ(sheet->windowTitle(), "Ostralyn");  // its page says "Add an app"
    EXPECT_EQ(adding->model().cc(), window.model->state().cc);
    // Closed through the dialog, not the model, to check that the dismissal travels back and
    // clears the flag.
    sheet->reject();
    WidgetTest::drain();
    EXPECT_FALSE(window.model->state().adding);
    EXPECT_FALSE(window.view->openSheet());

    window.model->setNewCountry(true);
    WidgetTest::drain();
    ASSERT_TRUE(window.view->openSheet());
    EXPECT_TRUE(dynamic_cast<NewCountrySheet*>(window.view->openSheet()));
    // The page shows the title; the title bar names the program once.
    EXPECT_EQ(window.view->openSheet()->windowTitle(), "Ostralyn");
    window.view->openSheet()->reject();
    WidgetTest::drain();
    EXPECT_FALSE(window.model->state().newCountry);
}

TEST_F(RootViewTest, TheNewCountrySheetReloadsWithTheToken) {
    engine.answer("new-country", R"({"ok":true,"ads":[],"sold":[{"cc":"de","ratings":3}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.model->setNewCountry(true);
    WidgetTest::drain();
    // The sheet's own first request has to be counted before the reload, or the second one could
    // not be told from it.
    ASSERT_TRUE(waitUntil([&] { return engine.calls("new-country").size() == 1u; }));
    window.model->actions().reload();
    ASSERT_TRUE(waitUntil([&] { return engine.calls("new-country").size() == 2u; }));
    window.view->openSheet()->reject();
    WidgetTest::drain();
}

// The pickers' own keys win over the window's shortcuts: Escape closes them
// even while a rank check offers Escape as its cancel key.
TEST_F(RootViewTest, EscapeInThePickersClosesThemAndLeavesARankCheckRunning) {
    engine.answer("list", R"({"ok":true,"terms":[]})");
    engine.answer("countries", R"({"ok":true,"rows":[{"cc":"us","keywords":9}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.model->selectApp(std::string("1"));
    // Counts how often the attached check is told to cancel. It has to stay at 0 while a picker is
    // open, since one Escape must not do both jobs.
    int cancels = 0;
    KeywordsBridge::State checking;
    checking.checking = true;
    checking.total = 10;
    // Attaching a check that is under way, with a total of 10, is what makes the window offer
    // Escape as the cancel key. The second callback is the cancel.
    window.model->bridge().attach(QUuid::createUuid(), {{}, [&] { ++cancels; }, {}}, checking);
    WidgetTest::drain();
    window.model->setQuick(true);
    WidgetTest::drain();
    QuickSwitch::Overlay* palette = window.view->quickPalette();
    ASSERT_TRUE(palette);
    QTest::keyClick(palette->card()->field(), Qt::Key_Escape);
    WidgetTest::drain();
    EXPECT_FALSE(window.model->state().quick);
    EXPECT_EQ(cancels, 0);
    // The country menu's popover, too, takes Escape for itself.
    window.view->pill()->click();
    // The menu exists before its list does, as the list needs the countries' answer. Both are
    // waited for because the key is sent to the list's field.
    ASSERT_TRUE(waitUntil([&] { return window.view->countryMenu() && window.view->countryMenu()->list(); }));
    QTest::keyClick(window.view->countryMenu()->list()->field(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !window.view->countryMenu(); }));
    EXPECT_EQ(cancels, 0);
    // With both gone, Escape cancels the check again.
    QTest::keyClick(window.view.get(), Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

// The Discover board reads --prefix from the window's own arguments (the
// application object is given none of them).
TEST_F(RootViewTest, TheDiscoverBoardStartsOnThePrefixOfTheLaunchArguments) {
    engine.answer("discover", R"({"ok":true,"prefix":"bird","rows":[]})");
    // The first argument takes the place of the program's name, as on a real command line.
    Window window = open({"ostralyn", "--prefix", "bird"});
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.model->selectApp(std::string("1"));
    window.model->selectSection(Section::discover);
    WidgetTest::drain();
    ASSERT_TRUE(window.view->keptBoards());
    auto* discover = qobject_cast<DiscoverView*>(window.view->keptBoards()->board(Section::discover));
    ASSERT_TRUE(discover);
    ASSERT_TRUE(waitUntil([&] { return discover->model().text() == "bird"; }));
}

// The palette held the focus; once it closes the focus is back where it was,
// or on the board a choice brought up, and shows its ring.
TEST_F(RootViewTest, TheGoToPaletteLeavesTheFocusInSight) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"},{"term":"sleep"}]})");
    Window window = open();
    window.view->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.view.get()));
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.model->selectApp(std::string("1"));
    WidgetTest::drain();
    ShellSidebarList* list = window.view->sidebar()->list();
    list->setFocus(Qt::TabFocusReason);
    // Opens the palette and checks that it has taken the focus, since the test is about giving it
    // back. It returns null if no palette came up, which the callers check, because a fatal
    // assertion cannot be used in a lambda that returns a value.
    auto openPalette = [&] {
        window.model->setQuick(true);
        WidgetTest::drain();
        QuickSwitch::Overlay* palette = window.view->quickPalette();
        EXPECT_TRUE(palette && palette->isAncestorOf(QApplication::focusWidget()));
        return palette ? palette->card()->field() : nullptr;
    };

    // Escape: back where it was.
    QWidget* field = openPalette();
    ASSERT_TRUE(field);
    QTest::keyClick(field, Qt::Key_Escape);
    WidgetTest::drain();
    ASSERT_FALSE(window.view->quickPalette());
    // The very same widget must have the focus again, not merely something in the window.
    EXPECT_EQ(QApplication::focusWidget(), list);

    // Another app: where the focus was is still shown, so it stays there.
    field = openPalette();
    ASSERT_TRUE(field);
    QTest::keyClicks(field, "tide");
    QTest::keyClick(field, Qt::Key_Return);
    WidgetTest::drain();
    ASSERT_EQ(window.model->state().appID, "2");
    EXPECT_EQ(QApplication::focusWidget(), list);

    // A keyword, from inside the board: that board is built again, so the
    // focus lands on the new board's first stop, ringed.
    QPointer<QWidget> board = window.view->keptBoards()->currentBoard();
    ASSERT_TRUE(board);
    QWidget* inBoard = board->nextInFocusChain();
    // The focus chain is a ring, so the walk ends on the board itself when nothing inside it
    // qualifies; the check after the loop catches that. It stops at the first visible descendant
    // that takes the focus by Tab.
    while (inBoard != board && !(board->isAncestorOf(inBoard) && inBoard->isVisible() &&
                                 (inBoard->focusPolicy() & Qt::TabFocus)))
        inBoard = inBoard->nextInFocusChain();
    ASSERT_NE(inBoard, board);
    inBoard->setFocus(Qt::TabFocusReason);
    field = openPalette();
    ASSERT_TRUE(field);
    QuickSwitchModel& model = window.view->quickPalette()->model();
    // The query can match keywords only after they have been loaded. Typing earlier and pressing
    // Return could find no row to pick.
    ASSERT_TRUE(waitUntil([&] { return model.terms().size() == 2; }));
    QTest::keyClicks(field, "clock");
    QTest::keyClick(field, Qt::Key_Return);
    WidgetTest::drain();
    ASSERT_EQ(window.model->state().kwQuery, "tide clock");
    // The widget that had the focus went away with the old board, so the new one has to be found
    // through the application.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_TRUE(focused);
    QWidget* rebuilt = window.view->keptBoards()->currentBoard();
    ASSERT_NE(rebuilt, board);
    // The class name is printed on failure, to show where the focus went instead.
    EXPECT_TRUE(rebuilt->isAncestorOf(focused)) << focused->metaObject()->className();
    EXPECT_TRUE(showsFocusRing(focused));
}

TEST_F(RootViewTest, QuickSwitcherHandsItsPickToTheModelAndCloses) {
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide clock"},{"term":"sleep"}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    window.model->selectApp(std::string("1"));
    // The country is changed before the palette opens, so that the request for keywords shows
    // whether it follows the window's country or the default us.
    window.model->selectCountry("de");
    window.view->tools()->goToButton()->click();
    WidgetTest::drain();
    QuickSwitch::Overlay* palette = window.view->quickPalette();
    ASSERT_TRUE(palette);
    EXPECT_EQ(palette->model().results().size(), 2u);  // both apps before any text
    // The current app's keywords, in the current country.
    ASSERT_TRUE(waitUntil([&] { return palette->model().terms().size() == 2; }));
    EXPECT_EQ(engine.calls("list").back(), (Engine::Command{"list", "1", "de"}));

    // Both an app and a keyword match. The app comes first and is what Return picks, while the
    // last entry is the keyword with its country in capitals.
    QTest::keyClicks(palette->card()->field(), "tide");
    ASSERT_GE(palette->model().results().size(), 2u);
    EXPECT_EQ(palette->model().results()[0].title, "Tide");
    EXPECT_EQ(palette->model().results().back().sub, "keyword · DE");
    QTest::keyClick(palette->card()->field(), Qt::Key_Return);
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().appID, "2");
    EXPECT_FALSE(window.model->state().quick);
    EXPECT_FALSE(window.view->quickPalette());

    // A keyword opens the keywords board on it.
    window.model->setQuick(true);
    WidgetTest::drain();
    ASSERT_TRUE(window.view->quickPalette());
    // This model belongs to the open palette, so the reference is not used again once the pick
    // below has closed it.
    QuickSwitchModel& next = window.view->quickPalette()->model();
    ASSERT_TRUE(waitUntil([&] { return next.terms().size() == 2; }));
    // Set on the model directly, without the field. "clock" fits the one keyword and no app, so
    // activating has a single result to act on.
    next.setQuery("clock");
    ASSERT_EQ(next.results().size(), 1u);
    next.activate();
    WidgetTest::drain();
    EXPECT_EQ(window.model->state().kwQuery, "tide clock");
    EXPECT_EQ(window.model->state().section, Section::keywords);
    EXPECT_FALSE(window.model->state().quick);

    // A click on the backdrop only closes it.
    window.model->setQuick(true);
    WidgetTest::drain();
    ASSERT_TRUE(window.view->quickPalette());
    // A point near the corner of the overlay, outside the card. The app chosen earlier must be
    // unchanged afterwards.
    QTest::mouseClick(window.view->quickPalette(), Qt::LeftButton, {}, QPoint(4, 4));
    WidgetTest::drain();
    EXPECT_FALSE(window.model->state().quick);
    EXPECT_FALSE(window.view->quickPalette());
    EXPECT_EQ(window.model->state().appID, "2");

    // An app removed while the palette is open leaves its results.
    window.model->setQuick(true);
    WidgetTest::drain();
    ASSERT_TRUE(window.view->quickPalette());
    ASSERT_EQ(window.view->quickPalette()->model().results().size(), 2u);
    engine.answer("added-apps", R"({"ok":true,"apps":[{"id":"2","name":"Tide"}]})");
    // The first app watched is "1", and the answer scripted just before leaves "2" alone in the
    // list.
    window.model->removeApp(window.model->watching().front());
    ASSERT_TRUE(waitUntil([&] { return window.model->watching().size() == 1; }));
    WidgetTest::drain();
    // The palette has to stay open through the removal; its results shrink from 2 to 1. The id
    // that is left is the app's own with an "a" in front.
    ASSERT_TRUE(window.view->quickPalette());
    ASSERT_EQ(window.view->quickPalette()->model().results().size(), 1u);
    EXPECT_EQ(window.view->quickPalette()->model().results()[0].id, "a2");
}

TEST_F(RootViewTest, CountryPillOpensTheMenuBelowItAndItsChoicesReachTheModel) {
    engine.answer("countries", R"({"ok":true,"rows":[{"cc":"us","keywords":9},{"cc":"de","keywords":4}]})");
    struct Case {
        const char* name;
        std::function<void(CountryMenuList&)> act;
        const char* cc;
        bool allCountries, newCountry;
    };
    // The answer lists us first and de second, so one Down from the current us, like a click on
    // row 1, arrives at de. The other three actions must leave the country at us.
    const Case cases[] = {
        {"down and Return", [](CountryMenuList& list) {
             QTest::keyClick(list.field(), Qt::Key_Down);
             QTest::keyClick(list.field(), Qt::Key_Return);
         }, "de", false, false},
        {"a click on a row", [](CountryMenuList& list) { list.rows()[1]->click(); }, "de", false, false},
        {"Escape", [](CountryMenuList& list) { QTest::keyClick(list.field(), Qt::Key_Escape); }, "us", false, false},
        {"All countries", [](CountryMenuList& list) { list.allCountriesButton()->click(); }, "us", true, false},
        {"New country", [](CountryMenuList& list) { list.newCountryButton()->click(); }, "us", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each window starts in "us", whatever the case before chose.
        for (const char* key : {"shell.cc", "shell.lastCountry"}) UserSettings::setText(key, "us");
        // The country remembered for each app is cleared too, as it could otherwise bring back the
        // de chosen in an earlier case.
        UserSettings::setText("shell.lastCountryByApp", "{}");
        Window window = open();
        ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
        ASSERT_EQ(window.model->state().cc, "us");
        window.view->pill()->click();
        ASSERT_TRUE(waitUntil([&] { return window.view->countryMenu() && window.view->countryMenu()->list(); }));
        EXPECT_TRUE(window.model->state().picking);
        QWidget* popover = window.view->countryMenu()->window();
        EXPECT_EQ(popover->windowType(), Qt::Popup);
        // Both positions are in screen coordinates: the popover's top may not lie above the lower
        // edge of the pill.
        EXPECT_GE(popover->y(), window.view->pill()->mapToGlobal(QPoint(0, window.view->pill()->height())).y());
        CountryMenuList& list = *window.view->countryMenu()->list();
        EXPECT_EQ(window.view->countryMenu()->loader()->shown(), LoaderView::Shown::content);
        c.act(list);
        // The menu's disappearance and the model's flag are waited for together, so neither side
        // may be left thinking it is still open.
        ASSERT_TRUE(waitUntil([&] { return !window.view->countryMenu() && !window.model->state().picking; }));
        EXPECT_EQ(window.model->state().cc, c.cc);
        EXPECT_EQ(window.model->state().allCountries, c.allCountries);
        EXPECT_EQ(window.model->state().newCountry, c.newCountry);
        // The New country case leaves its sheet open. It is dismissed here before the window goes;
        // in the other cases there is no sheet to close.
        if (QDialog* sheet = window.view->openSheet()) sheet->reject();
        WidgetTest::drain();
    }
    // The menu's request names the app and no country. With nothing stored, that app is the first
    // one, "1".
    EXPECT_EQ(engine.calls("countries").front(), (Engine::Command{"countries", "1"}));
}

TEST_F(RootViewTest, PickingEndedElsewhereClosesTheMenu) {
    engine.answer("countries", R"({"ok":true,"rows":[{"cc":"us","keywords":9}]})");
    Window window = open();
    ASSERT_TRUE(waitUntil([&] { return loaded(window); }));
    // Here the model starts and ends the picking by itself, with no click on the pill and no key,
    // and the menu must follow both times.
    window.model->setPicking(true);
    ASSERT_TRUE(waitUntil([&] { return window.view->countryMenu() != nullptr; }));
    window.model->setPicking(false);
    ASSERT_TRUE(waitUntil([&] { return window.view->countryMenu() == nullptr; }));
    EXPECT_FALSE(window.model->state().picking);
}

}  // namespace
