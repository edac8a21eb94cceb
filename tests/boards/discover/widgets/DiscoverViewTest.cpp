#include "boards/discover/widgets/DiscoverView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QAccessible>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include "app/widgets/SnapshotFixture.h"
#include "boards/discover/DiscoverFakes.h"
#include "boards/discover/widgets/DiscoverChartView.h"
#include "boards/discover/widgets/DiscoverSkeleton.h"
#include "boards/discover/widgets/DiscoverSnapshot.h"
#include "boards/discover/widgets/DiscoverTableView.h"
#include "boards/discover/widgets/DiscoverTrackBar.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/FocusWalk.h"
#include "ui/KitTestApp.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TickBox.h"
#include "ui/kit/UiContext.h"

namespace {

using Kind = DiscoverModel::TrackState::Kind;

DiscoverRow row(const std::string& term, std::optional<std::int64_t> pop, std::optional<double> difficulty,
                bool tracked = false, std::optional<std::int64_t> rank = std::nullopt) {
    return DiscoverRow{term, pop, difficulty, tracked, rank};
}

DiscoverModel::Preset loaded(std::vector<DiscoverRow> rows, std::optional<std::set<std::string>> picked = std::nullopt) {
    return {"bird", DiscoverFeed{true, std::nullopt, "bird", std::move(rows)}, {DiscoverModel::Phase::Kind::Loaded, {}},
            std::move(picked), {}};
}

class DiscoverViewTest : public ::testing::Test {
protected:
    void SetUp() override { KitTestApp::ensure(); }

    std::unique_ptr<QWidget> board(std::optional<DiscoverModel::Preset> preset, double width = 1400) {
        auto holder = std::make_unique<QWidget>();
        UiContext context;
        context.snapshot = true;
        context.boardWidth = width;
        UiContext::set(holder.get(), context);
        DiscoverModel::Deps deps;
        deps.discover = discover.stoppable();
        deps.list = list.handler();
        deps.track = track.handler();
        deps.after = timers.handler();
        view = new DiscoverView(AppRow{"1", "bird", "Bird Call"}, "us", std::move(preset), std::move(deps), {},
                                holder.get());
        auto* column = new QVBoxLayout(holder.get());
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(view);
        holder->resize(static_cast<int>(width), 820);
        return holder;
    }

