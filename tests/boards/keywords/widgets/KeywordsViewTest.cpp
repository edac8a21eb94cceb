/*
 * Builds the whole keywords screen and checks what it shows for a given state, width and motion
 * setting. Most tests use a frozen screen, whose state comes from preview tokens and whose engine
 * fails the test when asked; the last two run a live screen over a scripted engine. Changes go in
 * through the controller, the widgets or the keyboard and are read back from visibility, texts,
 * geometry and the bridge. Animations are moved by setting their current time, so no check waits
 * for real time to pass.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QComboBox>
#include <QGraphicsOpacityEffect>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/AppTestSupport.h"
#include "boards/keywords/RankChecker.h"
#include "boards/keywords/widgets/IdeasPanel.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "boards/keywords/widgets/KeywordTiles.h"
#include "boards/keywords/widgets/KeywordsBanners.h"
#include "boards/keywords/widgets/KeywordsBar.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "boards/keywords/widgets/KeywordsPlaceholders.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"
#include "support/TestKit.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/MotionCases.h"
#include "ui/kit/ChromeButton.h"
#include "ui/kit/SymbolButton.h"

namespace {

// Gives each test a US English locale, private preferences and an engine that must stay silent.
// The old locale is copied by the member's own initialiser, before the constructor body changes
// the default, and put back at the end.
class KeywordsViewTest : public ::testing::Test {
protected:
    KeywordsViewTest() {
        KitTestApp::ensure();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    ~KeywordsViewTest() override { QLocale::setDefault(previous); }

    const QLocale previous;
    AppTest::PrivatePreferences preferences;  // the banner's put-off day lands here

    // A frozen screen at a width, shown off screen; nothing may reach the engine.
    KeywordsView* frozen(const std::string& tokens, int width, KeywordsBridge* bridge = nullptr, bool moving = false) {
        KeywordsView::Deps deps;
        deps.controller.feeds = &runner;
        deps.controller.bridge = bridge;
        // The context first, so the screen is built for the width, as the window and the renderer do.
        holders.push_back(std::make_unique<QWidget>());
        UiContext context;
        // A snapshot context stands still, so motion has to be asked for with `moving`.
        context.snapshot = !moving;
        context.boardWidth = width;
        UiContext::set(holders.back().get(), context);
        auto* view = new KeywordsView(AppRow{"6700000002", "gearline", "Gearline"}, "fr", "",
                                      KeywordsPreview::state(tokens), deps, holders.back().get());
        auto* column = new QVBoxLayout(holders.back().get());
        // No margins, so the view is exactly as wide as its holder; the cases on limits such as
        // 999 and 1000 rely on it.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        holders.back()->resize(width, 800);
        holders.back()->show();
        // Lets the show and layout events run, so that callers can read geometry and visibility at
        // once.
        QCoreApplication::processEvents();
        return view;
    }

    // A test may build several screens, and each lives on to the end of the test. back() is the
    // latest one.
    std::vector<std::unique_ptr<QWidget>> holders;
    // Fails the test but still answers with a well-formed refusal, so the screen can go on and the
    // failure names the command.
    FeedRunner runner{[](const Engine::Command& args) -> std::string {
                          ADD_FAILURE() << "a frozen screen asked the engine for " << args.front();
                          return R"({"ok":false,"error":"frozen"})";
                      },
                      nullptr};
};

TEST(KeywordsBarText, PlaceholderAndProgress) {
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        double width;
        const char* placeholder;
    };
    // The limit is compared without rounding: 799.9 still gets the short text, though it would
    // round to 800.
    const Case widths[] = {{799, "Filter"}, {799.9, "Filter"}, {800, "Filter keywords or notes"}, {1440, "Filter keywords or notes"}};
    for (const auto& c : widths) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(KeywordsBarText::placeholder(c.width), c.placeholder);
    }
    // The shown count groups its thousands and the spoken one does not: "450 of 2,093" against
    // "450 of 2093".
    struct Progress {
        RankCheck check;
        const char* shown;
        const char* spoken;
    };
    const Progress checks[] = {
        {{450, 2093}, "450 of 2,093", "Checking ranks, 450 of 2093"},
        {{0, 0}, "0 of 0", "Checking ranks, 0 of 0"},
        {{1200, 2500}, "1,200 of 2,500", "Checking ranks, 1200 of 2500"},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(KeywordsBarText::progress(c.check), c.shown);
        EXPECT_EQ(KeywordsBarText::progressAccessible(c.check), c.spoken);
    }
    QLocale::setDefault(previous);
}

TEST_F(KeywordsViewTest, TheRankCheckControlsShowTheRunningCheckOrTheLastOutcome) {
    // Count and bar are read while a check runs, the caption while none does, so the unused half
    // of a case is left empty. The last two fields have defaults that just the stopping case
    // changes. A running check also hides the outcome of an earlier one, as "checked+checking"
    // shows.
    struct Case {
        const char* tokens;
        int width;
        bool running;
        QString count;
        int barMax;
        int barValue;
        QString caption;  // empty: hidden
        bool bad;
        QString heading = "Checking ranks";
        bool cancelEnabled = true;
    };
    const Case cases[] = {
        {"checking", 1440, true, "450 of 2,093", 2093, 450, "", false},
        // Cancelled while a batch runs: the check says it is stopping and takes no second cancel.
        {"stopping", 1440, true, "450 of 2,093", 2093, 450, "", false, "Stopping the check", false},
        {"allfailed", 1440, false, "", 0, 0, "Checked 0 keywords, 10 failed", true},
        {"checked+checking", 1440, true, "450 of 2,093", 2093, 450, "", false},
        {"checked", 1440, false, "", 0, 0, "Checked 2,081 keywords, 12 failed", true},
        {"stopped", 1440, false, "", 0, 0, "Stopped at 450 of 2,093 keywords", false},
        {"stopped+inspector", 799, false, "", 0, 0, "", false},  // compact with the panel open: no caption
        {"stopped+closed", 799, false, "", 0, 0, "Stopped at 450 of 2,093 keywords", false},
        {"", 1440, false, "", 0, 0, "Checked Nov 15", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        auto view = frozen(c.tokens, c.width);
        // The caption depends on the width, so a view of another size would make the case
        // meaningless.
        ASSERT_EQ(view->width(), c.width);
        KeywordsCheckControls* controls = view->bar()->checkControls();
        ASSERT_TRUE(controls);
        EXPECT_EQ(controls->progressBlock()->isVisible(), c.running);
        // Cancel leaves the bar as soon as it has been used, while the progress stays until the
        // check has really stopped.
        EXPECT_EQ(controls->cancelButton()->isVisible(), c.running && c.cancelEnabled);
        EXPECT_EQ(controls->checkButton()->isVisible(), !c.running);
        if (c.running) {
            EXPECT_EQ(controls->progressHeading()->text(), c.heading);
            EXPECT_EQ(controls->cancelButton()->isEnabled(), c.cancelEnabled);
            EXPECT_EQ(controls->progressText()->text(), c.count);
            // The bar counts in keywords, not per cent, so its maximum is the total of 2093.
            EXPECT_EQ(controls->progressBar()->maximum(), c.barMax);
            EXPECT_EQ(controls->progressBar()->value(), c.barValue);
            // The caption belongs to an idle screen, so the checks below don't apply to a running
            // one.
            continue;
        }
        EXPECT_EQ(controls->caption()->isVisible(), !c.caption.isEmpty());
        if (!c.caption.isEmpty()) EXPECT_EQ(controls->caption()->text(), c.caption);
        // A caption is drawn in the warning colour when keywords failed, as in "12 failed". A
        // check stopped halfway is no failure and keeps the usual colour.
        const QColor ink = controls->caption()->palette().color(QPalette::WindowText);
        if (!c.caption.isEmpty()) EXPECT_EQ(ink == Theme::of(controls).badText, c.bad);
    }
}

TEST_F(KeywordsViewTest, TheBarLeavesTheCheckControlsToTheWindowsBridge) {
    KeywordsBridge bridge;
    // With a bridge the check controls and the panel's toggle would stand twice, in the window and
    // in the bar, so the bar must leave both out.
    auto inWindow = frozen("", 1440, &bridge);
    EXPECT_FALSE(inWindow->bar()->checkControls());
    EXPECT_FALSE(inWindow->bar()->inspectorToggle());
    EXPECT_TRUE(bridge.attached());
    // The bridge has to know which screen it speaks for, and that is this view's controller.
    EXPECT_EQ(bridge.owner(), inWindow->controller().bridgeOwner());
    bridge.toggle();  // the window's toggle closes the docked panel
    EXPECT_FALSE(inWindow->dockedInspector()->isVisible());

    // The same screen without a window. At 1440 the panel starts open, so the toggle's first name
    // offers to hide it.
    auto alone = frozen("", 1440);
    ASSERT_TRUE(alone->bar()->inspectorToggle());
    EXPECT_EQ(alone->bar()->inspectorToggle()->accessibleName(), "Hide Find keywords");
    alone->bar()->inspectorToggle()->click();
    EXPECT_EQ(alone->bar()->inspectorToggle()->accessibleName(), "Show Find keywords");
    EXPECT_FALSE(alone->dockedInspector()->isVisible());
}

TEST_F(KeywordsViewTest, TheFilterFieldAndTheTagPicker) {
    auto view = frozen("", 1440);
    KeywordsBar* bar = view->bar();
    EXPECT_TRUE(bar->tagPicker()->isVisible());  // the sample tags its rows "primary"
    // The first entry stands for no tag filter, so the tags themselves start at index 1.
    ASSERT_EQ(bar->tagPicker()->count(), 2);
    EXPECT_EQ(bar->tagPicker()->itemText(0), "All tags");
    EXPECT_EQ(bar->tagPicker()->itemText(1), "primary");
    EXPECT_FALSE(bar->clearButton()->isVisible());
    bar->filterField()->setText("   ");
    // Qt sends textEdited for typing but not for setText, so the signal is sent by hand to act as
    // the user.
    emit bar->filterField()->textEdited("   ");
    EXPECT_EQ(view->controller().filter(), "   ");
    EXPECT_TRUE(bar->clearButton()->isVisible());  // spaces are not an empty field
    bar->clearButton()->click();
    // The button has to clear both the controller's filter and the field's text, or the two would
    // disagree.
    EXPECT_EQ(view->controller().filter(), "");
    EXPECT_EQ(bar->filterField()->text(), "");
    // activated, too, comes from a user's choice and not from a change in code. Index 1 is
    // "primary".
    emit bar->tagPicker()->activated(1);
    EXPECT_EQ(view->controller().tagFilter(), "primary");
    EXPECT_EQ(view->controller().rows().size(), 3u);

    // A board without keywords has no tags, so the picker goes away. 700 is below the limit of
    // 800, hence the short placeholder.
    auto untagged = frozen("empty", 700);
    EXPECT_FALSE(untagged->bar()->tagPicker()->isVisible());
    EXPECT_EQ(untagged->bar()->filterField()->placeholderText(), "Filter");
}

// The keyboard walks the board as one stop per control: the keyword table
// takes one Tab to enter and one to leave, and every stop shows its focus in
// both appearances.
TEST_F(KeywordsViewTest, EveryStopTheKeyboardReachesShowsItsFocusAndTheTableIsOneStop) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look.toStdString());
        const KitTestApp::DesktopIn desktop(appearance);
        auto* view = frozen("", 1440);
        QWidget* holder = holders.back().get();
        // Changes the appearance after the screen is built, so the view has to follow a new
        // context and not just the one it started with.
        UiContext context = UiContext::of(holder);
        context.appearance = appearance;
        UiContext::set(holder, context);
        holder->activateWindow();
        // Qt has no focus widget without an active window, so the key presses below depend on
        // this.
        ASSERT_TRUE(QTest::qWaitForWindowActive(holder));
        KeywordTable* table = view->findChild<KeywordTable*>();
        ASSERT_NE(table, nullptr);
        ASSERT_GE(table->model()->rowCount(), 3);

        table->setFocus(Qt::TabFocusReason);
        // Moves off the first row before leaving, since a Qt table by default uses Tab to go to
        // the next cell.
        QTest::keyClick(table, Qt::Key_Down);
        QTest::keyClick(table, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), table) << "Tab moved inside the table";
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        EXPECT_EQ(QApplication::focusWidget(), table);

        // Follows Tab from the filter field and gathers the widgets it reaches, which must show
        // their focus ring in this appearance.
        const auto stops = FocusWalk::tabStops(view->bar()->filterField(), 80);
        ASSERT_GE(stops.size(), 3u);
        FocusWalk::expectRings(stops, "keywords-" + look);
        // Exactly one stop may be the table. None would mean the keyboard can't reach it, and more
        // would mean it takes several Tabs to pass.
        const auto tables = std::count_if(stops.begin(), stops.end(),
                                          [&](const QPointer<QWidget>& stop) { return stop == table; });
        EXPECT_EQ(tables, 1);
    }
}

// After a click on a keyword, as a user starts, one Tab leaves the table and
// one Shift+Tab comes back to the rows; the header stop stands before the
// rows, not between them and the next control. The filter field shows its
// ring beyond its caret.
TEST_F(KeywordsViewTest, OneTabAfterAClickOnAKeywordLeavesTheTable) {
    auto* view = frozen("", 1440);
    QWidget* holder = holders.back().get();
    holder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(holder));
    KeywordTable* table = view->findChild<KeywordTable*>();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->model()->rowCount(), 3);
    // The third row, so the click does not land on the place where the keyboard would start
    // anyway. visualRect is in viewport coordinates, which is why the click goes to the viewport.
    const QRect cell = table->visualRect(table->model()->index(2, 0));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Tab);
    QWidget* next = QApplication::focusWidget();
    EXPECT_NE(next, table);
    EXPECT_NE(next, table->horizontalHeader()) << "the header stop comes after the rows";
    // Focus must not land on a child of the table either, such as the viewport.
    EXPECT_FALSE(table->isAncestorOf(next));
    QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
    // Back on the rows and not on the header, which takes one more Shift+Tab, as the next check
    // shows.
    EXPECT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), table->horizontalHeader());

    EXPECT_TRUE(FocusWalk::fieldRingShows(view->bar()->filterField(), "keywords-filter"));
}

// The header is the Tab stop just before the rows: Shift+Tab from the rows
// reaches it, the arrows move between its columns, Space and Return sort as a
// click does, and Tab goes back to the rows and then on out of the table.
TEST_F(KeywordsViewTest, TheKeyboardSortsTheTableFromItsHeader) {
    auto* view = frozen("", 1440);
    holders.back()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(holders.back().get()));
    KeywordTable* table = view->findChild<KeywordTable*>();
    ASSERT_NE(table, nullptr);
    QHeaderView* header = table->horizontalHeader();
    // Reads the order from the controller's rows, which is where a sort takes effect.
    auto keywords = [&] {
        std::vector<std::string> out;
        for (const KWRow& row : view->controller().rows()) out.push_back(row.id);
        return out;
    };
    // Works on its own copy of the ids, so the order kept in `before` stays as it was.
    auto sorted = [](std::vector<std::string> ids, bool ascending) {
        std::sort(ids.begin(), ids.end());
        if (!ascending) std::reverse(ids.begin(), ids.end());
        return ids;
    };
    const std::vector<std::string> before = keywords();
    ASSERT_GE(before.size(), 3u);
    // The sample must not already be in order, or the sorted result at the end would prove
    // nothing.
    ASSERT_NE(before, sorted(before, true));

    table->setFocus(Qt::TabFocusReason);
    QTest::keyClick(table, Qt::Key_Backtab);
    ASSERT_EQ(QApplication::focusWidget(), header) << "Shift+Tab from the rows did not reach the header";
    EXPECT_TRUE(FocusWalk::ringShows(header, "keywords-header"));

    // Each step names the sort expected after it. Sorting a new column starts upwards and sorting
    // the same one again turns it round, so Return on the keyword column gives a falling order.
    struct Step {
        const char* name;
        Qt::Key key;
        KWSort::Key leading;
        bool ascending;
    };
    // The keys start on the column the table is sorted by, popularity.
    const Step steps[] = {{"left to the keyword", Qt::Key_Left, KWSort::Key::term, true},
                          {"again, the other way", Qt::Key_Return, KWSort::Key::term, false},
                          {"right to popularity", Qt::Key_Right, KWSort::Key::pop, true},
                          {"home, the keyword", Qt::Key_Home, KWSort::Key::term, true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // A step with an arrow or Home first moves to a column and then sorts with Space. The
        // Return step stays where it is and sorts with that one key.
        if (step.key != Qt::Key_Return) QTest::keyClick(header, step.key);
        QTest::keyClick(header, step.key == Qt::Key_Return ? Qt::Key_Return : Qt::Key_Space);
        ASSERT_FALSE(view->controller().sort().empty());
        // The sort is a list of keys and its first entry leads, so the column just chosen has to
        // move to the front.
        EXPECT_EQ(view->controller().sort().front().key, step.leading);
        EXPECT_EQ(view->controller().sort().front().ascending, step.ascending);
    }
    // The last step sorted upwards by keyword, so the rows must now stand in the order of their
    // ids.
    EXPECT_EQ(keywords(), sorted(before, true));
    // Sorting must not take the focus from the header, or the next key press would go elsewhere.
    EXPECT_EQ(QApplication::focusWidget(), header);

    QTest::keyClick(header, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table);
    QTest::keyClick(table, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), table);
    EXPECT_NE(QApplication::focusWidget(), header);
}

TEST_F(KeywordsViewTest, WhatTheContentShowsForEachState) {
    // Some states outrank others. An error on loading hides table, tiles and the sign-in banner,
    // but on an empty board, as in "error+empty", the empty state shows instead. A filter that
    // matches nothing keeps the tiles, because keywords are still tracked, while a board with none
    // hides them.
    struct Case {
        const char* tokens;
        bool loadError;
        bool placeholder;
        bool table;
        bool tiles;
        bool adsBanner;
        QString action;  // empty: no action banner
        std::optional<KeywordsEmptyKind> empty;
    };
    const Case cases[] = {
        {"", false, false, true, true, false, "", std::nullopt},
        {"error", true, false, false, false, false, "", std::nullopt},
        {"loading", false, true, false, false, false, "", std::nullopt},
        {"empty", false, false, true, false, false, "", KeywordsEmptyKind::none()},
        {"error+empty", false, false, true, false, false, "", KeywordsEmptyKind::none()},
        {"filter", false, false, true, true, false, "", KeywordsEmptyKind::filtered("zzz")},
        {"signedout", false, false, true, true, true, "", std::nullopt},
        {"signedout+notnow", false, false, true, true, false, "", std::nullopt},
        {"signedout+error", true, false, false, false, false, "", std::nullopt},
        {"actionerror", false, false, true, true, false, "The keyword database is busy. Try again in a moment.",
         std::nullopt},
        // A check that checked nothing says why on the board; one with some checked leaves it to the caption.
        {"allfailed", false, false, true, true, false, "Apple's servers didn't answer. Try again in a few minutes.",
         std::nullopt},
        {"checked", false, false, true, true, false, "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tokens);
        auto view = frozen(c.tokens, 1440);
        EXPECT_EQ(view->loadErrorView()->isVisible(), c.loadError);
        EXPECT_EQ(view->placeholder()->isVisible(), c.placeholder);
        EXPECT_EQ(view->tableArea()->isVisible(), c.table);
        // The table area is visible in its empty states too, so being visible doesn't yet mean
        // that rows show; the kind tells the two apart.
        if (c.table) EXPECT_EQ(view->tableArea()->emptyKind(), c.empty);
        EXPECT_EQ(view->tiles()->isVisible(), c.tiles);
        EXPECT_EQ(view->adsBanner()->isVisible(), c.adsBanner);
        // The action banner reports a failed action above a board that stays usable, unlike the
        // load error, which takes the board's place.
        EXPECT_EQ(view->actionBanner()->isVisible(), !c.action.isEmpty());
        if (!c.action.isEmpty()) EXPECT_EQ(view->actionBanner()->text()->text(), c.action);
        // The sentence shows, with nothing behind it.
        if (c.loadError) {
            EXPECT_EQ(view->loadErrorView()->message()->text(), "The keyword database is busy. Try again in a moment.");
            for (QPushButton* button : view->loadErrorView()->findChildren<QPushButton*>())
                EXPECT_NE(button->text(), "Details");
        }
    }
}

TEST_F(KeywordsViewTest, ACheckThatCheckedNothingSaysWhyInTheWindowUntilDismissed) {
    KeywordsBridge bridge;
    auto view = frozen("allfailed", 1440, &bridge);
    // With a bridge the outcome goes to the window's status as text and a failed flag, while the
    // reason stays on the board's banner.
    EXPECT_EQ(bridge.state().checked, "Checked 0 keywords, 10 failed");
    EXPECT_TRUE(bridge.state().failed);
    ASSERT_TRUE(view->actionBanner()->isVisible());
    EXPECT_EQ(view->actionBanner()->text()->text(), "Apple's servers didn't answer. Try again in a few minutes.");
    // Dismissing removes the banner alone; the outcome in the bridge is separate state and must
    // survive.
    QTest::mouseClick(view->actionBanner()->dismissButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->actionBanner()->isVisible());
    // The status line keeps the outcome.
    EXPECT_EQ(bridge.state().checked, "Checked 0 keywords, 10 failed");
}

TEST_F(KeywordsViewTest, TheInspectorDocksFromAThousandAndFloatsBelow) {
    // Two limits meet here. With no request the panel opens by itself from 1300, and when asked
    // for it docks from 1000 and floats below that. A docked panel takes 321 from the main column,
    // its own 320 and one more: 1300 leaves 979. A floating one takes nothing and lies over the
    // content.
    struct Case {
        const char* tokens;
        int width;
        bool docked;
        bool floating;
        int mainWidth;
        // The floating panel is 320 wide while there is room. On a board of 300 it shrinks to 252,
        // which leaves 48 of the content in view.
        int panelWidth;
    };
    const Case cases[] = {
        {"", 1300, true, false, 979, 320},
        {"", 1299, false, false, 1299, 0},
        {"inspector", 1000, true, false, 679, 320},
        {"inspector", 999, false, true, 999, 320},
        {"inspector", 420, false, true, 420, 320},
        {"inspector", 300, false, true, 300, 252},
        {"closed", 1440, false, false, 1440, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.tokens) + " " + std::to_string(c.width));
        auto view = frozen(c.tokens, c.width);
        EXPECT_EQ(view->dockedInspector()->isVisible(), c.docked);
        EXPECT_EQ(view->floatingInspector()->isVisible(), c.floating);
        EXPECT_EQ(view->mainColumn()->width(), c.mainWidth);
        if (c.docked) EXPECT_EQ(view->dockedInspector()->width(), c.panelWidth);
        if (c.floating) {
            EXPECT_EQ(view->floatingInspector()->width(), c.panelWidth);
            // A QRect's right() is x + width - 1, so this places the panel flush with the trailing
            // edge.
            EXPECT_EQ(view->floatingInspector()->geometry().right(), view->mainColumn()->width() - 1);
        }
        // The panel exists just while one of its two hosts shows it, so callers must expect null
        // when the inspector is closed.
        EXPECT_EQ(view->ideasPanel() != nullptr, c.docked || c.floating);
    }
}

TEST_F(KeywordsViewTest, TheAdsBannerGetsItsOwnButtonLineWhenNarrow) {
    struct Case {
        double width;
        bool narrow;
        QString connect;
    };
    // 599.9 still counts as narrow, so the width is not rounded before it is compared with 600.
    const Case cases[] = {{599, true, "Connect"}, {599.9, true, "Connect"}, {600, false, "Connect Apple Ads"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        int notNow = 0, connect = 0;
        KeywordsAdsBanner banner([&] { ++notNow; }, [&] { ++connect; });
        banner.setBoardWidth(c.width);
        EXPECT_EQ(banner.narrow(), c.narrow);
        EXPECT_EQ(banner.connectButton()->text(), c.connect);
        // The visible text may shrink to "Connect", but the accessible name keeps the full
        // wording.
        EXPECT_EQ(banner.connectButton()->accessibleName(), "Connect Apple Ads");
        // Clicks each button once; counters of 1 and 1 show that neither callback is wired to the
        // other button.
        banner.notNowButton()->click();
        banner.connectButton()->click();
        EXPECT_EQ(notNow, 1);
        EXPECT_EQ(connect, 1);
    }
}

TEST_F(KeywordsViewTest, TheInspectorFadesInAndOutOnlyWhenMotionIsAllowed) {
    struct Case {
        const char* tokens;
        int width;
        bool moving;
        bool docked;
    };
    // 1300 uses the docked host and 800 the floating one, each with and without motion. All start
    // closed, so the panel has to be opened here.
    const Case cases[] = {
        {"closed", 1300, true, true},
        {"closed", 800, true, false},
        {"closed", 1300, false, true},
        {"closed", 800, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + (c.moving ? " moving" : " still"));
        auto view = frozen(c.tokens, c.width, nullptr, c.moving);
        const Presence& motion = c.docked ? view->dockedMotion() : view->floatingMotion();
        // The two hosts have different types, so one is cast to give the conditional a common
        // QWidget pointer.
        QWidget* host = c.docked ? view->dockedInspector() : static_cast<QWidget*>(view->floatingInspector());
        QVariantAnimation* animation = motion.animation();
        ASSERT_FALSE(host->isVisible());

        view->controller().setInspector(true);
        // The panel is built as soon as the inspector opens, not when the motion ends.
        ASSERT_TRUE(view->ideasPanel());
        EXPECT_TRUE(host->isVisible());
        EXPECT_EQ(motion.running(), c.moving);
        // The other host must stay still, or the panel would seem to come from two places.
        EXPECT_FALSE((c.docked ? view->floatingMotion() : view->dockedMotion()).running());
        if (c.moving) {
            EXPECT_EQ(animation->duration(), 500);  // gentle
            // 50 of 500 ms, early enough that the fade and the slide are both plainly unfinished.
            animation->setCurrentTime(animation->duration() / 10);
            if (c.docked) {
                // Early on it is still faded and below its place, and the content already made room.
                EXPECT_GT(host->layout()->contentsMargins().top(), 0);
                // The fade is an opacity effect on the host, and the slide is its layout's top
                // margin shrinking to 0.
                auto* effect = qobject_cast<QGraphicsOpacityEffect*>(host->graphicsEffect());
                ASSERT_TRUE(effect);
                EXPECT_TRUE(effect->isEnabled());
                EXPECT_GT(effect->opacity(), 0.0);
                EXPECT_LT(effect->opacity(), 1.0);
                view->layout()->activate();
                // The main column takes its final width at once, 1300 - 321 = 979, so the content
                // is laid out once and not on each frame.
                EXPECT_EQ(view->mainColumn()->width(), c.width - 321);
            } else {
                // Early on it is still partly beyond the trailing edge.
                EXPECT_GT(host->x(), view->mainColumn()->width() - 320);
            }
            // Setting the time to the full duration also ends the animation in Qt, so running()
            // turns false without an event loop.
            animation->setCurrentTime(animation->duration());
        }
        // From here on moving and still cases must agree: settled, fully shown and in place.
        EXPECT_FALSE(motion.running());
        EXPECT_DOUBLE_EQ(motion.value(), 1.0);
        if (c.docked) {
            EXPECT_EQ(host->layout()->contentsMargins().top(), 0);
            view->layout()->activate();
            EXPECT_EQ(view->mainColumn()->width(), c.width - 321);
        } else {
            EXPECT_EQ(host->geometry().right(), view->mainColumn()->width() - 1);
            EXPECT_EQ(host->width(), 320);
        }

        // A QPointer turns null when its object is deleted, which is how the end of this test sees
        // the panel go.
        QPointer<IdeasPanel> panel = view->ideasPanel();
        view->controller().setInspector(false);
        EXPECT_EQ(motion.running(), c.moving);
        if (c.moving) {
            // The panel stays in place while it fades out.
            EXPECT_TRUE(host->isVisible());
            // The same panel fades out; dropping it early would leave an empty host on screen for
            // the rest of the motion.
            EXPECT_EQ(view->ideasPanel(), panel.data());
            animation->setCurrentTime(animation->duration());
        }
        EXPECT_FALSE(host->isVisible());
        EXPECT_FALSE(view->ideasPanel());
        // An object given to deleteLater goes when its deferred delete event is delivered. No
        // event loop runs here to do that, so the events are sent by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(panel);
    }
}

TEST_F(KeywordsViewTest, CrossingTheDockingWidthMovesTheOpenPanelWithoutMotion) {
    // Built with motion allowed, so stillness below comes from the crossing itself and not from a
    // snapshot context.
    auto view = frozen("inspector", 1200, nullptr, true);
    QPointer<IdeasPanel> panel = view->ideasPanel();
    ASSERT_TRUE(panel);
    // From 1200 to 999, just under the docking limit of 1000.
    holders.back()->resize(999, 800);
    QCoreApplication::processEvents();
    EXPECT_FALSE(view->dockedMotion().running());
    EXPECT_FALSE(view->floatingMotion().running());
    EXPECT_FALSE(view->dockedInspector()->isVisible());
    EXPECT_TRUE(view->floatingInspector()->isVisible());
    // The open panel is moved to the other host and not built anew, so what the user has typed in
    // it is kept.
    EXPECT_EQ(view->ideasPanel(), panel.data());
    EXPECT_EQ(panel->parentWidget(), view->floatingInspector());
}

TEST_F(KeywordsViewTest, TheBannersFadeInAndOutOnlyWhenMotionIsAllowed) {
    for (bool moving : {true, false}) {
        SCOPED_TRACE(moving ? "moving" : "still");
        auto view = frozen("signedout", 1440, nullptr, moving);
        const Presence& motion = view->adsBannerMotion();
        // It comes with the board, fading in when motion is allowed.
        EXPECT_EQ(motion.running(), moving);
        // Ends the first fade, so the next checks start from a settled banner.
        if (moving) motion.animation()->setCurrentTime(motion.animation()->duration());
        ASSERT_TRUE(view->adsBanner()->isVisible());
        EXPECT_DOUBLE_EQ(motion.value(), 1.0);

        view->controller().bannerNotNow();
        EXPECT_EQ(motion.running(), moving);
        if (moving) {
            EXPECT_EQ(motion.animation()->duration(), 320);  // smooth
            // The banner stays visible while it fades; hiding it at once would cut the motion
            // short.
            EXPECT_TRUE(view->adsBanner()->isVisible());
            // Halfway the opacity has to be strictly between 0 and 1, which shows that the fade
            // really drives the drawing.
            motion.animation()->setCurrentTime(motion.animation()->duration() / 2);
            auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->adsBanner()->graphicsEffect());
            ASSERT_TRUE(effect);
            EXPECT_GT(effect->opacity(), 0.0);
            EXPECT_LT(effect->opacity(), 1.0);
            motion.animation()->setCurrentTime(motion.animation()->duration());
        }
        EXPECT_FALSE(view->adsBanner()->isVisible());

        // Bringing the banner back shows it at once, and just its opacity has to catch up.
        view->controller().bannerBack();
        EXPECT_EQ(motion.running(), moving);
        EXPECT_TRUE(view->adsBanner()->isVisible());
        if (moving) motion.animation()->setCurrentTime(motion.animation()->duration());
        EXPECT_DOUBLE_EQ(motion.value(), 1.0);
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(view->adsBanner()->graphicsEffect());
        if (effect) EXPECT_FALSE(effect->isEnabled());  // settled: drawn as without the fade
    }
}

// A board of the terms with their ranks, as "list" answers it.
std::string listReply(const std::vector<std::pair<std::string, int>>& ranks) {
    KWBoard board;
    board.ok = true;
    board.terms.emplace();
    for (const auto& [text, rank] : ranks) {
        KWTerm term;
        term.term = text;
        term.rank = rank;
        term.rankDay = "2026-11-15";
        board.terms->push_back(term);
    }
    return FeedRecord::encode(board).dump();
}

// A live screen of app 123 in the US over `runner` and `checker`, in `holder`
// at 1300 points with `context`; returns once its board has loaded.
KeywordsView* live(QWidget& holder, FeedRunner& runner, RankChecker& checker, UiContext context) {
    KeywordsView::Deps deps;
    deps.controller.feeds = &runner;
    deps.controller.checker = &checker;
    context.boardWidth = 1300;
    UiContext::set(&holder, context);
    // No preview state is given, so the screen loads its board through the runner.
    auto* view = new KeywordsView(AppRow{"123", "app", "App"}, "us", "", std::nullopt, deps, &holder);
    auto* column = new QVBoxLayout(&holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(view);
    holder.resize(1300, 800);
    holder.show();
    // A gtest ASSERT needs a function that returns nothing, so this one can just record a failure.
    // Callers therefore assert the board again before using it.
    EXPECT_TRUE(TestKit::spinUntil([&] { return view->controller().board().has_value(); }));
    return view;
}

TEST(KeywordsViewLive, TheRankCheckCountRollsOnlyWithFullMotion) {
    KitTestApp::ensure();
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    AppTest::PrivatePreferences preferences;
    for (const MotionCase& c : kMotionCases) {
        SCOPED_TRACE(c.name);
        AppTest::FakeEngine engine;
        FeedErrors ring;
        FeedRunner runner(engine.call(), nullptr, ring);
        engine.answer("list", listReply({{"alpha", 3}, {"beta", 12}}));
        engine.answer("ratings", R"({"ok":true,"countries":[]})");
        // Two batches make up one check: 25 of 1200, then the remaining 1175.
        engine.answerInTurn("ranks", {R"({"ok":true,"checked":25,"due":1200,"errors":0})",
                                      R"({"ok":true,"checked":1175,"due":1175,"errors":0})"});
        // Holds the replies back, so the check can be looked at before its first batch and again
        // between the two.
        engine.hold("ranks");
        RankChecker checker("123", "us", &runner);
        QWidget holder;
        KeywordsView* view = live(holder, runner, checker, c.context());
        ASSERT_TRUE(view->controller().board());
        KeywordsCheckControls* controls = view->bar()->checkControls();
        ASSERT_TRUE(controls);

        // A check that has just begun shows its count at once.
        checker.start(1200);
        EXPECT_EQ(controls->progressText()->text(), "0 of 1,200");
        QVariantAnimation* roll = controls->progressRoll().animation();
        // The count goes from nothing to 0 here, and a first value is shown without a roll.
        EXPECT_NE(roll->state(), QAbstractAnimation::Running);

        // Lets the first reply through alone; the count then goes from 0 to 25 while the second
        // batch is still held.
        engine.release("ranks", 0);
        ASSERT_TRUE(TestKit::spinUntil([&] { return checker.check() && checker.check()->done == 25; }));
        EXPECT_EQ(roll->state() == QAbstractAnimation::Running, c.moves);
        if (c.moves) {
            EXPECT_EQ(roll->duration(), 320);
            // 80 of 320 ms, where the rolling count must be strictly between 0 and 25.
            roll->setCurrentTime(roll->duration() / 4);
            const std::int64_t midway = controls->progressRoll().shownValue();
            EXPECT_GT(midway, 0);
            EXPECT_LT(midway, 25);
            // The text follows the rolling value and not the real count, while the total stays
            // put.
            EXPECT_EQ(controls->progressText()->text(), QString("%1 of 1,200").arg(midway));
            roll->setCurrentTime(roll->duration());
        }
        EXPECT_EQ(controls->progressText()->text(), "25 of 1,200");
        // Lets the second batch finish, and the next line waits for the check to end, so that
        // nothing is still running when the checker, the runner and the engine go out of scope.
        engine.releaseAll();
        ASSERT_TRUE(TestKit::spinUntil([&] { return !checker.running(); }));
    }
    QLocale::setDefault(previous);
}

TEST(KeywordsViewLive, TheOpenPanelKeepsItsStateWhenTheTrackedKeywordsChange) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences preferences;
    // The runner over a scripted engine; the widget application is the one application.
    AppTest::FakeEngine engine;
    FeedErrors ring;
    FeedRunner runner(engine.call(), nullptr, ring);
    // The first reply fills the board on opening and the second is what the screen reads after
    // tracking. Gamma comes last in it, although it has the best rank.
    engine.answerInTurn("list", {listReply({{"alpha", 3}, {"beta", 12}}),
                                     listReply({{"alpha", 3}, {"beta", 12}, {"gamma", 1}})});
    engine.answer("ratings", R"({"ok":true,"countries":[]})");
    engine.answer("track", R"({"ok":true,"added":1})");
    RankChecker checker("123", "us", &runner);
    QWidget holder;
    UiContext context;
    // No motion, so the panel is settled as soon as the board has loaded.
    context.snapshot = true;
    KeywordsView* view = live(holder, runner, checker, context);
    ASSERT_TRUE(view->controller().board());

    QPointer<IdeasPanel> panel = view->ideasPanel();
    ASSERT_TRUE(panel);
    // One chip for each of the two tracked keywords.
    ASSERT_EQ(panel->seedChips().size(), 2u);
    // Sends real key presses, so the query reaches the model the way a user's typing does.
    QTest::keyClicks(panel->queryField(), "car karaoke");
    ASSERT_EQ(panel->model().query(), "car karaoke");

    // Sets off the whole round trip: the track command, a fresh list, and a new board handed to
    // the open panel.
    panel->model().doTrack({"gamma"});
    // Waits for the new board itself, not for the reply to the track command, which comes earlier.
    ASSERT_TRUE(TestKit::spinUntil([&] { return view->controller().derived().tracked().count("gamma") > 0; }));
    QCoreApplication::processEvents();

    // The same panel, with what the user typed and the "Tracked 1" it answered with.
    ASSERT_TRUE(panel);
    EXPECT_EQ(view->ideasPanel(), panel.data());
    EXPECT_EQ(panel->queryField()->text(), "car karaoke");
    // The 1 comes from the "added" field of the scripted track reply.
    EXPECT_EQ(panel->model().added(), std::optional<std::int64_t>(1));
    // What it knows of the board is the new board's.
    EXPECT_EQ(panel->model().inputs().tracked.count("gamma"), 1u);
    std::vector<QString> chips;
    for (QPushButton* chip : panel->seedChips()) chips.push_back(chip->text());
    // The chips are in order of rank, 1, 3 and 12, so gamma leads although the reply lists it
    // last.
    EXPECT_EQ(chips, (std::vector<QString>{"gamma", "alpha", "beta"}));
}

}  // namespace
