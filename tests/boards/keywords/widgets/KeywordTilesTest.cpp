/*
 * Checks the tiles that sum up a keyword board, first as text and then as widgets. KWTileText
 * turns figures into strings and forms, which are compared case by case, and the same kind of
 * figures then go through setStats or setInputs and are read back from labels, tool tips, signals
 * and geometry. The later tests put tiles on a shown host, because a count rolls from its old to
 * its new value just while its tile is visible and motion is allowed. Several tests depend on
 * state set up beforehand: a fake clock for "today", a US English locale for grouped digits, and a
 * board width that picks the row's layout.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLocale>
#include <QVariantAnimation>
#include <QPushButton>
#include <QSignalSpy>

#include "boards/keywords/widgets/KeywordTiles.h"
#include "boards/keywords/widgets/RatingTile.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "boards/keywords/widgets/MotionCases.h"
#include "fakes/FakeClock.h"
#include "ui/kit/RatingViews.h"
#include "ui/KitTestApp.h"

namespace {

// The arguments are positional and easy to swap: tracked, in the top 10 now, in the top 10 a week
// ago, at number 1. So stats(20, 5, 2, 1) means 5 of 20 in the top 10, up from 2, with 1 at the
// top. An empty week-ago count means there is nothing to compare with, which differs from a count
// of 0.
KWStats stats(std::int64_t tracked, std::int64_t top10, std::optional<std::int64_t> weekAgo, std::int64_t top1,
              std::int64_t synced = 0) {
    KWStats s;
    s.tracked = tracked;
    s.top10 = top10;
    s.top10WeekAgo = weekAgo;
    s.top1 = top1;
    s.synced = synced;
    return s;
}

TEST(KeywordTilesTest, TopTenTexts) {
    KitTestApp::ensure();
    // The help text is the top 10 count less the week-ago count, with a plus sign on a gain: 5 - 2
    // gives "+3", 4 - 4 gives "0" and 1 - 3 gives "-2". With no week-ago count it is empty.
    struct Case {
        KWStats stats;
        double share;
        QString help, label, atOne;
    } cases[] = {
        {stats(0, 0, std::nullopt, 0), 0, "", "Top 10: 0 of 0 keywords, 0 at number 1", "0 at #1"},
        {stats(20, 5, 2, 1), 0.25, "+3 in the top 10 this week", "Top 10: 5 of 20 keywords, 1 at number 1", "1 at #1"},
        {stats(8, 4, 4, 0), 0.5, "0 in the top 10 this week", "Top 10: 4 of 8 keywords, 0 at number 1", "0 at #1"},
        {stats(10, 1, 3, 1), 0.1, "-2 in the top 10 this week", "Top 10: 1 of 10 keywords, 1 at number 1", "1 at #1"},
        {stats(5000, 2000, 1999, 1234), 0.4, "+1 in the top 10 this week",
         "Top 10: 2000 of 5000 keywords, 1234 at number 1", "1,234 at #1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // The share is top 10 over tracked, so 5 of 20 is 0.25. An empty board must give 0, not
        // the result of dividing by its zero count.
        EXPECT_DOUBLE_EQ(KWTileText::share(c.stats), c.share);
        EXPECT_EQ(KWTileText::top10Help(c.stats), c.help);
        EXPECT_EQ(KWTileText::top10Label(c.stats), c.label);
        // 1234 at the top reads "1,234 at #1" here but "1234 at number 1" in the label above, so
        // grouping belongs to one text and not the other.
        EXPECT_EQ(KWTileText::atOne(c.stats), c.atOne);
    }
    // Runs the last case through the real tile, to show that its labels, footer and ring take the
    // same figures as the text functions.
    Top10Tile tile;
    tile.setStats(stats(5000, 2000, 1999, 1234));
    EXPECT_EQ(tile.countLabel()->text(), "2,000");
    EXPECT_EQ(tile.ofLabel()->text(), "of 5,000");
    EXPECT_EQ(tile.footer()->toolTip(), "+1 in the top 10 this week");
    EXPECT_DOUBLE_EQ(tile.ring()->fraction(), 0.4);
}

TEST(KeywordTilesTest, TopTenFooterTakesTheFirstFormThatFits) {
    KitTestApp::ensure();
    Top10Footer footer;
    footer.setStats(stats(20, 5, 2, 1));
    // Both widths are measured from the footer itself, so the cases below hold whatever font the
    // machine has.
    double week = footer.lineWidth(true), plain = footer.lineWidth(false);
    // The cases need a gap between the two lines; without it no width could show the plain line
    // but not the one with the week, and the rest would mean nothing.
    ASSERT_LT(plain, week);
    // The limits sit on either side of each line's width. If the full line measured 120.4, a
    // footer of 121 would hold it and one of 119 would have to drop the week; below the plain
    // line's width the parts are stacked.
    struct Case {
        double width;
        Top10Footer::Form form;
    } cases[] = {{week + 10, Top10Footer::Form::withWeek},
                 {std::ceil(week), Top10Footer::Form::withWeek},
                 {std::floor(week) - 1, Top10Footer::Form::withoutWeek},
                 {std::ceil(plain), Top10Footer::Form::withoutWeek},
                 {std::floor(plain) - 1, Top10Footer::Form::stacked}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The footer is not shown, and Qt holds back the resize event of a hidden widget, so
        // form() has to answer from the current width.
        footer.resize(static_cast<int>(c.width), 20);
        EXPECT_EQ(footer.form(), c.form);
    }
    // Without a week-old count the line is "n at #1" alone.
    footer.setStats(stats(20, 5, std::nullopt, 1));
    EXPECT_DOUBLE_EQ(footer.lineWidth(true), footer.lineWidth(false));
    EXPECT_EQ(footer.toolTip(), "");
}

TEST(KeywordTilesTest, PopularityTileFollowsTheConsoleAndTheBanner) {
    KitTestApp::ensure();
    // Freezes the clock at noon on the day that the inputs below carry, which makes "as of today"
    // a fixed result. The scoped guard has to outlive each call that asks for the time.
    Fakes::FakeClock clock(std::chrono::sys_days{std::chrono::year{2026} / 11 / 15} + std::chrono::hours(12));
    Clock::Scoped scoped(clock);
    // Sets the four inputs that the cases vary and leaves the rest at their defaults, with a
    // popularity day equal to the clock's day.
    auto in = [](bool connected, std::int64_t synced, bool dismissed, double width) {
        PopularityInputs i;
        i.stats.synced = synced;
        i.connected = connected;
        i.bannerDismissed = dismissed;
        i.boardWidth = width;
        i.popularityMonth = "2026-11-15";
        return i;
    };
    // Takes the inputs by value, so a case can change one field of its own copy.
    auto with = [](PopularityInputs i, auto change) {
        change(i);
        return i;
    };
    // The spoken text while not connected stays the same even with 120 keywords synced.
    const QString off = "Popularity: Apple Ads not connected";
    // The forms are positional. The first text is the status, the second the link and the last the
    // accessible name. The two flags between status and link tell a running sync from a connected,
    // idle tile. Putting the banner off matters twice: with nothing synced the link offers the
    // sign-in, and with figures it says "not connected", where a board of 700 also drops the "as
    // of" status that one of 900 keeps.
    struct Case {
        const char* name;
        PopularityInputs inputs;
        PopularityForm form;
    } cases[] = {
        {"not connected, nothing synced", in(false, 0, false, 1200),
         {false, true, "Waiting for Apple Ads", false, false, "", false, off}},
        {"not connected, nothing synced, banner put off", in(false, 0, true, 1200),
         {false, true, "", false, false, "Show Apple Ads sign-in", false, off}},
        {"not connected, synced, put off, narrow", in(false, 120, true, 700),
         {true, false, "", false, false, "not connected", false, off}},
        {"not connected, synced, put off, wide", in(false, 120, true, 900),
         {true, false, "as of today", false, false, "not connected", true, off}},
        {"not connected, synced, banner up", in(false, 120, false, 900),
         {true, false, "as of today", false, false, "", false, off}},
        {"connected", in(true, 0, false, 900),
         {true, false, "as of today", false, true, "", false, "Popularity: 0 synced"}},
        {"connected, a month", with(in(true, 7, false, 900), [](auto& i) { i.popularityMonth = "2026-10"; }),
         {true, false, "as of 2026-10", false, true, "", false, "Popularity: 7 synced"}},
        {"connected, no board", with(in(true, 7, false, 900), [](auto& i) { i.popularityMonth.reset(); }),
         {true, false, "as of \u2013", false, true, "", false, "Popularity: 7 synced"}},
        {"console progress", with(in(true, 7, false, 900), [](auto& i) { i.progress = "Waiting 20 s"; }),
         {true, false, "Waiting 20 s", true, false, "", false, "Popularity: 7 synced"}},
        {"empty progress still syncs", with(in(true, 7, false, 900), [](auto& i) { i.progress = ""; }),
         {true, false, "", true, false, "", false, "Popularity: 7 synced"}},
        {"resolving", with(in(true, 7, false, 900), [](auto& i) { i.resolving = true; }),
         {true, false, "Syncing\u2026", true, false, "", false, "Popularity: 7 synced"}},
        {"preview resolving", with(in(true, 7, false, 900), [](auto& i) { i.previewResolving = true; }),
         {true, false, "Syncing\u2026", true, false, "", false, "Popularity: 7 synced"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Compares the whole form, so a field added to PopularityForm needs a value in each case
        // above.
        EXPECT_EQ(KWTileText::popularity(c.inputs), c.form);
    }

    PopularityTile tile;
    // A spy records from the moment it is made, so both stand before the first click.
    QSignalSpy refresh(&tile, &PopularityTile::refreshRequested);
    QSignalSpy signIn(&tile, &PopularityTile::signInRequested);
    tile.setInputs(in(true, 1234, false, 900));
    EXPECT_EQ(tile.accessibleName(), "Popularity: 1234 synced");
    tile.clickRefresh(false);
    tile.clickRefresh(true);
    // Marks a refresh as running, which must make the tile swallow the next click.
    tile.setInputs(with(in(true, 1234, false, 900), [](auto& i) { i.resolving = true; }));
    tile.clickRefresh(true);  // ignored while a refresh runs
    // Three clicks give two signals. This has to stop the test on a mismatch, since the next lines
    // index into the recorded calls.
    ASSERT_EQ(refresh.count(), 2);
    // The flag given to clickRefresh travels unchanged as the signal's argument.
    EXPECT_FALSE(refresh.at(0).at(0).toBool());
    EXPECT_TRUE(refresh.at(1).at(0).toBool());
    // Replaces the inputs as a whole, so the running refresh from above is gone and the tile is in
    // the put-off, nothing-synced form that has the sign-in link.
    tile.setInputs(in(false, 0, true, 900));
    EXPECT_EQ(tile.linkButton()->text(), "Show Apple Ads sign-in");
    tile.linkButton()->click();
    EXPECT_EQ(signIn.count(), 1);
}

TEST(KeywordTilesTest, RowStacksBelow600) {
    KitTestApp::ensure();
    // Plain widgets will do, as the row just arranges what it is given. It becomes their parent,
    // so they are destroyed with it and not deleted here.
    auto* a = new QWidget, *b = new QWidget, *c = new QWidget;
    KeywordTilesRow row(a, b, c);
    // One row goes through all the widths in order. The last step, from 1100 to 500, checks the
    // way back from a grid to a stack. 600 is the first width with a grid and 1100 the first with
    // all tiles on one line.
    struct Case {
        double width;
        bool stacked;
        bool singleRow;
    } cases[] = {{599, true, false}, {600, false, false}, {800, false, false}, {1099, false, false},
                 {1100, false, true}, {500, true, false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.width);
        row.setBoardWidth(k.width);
        EXPECT_EQ(row.stacked(), k.stacked);
        // The kind of layout changes with the width, so it is asked for afresh at each step; a
        // pointer kept from an earlier step might be stale.
        auto* grid = dynamic_cast<TileGridLayout*>(row.layout());
        EXPECT_EQ(grid != nullptr, !k.stacked);
        if (grid) EXPECT_EQ(grid->singleRow(), k.singleRow);
        // Changing the layout must not orphan a tile or hand it to another parent.
        EXPECT_EQ(a->parentWidget(), &row);
    }
}

TEST(KeywordTilesTest, TheCountsRollToNewValuesOnlyWhileShownAndMoving) {
    KitTestApp::ensure();
    // A default-built QLocale is a copy of the current default, so this has to be taken before the
    // next line changes it.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    for (const MotionCases::Case& c : MotionCases::all) {
        SCOPED_TRACE(c.name);
        QWidget host;
        MotionCases::apply(host, c);
        auto* top10 = new Top10Tile(&host);
        auto* popularity = new PopularityTile(&host);
        // The tiles are made before the host is shown, so they appear with it. A child added to a
        // host already on show would stay hidden, and a hidden tile does not roll.
        host.show();
        PopularityInputs inputs;
        inputs.connected = true;

        // The first figures on show are simply there.
        top10->setStats(stats(22, 4, std::nullopt, 1));
        inputs.stats = stats(22, 4, std::nullopt, 1, 950);
        popularity->setInputs(inputs);
        EXPECT_FALSE(top10->countRoll().animation()->state() == QAbstractAnimation::Running);
        EXPECT_EQ(top10->countLabel()->text(), "4");
        EXPECT_EQ(popularity->countLabel()->text(), "950");

        // The second change is the first that may roll: 4 to 9 here and 950 to 1234 in the
        // popularity tile.
        top10->setStats(stats(22, 9, std::nullopt, 1));
        inputs.stats = stats(22, 9, std::nullopt, 1, 1234);
        popularity->setInputs(inputs);
        for (const RollingCount* roll : {&top10->countRoll(), &popularity->countRoll()}) {
            EXPECT_EQ(roll->animation()->state() == QAbstractAnimation::Running, c.moves);
            if (c.moves) {
                // The roll starts at the figure last shown, not at zero.
                EXPECT_DOUBLE_EQ(roll->animation()->startValue().toDouble(), roll == &top10->countRoll() ? 4 : 950);
                // Moves the animation's clock by hand instead of waiting, so the halfway value
                // doesn't depend on the machine's speed.
                roll->animation()->setCurrentTime(roll->animation()->duration() / 2);
                EXPECT_GT(roll->shownValue(), roll == &top10->countRoll() ? 4 : 950);
                // value() is already the new figure while shownValue() is still on its way, for
                // example somewhere between 950 and 1234.
                EXPECT_LT(roll->shownValue(), roll->value());
                // Runs the roll to its end, so the final texts below hold for moving and still
                // cases alike.
                roll->animation()->setCurrentTime(roll->animation()->duration());
            }
        }
        EXPECT_EQ(top10->countLabel()->text(), "9");
        EXPECT_EQ(popularity->countLabel()->text(), "1,234");
    }
    // The checks above are all EXPECTs, so a failure still gets here and later tests find the old
    // locale.
    QLocale::setDefault(previous);
}

TEST(KeywordTilesTest, AHiddenTileTakesItsCountAtOnce) {
    KitTestApp::ensure();
    QWidget host;
    // The first motion case has to be one that allows motion; in a still one the count would not
    // roll anyway and the hidden tile would prove nothing.
    MotionCases::apply(host, MotionCases::all[0]);
    auto* top10 = new Top10Tile(&host);
    host.show();
    top10->setStats(stats(10, 2, std::nullopt, 0));
    top10->hide();
    // The label must read 7 at once, with no roll left waiting for the tile to come back.
    top10->setStats(stats(10, 7, std::nullopt, 0));
    EXPECT_NE(top10->countRoll().animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(top10->countLabel()->text(), "7");
    // Back on show, its first change is simply there too.
    top10->show();
    top10->setStats(stats(10, 8, std::nullopt, 0));
    EXPECT_NE(top10->countRoll().animation()->state(), QAbstractAnimation::Running);
    EXPECT_EQ(top10->countLabel()->text(), "8");
}

TEST(KeywordTilesTest, TheStackedTilesShareANarrowWidthAndCutTheirTexts) {
    KitTestApp::ensure();
    QWidget host;
    // Made without a parent, unlike in the tests above, because the row adopts its tiles.
    auto* top10 = new Top10Tile;
    auto* popularity = new PopularityTile;
    auto* rating = new RatingTile("fr");
    auto* row = new KeywordTilesRow(top10, popularity, rating, &host);
    // 300 is below the stacking limit of 600, so the top 10 tile takes a full line and the other
    // two share the next.
    row->setBoardWidth(300);
    top10->setStats(stats(22, 4, 3, 1));
    PopularityInputs inputs;
    inputs.stats = stats(22, 4, 3, 1, 950);
    inputs.connected = true;
    inputs.popularityMonth = "2026-11-02";
    popularity->setInputs(inputs);
    rating->setState(RatingLoad::loaded(std::nullopt));
    host.show();

    // 300 less the page margins of 16 on each side.
    EXPECT_LE(row->minimumSizeHint().width(), 268);
    row->resize(268, row->sizeHint().height());
    // Applies the layout now; otherwise the new geometry would wait for a posted event and the
    // widths below would be the old ones.
    row->layout()->activate();
    EXPECT_EQ(top10->width(), 268);
    // The two lower tiles split what the gap of 12 leaves: (268 - 12) / 2 = 128 each.
    EXPECT_EQ(popularity->width() + 12 + rating->width(), 268);
    EXPECT_EQ(popularity->width(), rating->width());
    // The status line is cut, not the text it holds.
    QLabel* status = nullptr;
    // Finds the status by its opening words, which hold for a date and for "today" alike, as no
    // fake clock is set here.
    for (QLabel* label : popularity->findChildren<QLabel*>())
        if (label->text().startsWith("as of ")) status = label;
    ASSERT_TRUE(status);
    // The size hint still measures the whole text, so a label narrower than its hint shows its
    // text cut.
    EXPECT_LT(status->width(), status->sizeHint().width());
    EXPECT_GT(status->width(), 0);
    // The long status must give way before it pushes the button into the tile's right margin of
    // 12.
    EXPECT_LE(popularity->refreshButton()->geometry().right(), popularity->width() - 12);

    // With room to spare the tiles keep their texts whole.
    row->setBoardWidth(1400);
    row->resize(1300, row->sizeHint().height());
    row->layout()->activate();
    EXPECT_GE(status->width(), status->sizeHint().width());
}

}  // namespace