    DiscoverFakes::Queue<DiscoverFeed> discover;
    DiscoverFakes::Queue<KWList> list;
    DiscoverFakes::Queue<TrackOut> track;
    DiscoverFakes::Timers timers;
    DiscoverView* view = nullptr;
};

TEST_F(DiscoverViewTest, EachSampleStateShowsItsCentralArea) {
    struct Case {
        std::string key;
        QString content;
        bool trackBar;
        bool chart;
        QString status;
    };
    const Case cases[] = {
        {"empty", "empty", false, false, ""},
        {"loading", "skeleton", false, false, "Asking Apple…"},
        {"error", "error", false, false, ""},
        {"failed", "error", false, false, ""},
        {"noads", "results", true, false, "4 phrases · Apple autocomplete"},
        {"results", "results", true, true, "10 phrases · Apple autocomplete"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto holder = board(DiscoverModel::Preset::sample(c.key));
        holder->show();
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(view->content(), c.content);
        EXPECT_EQ(view->findChild<DiscoverTrackBar*>()->isVisible(), c.trackBar);
        EXPECT_EQ(view->findChild<DiscoverChartView*>() != nullptr, c.chart);
        EXPECT_EQ(view->status()->text(), c.status);
        EXPECT_EQ(view->askingSpinner()->isVisibleTo(view), c.status == "Asking Apple…");
    }
    EXPECT_TRUE(discover.sent.empty());
    EXPECT_TRUE(list.sent.empty());
}

// The failed card: the offline wording for an unreachable network, else the
// message itself; its help text is the message as it came, and nothing waits
// behind a disclosure.
TEST_F(DiscoverViewTest, TheFailedCardShowsTheOfflineWordsOrTheMessageItself) {
    struct Case {
        std::string key;
        QString title, detail, help;
    };
    const Case cases[] = {
        {"error", "Couldn't reach the App Store", "Check your connection. Your tracked keywords are safe.",
         "NSURLErrorDomain -1009: The Internet connection appears to be offline."},
        {"failed", "Discover failed", "Discover read no suggestions: the App Store answered 503 for this storefront.",
         "Discover read no suggestions: the App Store answered 503 for this storefront."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        auto holder = board(DiscoverModel::Preset::sample(c.key));
        holder->show();
        QApplication::processEvents();
        QStringList texts;
        for (auto* label : view->findChildren<QLabel*>())
            if (label->isVisibleTo(view)) texts << label->text();
        EXPECT_EQ(texts.indexOf(c.title) + 1, texts.indexOf(c.detail)) << texts.join(" | ").toStdString();
        QStringList buttons;
        for (auto* button : view->findChildren<QAbstractButton*>())
            if (button->isVisibleTo(view)) buttons << button->text();
        EXPECT_TRUE(buttons.contains("Retry"));
        EXPECT_FALSE(buttons.contains("Details"));
        QStringList helps;
        for (auto* widget : view->findChildren<QWidget*>())
            if (!widget->toolTip().isEmpty()) helps << widget->toolTip();
        EXPECT_TRUE(helps.contains(c.help)) << helps.join(" | ").toStdString();
    }
}

TEST_F(DiscoverViewTest, TheTrackBarCountsTickedPhrasesOnShowAndFollowsTheTracking) {
    auto holder = board(std::nullopt);
    holder->show();
    view->model().setText("bird");
    view->model().submit();
    discover.sent.at(0).answer(DiscoverFeed{true, std::nullopt, "bird", std::vector<DiscoverRow>{
        row("a", 50, 10), row("b", 40, 20), row("c", 30, 30)}});
    DiscoverFakes::settle();
    auto* bar = view->findChild<DiscoverTrackBar*>();
    ASSERT_TRUE(bar->isVisible());
    struct Case {
        const char* name;
        std::set<std::string> picked;
        QString selection;
        QString button;
        bool enabled;
    };
    const Case cases[] = {
        {"only phrases not on show", {"elsewhere"}, "Nothing selected", "Track", false},
        {"first and third", {"a", "c"}, "2 selected · a, c", "Track 2", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* term : {"a", "b", "c", "elsewhere"}) view->model().setPicked(term, false);
        for (const auto& term : c.picked) view->model().setPicked(term, true);
        EXPECT_EQ(bar->selectionText(), c.selection);
        EXPECT_EQ(bar->button()->text(), c.button);
        EXPECT_EQ(bar->button()->isEnabled(), c.enabled);
    }
    EXPECT_EQ(bar->button()->toolTip(), "Track the ticked phrases in United States (Ctrl+↩)");
    // A change redraws the results at once: the table it replaces is gone before any deferred delete.
    view->model().setMinPop(5);
    QApplication::processEvents();  // shows the new content; the old one's deferred delete waits for a loop
    int shownTables = 0;
    for (auto* table : view->findChildren<DiscoverTableView*>()) shownTables += table->isVisibleTo(view) ? 1 : 0;
    EXPECT_EQ(shownTables, 1);

    EXPECT_FALSE(bar->spinner()->isVisibleTo(bar));
    bar->button()->click();
    EXPECT_FALSE(bar->button()->isEnabled());  // working: a second press cannot start another
    EXPECT_TRUE(bar->spinner()->isVisibleTo(bar));
    EXPECT_LT(bar->spinner()->geometry().right(), bar->button()->geometry().left());
    bar->button()->click();
    ASSERT_EQ(track.sent.size(), 1u);
    track.sent[0].fail("database is locked");
    DiscoverFakes::settle();
    EXPECT_EQ(bar->statusText(), "Couldn't save these keywords. Try again.");
    EXPECT_FALSE(bar->spinner()->isVisibleTo(bar));
    EXPECT_TRUE(bar->button()->isEnabled());
    bar->button()->click();
    track.sent.at(1).answer(TrackOut{true, std::nullopt, 2});
    DiscoverFakes::settle();
    EXPECT_EQ(bar->statusText(), "2 tracked");
    EXPECT_EQ(bar->selectionText(), "Nothing selected");
}

TEST_F(DiscoverViewTest, TableTicksAndHelpTexts) {
    auto holder = board(loaded({row("bird", 39, 39.6), row("bird app", std::nullopt, 40, true),
                                row("bird call", 80, 60, true, 3)},
                               std::set<std::string>{}));
    view->model().setMinPop(40);
    holder->show();
    auto* table = view->findChild<DiscoverTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->lines().size(), 3u);
    EXPECT_EQ(table->lines()[0].term, "bird");  // the exact phrase first
    EXPECT_EQ(table->lines()[1].term, "bird call");

    // A click at the box's pixel lands on whatever the table shows there.
    auto click = [&](std::size_t line) {
        const QPoint at = table->tickRect(line).center().toPoint();
        QWidget* target = table->childAt(at);
        if (!target) target = table;
        QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(table, at));
    };
    click(0);
    EXPECT_EQ(view->model().picked(), (std::set<std::string>{"bird"}));
    click(1);  // tracked: the box is disabled
    EXPECT_EQ(view->model().picked(), (std::set<std::string>{"bird"}));
    click(0);
    EXPECT_TRUE(view->model().picked().empty());

    struct Case {
        const char* name;
        std::size_t line;
        double x;  // from the right edge (the phrase: 60 from the left)
        QString help;
    };
    const double w = table->width();
    const Case cases[] = {
        {"popularity", 0, 10 + 100 + 12 + 92 + 12 + 20, "Popularity 39 of 100"},
        {"difficulty shown rounded", 0, 10 + 100 + 12 + 20, "Difficulty 40 of 100"},
        {"below the filter", 0, w - 60, "Below the popularity filter"},
        {"tracked with a rank", 1, 30, "Tracked · rank #3"},
        {"tracked without a rank", 2, 30, "Tracked · not in the top results"},
        {"no popularity is never below", 2, w - 60, ""},
        {"no popularity yet", 2, 10 + 100 + 12 + 92 + 12 + 20, "No popularity yet"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointF at(w - c.x, table->lineRect(c.line).center().y());
        EXPECT_EQ(table->helpAt(at), c.help);
    }
    EXPECT_EQ(table->helpAt(table->tickRect(1).center()), "Already tracked");
    EXPECT_EQ(table->helpAt(table->tickRect(0).center()), "Tick to track");
}

// A box is ticked exactly when its phrase is picked, tracked or not, so the
// ticks on show and the "N selected" count never disagree.
TEST_F(DiscoverViewTest, ABoxIsTickedOnlyWhileItsPhraseIsPickedTrackedOrNot) {
    auto holder = board(loaded({row("bird", 39, 30), row("bird app", 20, 40, true), row("bird call", 80, 60, true, 3),
                                row("birds", 50, 20)},
                               std::set<std::string>{"bird", "bird call"}));
    holder->show();
    auto* table = view->findChild<DiscoverTableView*>();
    auto* bar = view->findChild<DiscoverTrackBar*>();
    ASSERT_TRUE(table && bar);
    struct Case {
        const char* term;
        bool ticked;
        bool enabled;
    };
    const Case cases[] = {
        {"bird", true, true},
        {"bird call", true, false},  // tracked and picked: ticked, dimmed
        {"bird app", false, false},  // tracked only
        {"birds", false, true},
    };
    int ticks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const auto& lines = table->lines();
        const auto at = std::find_if(lines.begin(), lines.end(), [&](const DiscoverRow& r) { return r.term == c.term; });
        ASSERT_NE(at, lines.end());
        TickBox* box = table->tickBoxes()[static_cast<std::size_t>(at - lines.begin())];
        EXPECT_EQ(box->isChecked(), c.ticked);
        EXPECT_EQ(box->isEnabled(), c.enabled);
        ticks += box->isChecked() ? 1 : 0;
    }
    EXPECT_EQ(bar->selectionText(), QString("%1 selected · bird, bird call").arg(ticks));
}

TEST_F(DiscoverViewTest, DifficultyBarsUseTheKeywordTableScale) {
    // Popularity falls line by line, so the lines keep this order.
    auto holder = board(loaded({row("bird a", 90, 29.9), row("bird b", 80, 30), row("bird c", 70, 35),
                                row("bird d", 60, 59.9), row("bird e", 50, 60)}));
    holder->show();
    auto* table = view->findChild<DiscoverTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->lines().size(), 5u);
    const Theme& theme = Theme::of(table);
    const QImage image = table->grab().toImage();
    const QColor expected[] = {theme.good, theme.warn, theme.warn, theme.warn, theme.bad};
    // The bar is 48 × 4 at the right of the difficulty column, 10 + 100 + 12 from the table's right.
    const double barLeft = table->width() - 10 - 100 - 12 - 48;
    for (std::size_t line = 0; line < 5; ++line) {
        SCOPED_TRACE(table->lines()[line].term);
        const QColor got = image.pixelColor(QPointF(barLeft + 3, table->lineRect(line).center().y()).toPoint());
        EXPECT_LE(std::abs(got.red() - expected[line].red()) + std::abs(got.green() - expected[line].green()) +
                      std::abs(got.blue() - expected[line].blue()),
                  12)
            << got.name().toStdString() << " wanted " << expected[line].name().toStdString();
    }
}

TEST_F(DiscoverViewTest, ThePopularityBannerAsksForAppleAds) {
    auto holder = board(DiscoverModel::Preset::sample("noads"));
    holder->show();
    QStringList texts;
    for (auto* label : view->findChildren<QLabel*>())
        if (label->isVisibleTo(view)) texts << label->text();
    EXPECT_TRUE(texts.contains("Popularity needs Apple Ads")) << texts.join(" | ").toStdString();
    EXPECT_TRUE(texts.contains("Read-only · about 1 minute")) << texts.join(" | ").toStdString();
    AccentButton* connect = nullptr;
    for (auto* button : view->findChildren<AccentButton*>())
        if (button->text().startsWith("Connect")) connect = button;
    ASSERT_NE(connect, nullptr);
    EXPECT_EQ(connect->text(), "Connect");
    EXPECT_EQ(connect->toolTip(), "Sign in to your Apple Ads account. Popularity is read from it, nothing is changed.");
}

TEST_F(DiscoverViewTest, TicksAndTheFilterKeepTheResultsAndTheirScrollPosition) {
    std::vector<DiscoverRow> rows;
    for (int i = 0; i < 40; ++i) rows.push_back(row("bird " + std::to_string(100 + i), 10 + i, 30 + i));
    auto holder = board(loaded(std::move(rows), std::set<std::string>{}));
    holder->show();
    auto* table = view->findChild<DiscoverTableView*>();
    ASSERT_NE(table, nullptr);
    QPointer<QScrollArea> scroller;
    for (QScrollArea* area : view->findChildren<QScrollArea*>())
        if (area->isAncestorOf(table)) scroller = area;
    ASSERT_TRUE(scroller);
    QApplication::processEvents();
    ASSERT_GT(scroller->verticalScrollBar()->maximum(), 300);
    scroller->verticalScrollBar()->setValue(300);

    // A tick on a line in view, then a stricter "Min pop.".
    const std::size_t line = 12;
    const QPoint at = table->tickRect(line).center().toPoint();
    QWidget* target = table->childAt(at);
    if (!target) target = table;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(table, at));
    ASSERT_EQ(view->model().picked().size(), 1u);
    QAbstractButton* strict = nullptr;
    for (QAbstractButton* segment : view->findChildren<QAbstractButton*>())
        if (segment->accessibleName() == "Minimum popularity 20") strict = segment;
    ASSERT_TRUE(strict);
    QTest::mouseClick(strict, Qt::LeftButton);
    ASSERT_EQ(view->model().minPop(), 20);
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    ASSERT_TRUE(scroller) << "the results were built again";
    EXPECT_EQ(view->findChild<DiscoverTableView*>(), table);
    EXPECT_EQ(scroller->verticalScrollBar()->value(), 300);
    EXPECT_EQ(view->content(), "results");
}

// Tab reads the board as it is laid out: the search field, the phrases,
// then the track bar; Shift+Tab walks back the same way.
TEST_F(DiscoverViewTest, TabGoesFromTheFieldToThePhrasesToTheTrackBar) {
    auto holder = board(loaded({row("bird", 39, 39.6), row("birds", 50, 20)}, std::set<std::string>{"bird"}));
    holder->show();
    holder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(holder.get()));
    auto* field = view->findChild<QLineEdit*>();
    auto* table = view->findChild<DiscoverTableView*>();
    auto* bar = view->findChild<DiscoverTrackBar*>();
    ASSERT_TRUE(field && table && bar);
    field->setFocus(Qt::TabFocusReason);
    auto where = [&] {
        QWidget* focus = QApplication::focusWidget();
        if (focus == field) return std::string("field");
        if (focus && table->isAncestorOf(focus)) return std::string("phrases");
        if (focus && bar->isAncestorOf(focus)) return std::string("track bar");
        return std::string("elsewhere: ") + (focus ? focus->accessibleName().toStdString() : "nothing");
    };
    QTest::keyClick(field, Qt::Key_Tab);
    EXPECT_EQ(where(), "phrases");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(where(), "track bar");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(where(), "phrases");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(where(), "field");
}

TEST_F(DiscoverViewTest, PhrasesAreTickedFromTheKeyboardAndReadOutWithTheirFigures) {
    auto holder = board(loaded({row("bird", 39, 39.6), row("bird app", std::nullopt, 40, true),
                                row("bird call", 80, 60, true, 3), row("birds", 50, 20)},
                               std::set<std::string>{}));
    holder->show();
    holder->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(holder.get()));
    auto* table = view->findChild<DiscoverTableView*>();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->tickBoxes().size(), table->lines().size());
    auto focusedName = [] {
        auto* box = qobject_cast<TickBox*>(QApplication::focusWidget());
        return box ? box->accessibleName() : QString("(not a tick box)");
    };

    // Display order: bird (the exact phrase), bird call, birds, bird app.
    // Down from the search field goes into the results, on the first phrase.
    auto* field = view->findChild<QLineEdit*>();
    field->setFocus(Qt::TabFocusReason);
    QTest::keyClick(field, Qt::Key_Down);
    EXPECT_EQ(focusedName(), "bird");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->model().picked(), (std::set<std::string>{"bird"}));
    // The tick redrew the table; the keys stay on the same phrase.
    auto* focused = qobject_cast<TickBox*>(QApplication::focusWidget());
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->accessibleName(), "bird");
    EXPECT_TRUE(focused->isChecked());
    // Down passes over the tracked phrase, whose box takes no focus.
    QTest::keyClick(focused, Qt::Key_Down);
    EXPECT_EQ(focusedName(), "birds");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(view->model().picked(), (std::set<std::string>{"bird", "birds"}));
    // At the end Down stays; Up comes back.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(focusedName(), "birds");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(focusedName(), "bird");

    // The phrases are one Tab stop: one Tab leaves them, Shift+Tab comes
    // back to the phrase last focused.
    table = view->findChild<DiscoverTableView*>();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QWidget* after = QApplication::focusWidget();
    ASSERT_NE(after, nullptr);
    EXPECT_FALSE(table->isAncestorOf(after)) << "Tab stayed in the phrases";
    QTest::keyClick(after, Qt::Key_Backtab);
    EXPECT_EQ(focusedName(), "bird");

    // A tracked phrase's box is dimmed and does nothing on a click; not
    // picked, it is not ticked.
    TickBox* tracked = table->tickBoxes()[1];
    EXPECT_FALSE(tracked->isChecked());
    EXPECT_FALSE(tracked->isEnabled());
    EXPECT_NE(tracked->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(tracked, Qt::LeftButton);
    EXPECT_EQ(view->model().picked(), (std::set<std::string>{"bird", "birds"}));

    struct Case {
        std::size_t line;
        QString name;
        QString description;
        bool enabled;
    };
    const Case cases[] = {
        {0, "bird", "Tick to track, Popularity 39 of 100, Difficulty 40 of 100", true},
        {1, "bird call", "Already tracked, Popularity 80 of 100, Difficulty 60 of 100, Tracked · rank #3", false},
        {3, "bird app",
         "Already tracked, No popularity yet, Difficulty 40 of 100, Tracked · not in the top results", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(table->tickBoxes()[c.line]);
        ASSERT_NE(spoken, nullptr);
        EXPECT_EQ(spoken->role(), QAccessible::CheckBox);
        EXPECT_EQ(spoken->text(QAccessible::Name), c.name);
        EXPECT_EQ(spoken->text(QAccessible::Description), c.description);
        EXPECT_EQ(!spoken->state().disabled, c.enabled);
    }
    auto* chart = view->findChild<DiscoverChartView*>();
    ASSERT_NE(chart, nullptr);
    EXPECT_EQ(chart->accessibleName(), "Popularity versus difficulty chart, 3 phrases");
}

// Every control Tab reaches on the results shows that it has the focus, in
// both appearances; the popularity filter's segments among them, so Space
// never changes the filter unseen.
TEST_F(DiscoverViewTest, EveryStopTheKeyboardReachesShowsItsFocus) {
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QString look = appearance == Appearance::dark ? "dark" : "light";
        SCOPED_TRACE(look.toStdString());
        const KitTestApp::DesktopIn desktop(appearance);
        auto holder = board(DiscoverModel::Preset::sample("results"));
        UiContext context = UiContext::of(holder.get());
        context.appearance = appearance;
        UiContext::set(holder.get(), context);
        holder->show();
        holder->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(holder.get()));
        auto* field = view->findChild<QLineEdit*>();
        const auto stops = FocusWalk::tabStops(field, 40);
        FocusWalk::expectRings(stops, "discover-" + look);
        // Each segment tells a screen reader its own value.
        QStringList segments;
        for (const QPointer<QWidget>& stop : stops) {
            const QString name = QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name);
            if (name.startsWith("Minimum popularity")) segments << name;
        }
        EXPECT_EQ(segments, (QStringList{"Minimum popularity Any", "Minimum popularity 5", "Minimum popularity 20",
                                         "Minimum popularity 40", "Minimum popularity 60"}));
        // The phrases are one stop, whatever their number.
        const auto* table = view->findChild<DiscoverTableView*>();
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(std::count_if(stops.begin(), stops.end(), [&](const QPointer<QWidget>& stop) {
                      return table->isAncestorOf(stop);
                  }), 1);
    }
}

TEST_F(DiscoverViewTest, TheSkeletonStandsStillInSnapshotsAndSizesItsBars) {
    std::vector<double> widths;
    for (int i = 0; i < 7; ++i) widths.push_back(DiscoverSkeleton::phraseWidth(i));
    EXPECT_EQ(widths, (std::vector<double>{110, 163, 216, 149, 202, 135, 188}));
    auto holder = board(DiscoverModel::Preset::sample("loading"));
    holder->show();
    auto* skeleton = view->findChild<DiscoverSkeleton*>();
    ASSERT_NE(skeleton, nullptr);
    EXPECT_EQ(skeleton->height(), 7 * 30);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_EQ(skeleton->opacity(), 1.0);
    EXPECT_EQ(DiscoverSkeleton(0).height(), 0);
}

TEST_F(DiscoverViewTest, AccentButtonSizesFollowTheControlSize) {
    AccentButton small("Retry", true), regular("Retry", false);
    EXPECT_EQ(small.sizeHint().height(), 22);
    EXPECT_EQ(regular.sizeHint().height(), 28);
    EXPECT_LT(small.sizeHint().width(), regular.sizeHint().width());
}

}  // namespace

namespace {

struct DiscoverState : WidgetTest::SnapshotFixture {
    void SetUp() override {
        SnapshotFixture::SetUp();
        DiscoverSnapshot::install();
    }
};

TEST_F(DiscoverState, EveryPresetRendersThroughTheExecutableAtBothWidths) {
    for (const char* key : {"results", "empty", "loading", "error", "failed", "noads"}) {
        for (int width : {1400, 900}) {
            SCOPED_TRACE(std::string(key) + " " + std::to_string(width));
            QImage image = renderImage("Discover state", key, width, "light");
            ASSERT_FALSE(image.isNull());
            EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(width, 820));
        }
    }
}

TEST_F(DiscoverState, TheDefaultSampleShowsNineDotsAndItsNote) {
    auto screen = Snapshot::make({"Discover state", "results", "d.png", 1400});
    ASSERT_TRUE(screen);
    auto* view = screen->view->findChild<DiscoverView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->model().app().id, "sample");
    EXPECT_EQ(view->model().cc(), "fr");
    std::vector<DiscoverRow> rows = view->model().rows();
    EXPECT_EQ(DiscoverChart::plotted(rows).size(), 9u);
    EXPECT_EQ(DiscoverChart::note(rows), "1 phrase has no popularity yet");
    EXPECT_NE(view->findChild<DiscoverChartView*>(), nullptr);
}

}  // namespace
