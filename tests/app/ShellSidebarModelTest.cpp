/*
 * Feeds the sidebar model fixed inputs and checks what it derives from them: row order, shortcut
 * hints, keyboard selection and the texts on a row. A test calls setInputs with groups, selection,
 * counts, cards and whether removal is offered, then reads the rows or calls step or typeSelect.
 * Those two answer with an Outcome, which the tests compare but never feed back as a new
 * selection. The typed buffer is the state that carries over between presses. Money texts also
 * depend on the default locale of the whole process, so tests that check them pin it first.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QLocale>

#include "app/ShellSidebarModel.h"

namespace {

using namespace std::chrono_literals;
using Outcome = ShellSidebarModel::Outcome;

AppRow app(const std::string& id, const std::string& name, std::optional<bool> offSale = std::nullopt,
           std::string slug = "added") {
    return AppRow{id, std::move(slug), name, std::nullopt, std::nullopt, offSale, std::nullopt};
}

// The card's name is its id, so a row that reads "Lumen" must have taken its name from the AppRow
// and not from the card.
TodayApp card(const std::string& id, std::int64_t top10, std::int64_t tracked, const std::string& cc,
              std::optional<double> spend = std::nullopt, std::optional<double> rev = std::nullopt) {
    return TodayApp{.appId = id, .slug = "added", .name = id, .cc = cc, .top10 = top10, .tracked = tracked,
                    .spend = spend, .rev = rev};
}

// Makes one group that is not dimmed, with no counts or cards and with removal offered. Leaving
// the selection out means that nothing is selected.
ShellSidebarModel modelOf(std::vector<AppRow> apps, std::optional<std::string> selection = std::nullopt) {
    ShellSidebarModel model;
    model.setInputs({{{"My apps", std::move(apps), false}}, std::move(selection), {}, {}, true});
    return model;
}

// Pins the locale the money texts are written in, for one test.
class PinnedLocale {
public:
    explicit PinnedLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~PinnedLocale() { QLocale::setDefault(previous_); }

private:
    // A default-constructed QLocale copies the default in force. Members are initialised before
    // the constructor's body runs, so this holds the old locale before setDefault replaces it.
    // Assigning it in the body after that call would make the destructor restore the pinned
    // locale.
    QLocale previous_;
};

TEST(ShellSidebarModelTest, OrderAndNumbersSpanEveryGroupAndSkipOffSaleApps) {
    std::vector<AppRow> mine;
    for (int n = 1; n <= 11; ++n) mine.push_back(app(std::to_string(n), "App " + std::to_string(n), n == 2));
    ShellSidebarModel model;
    // An empty group comes first and a dimmed one last, so order and numbers have to run on across
    // group borders. "today" is part of the order but has no row: the order has 13 entries and
    // rows() has 12.
    model.setInputs({{{"Empty", {}, false}, {"My apps", mine, false}, {"Samples", {app("s", "S", {}, "sample")}, true}},
                     std::nullopt,
                     {},
                     {},
                     true});
    EXPECT_EQ(model.order(),
              (std::vector<std::string>{"today", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "s"}));
    // The off-sale second app gives its number to the third; the tenth on-sale app and those after get none.
    EXPECT_EQ(model.numbered(), (std::vector<std::string>{"1", "3", "4", "5", "6", "7", "8", "9", "10"}));
    std::vector<std::optional<QString>> hints;
    for (const ShellSidebarRow& row : model.rows()) hints.push_back(row.shortcut);
    const std::vector<std::optional<QString>> expected = {
        "Ctrl+Alt+1", std::nullopt, "Ctrl+Alt+2", "Ctrl+Alt+3", "Ctrl+Alt+4", "Ctrl+Alt+5", "Ctrl+Alt+6",
        "Ctrl+Alt+7", "Ctrl+Alt+8", "Ctrl+Alt+9", std::nullopt, std::nullopt};
    EXPECT_EQ(hints, expected);
    // Only groups with apps get a heading; the dimmed group's rows are faint.
    ASSERT_EQ(model.shownGroups().size(), 2u);
    EXPECT_EQ(model.shownGroups()[0]->title, "My apps");
    EXPECT_FALSE(model.rows().front().dimmed);
    EXPECT_TRUE(model.rows().back().dimmed);
}

TEST(ShellSidebarModelTest, ArrowsStepThroughTheOrderWithoutWrapping) {
    struct Case {
        const char* name;
        std::vector<AppRow> apps;
        std::optional<std::string> selection;
        int delta;
        // The first value tells whether the press is taken, the second which id to select. Taken
        // without an id means the press is used up and the selection stays, as at both ends of the
        // order.
        Outcome expected;
    };
    const std::vector<AppRow> two = {app("1", "Alpha"), app("2", "Beta")};
    // For two apps the order is today, 1, 2. With nothing selected, down enters it at the front
    // and up at the back, so up gives "2". A selected id that is not in the order enters from the
    // back in the same way.
    const Case cases[] = {
        {"down from nothing selects today", two, std::nullopt, +1, {true, "today"}},
        {"down from today selects the first app", two, "today", +1, {true, "1"}},
        {"down on the last app keeps it", two, "2", +1, {true, std::nullopt}},
        {"up from nothing selects the last app", two, std::nullopt, -1, {true, "2"}},
        {"up on today keeps it", two, "today", -1, {true, std::nullopt}},
        {"up from an app", two, "2", -1, {true, "1"}},
        {"an unknown selection counts as none", two, "gone", -1, {true, "2"}},
        {"no apps: down from nothing selects today", {}, std::nullopt, +1, {true, "today"}},
        {"no apps: down on today keeps it", {}, "today", +1, {true, std::nullopt}},
        {"no apps: up on today keeps it", {}, "today", -1, {true, std::nullopt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(modelOf(c.apps, c.selection).step(c.delta), c.expected);
    }
}

TEST(ShellSidebarModelTest, TypingSelectsByLabelThenByNameOnTheFakeClock) {
    // Labels "Sleep", "Sleek Notes", "Sun" and "Hunt"; the full names "Hunter Sun" and "Word Hunt"
    // let "h" tell the label pass from the name pass.
    AppRow sleep = app("1", "Sleep better: Night sounds");
    AppRow notes = app("2", "Sleek Notes");
    AppRow sun = app("3", "Hunter Sun");
    sun.shortName = "Sun";
    AppRow hunt = app("4", "Word Hunt");
    hunt.shortName = "Hunt";
    struct Press {
        QString text;
        // Counted from the start of the case, not from the previous press, so a pause is the
        // difference between two entries.
        std::chrono::milliseconds at;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        Outcome expected;
        // The buffer keeps letters as typed, so "S" stays "S" although matching ignores case. A
        // refused press leaves it as it was.
        QString typed;  // the buffer afterwards
    };
    // Every label is tried before any full name. For "h" the label "Hunt" of app 4 wins, although
    // app 3 comes earlier and its full name "Hunter Sun" starts with the letter. No label starts
    // with "w", so the second pass finds "Word Hunt".
    struct Case {
        const char* name;
        std::vector<Press> presses;
    };
    // A press joins the buffer only if less than 1000 ms have passed since the last accepted one:
    // "u" at 999 ms makes "su", at 1000 ms it starts over as "u" and matches nothing. Steady gaps
    // of 900 ms can therefore build "sleek" over 3.6 seconds. The refused "-" at 900 ms must not
    // count: if it did, "u" at 1500 ms would follow after 600 ms and find app 3.
    const Case cases[] = {
        {"two letters within a second", {{"s", 0ms, {}, {true, "1"}, "s"}, {"u", 999ms, {}, {true, "3"}, "su"}}},
        {"a pause of a second matches the letter alone",
         {{"s", 0ms, {}, {true, "1"}, "s"}, {"u", 1000ms, {}, {true, std::nullopt}, "u"}}},
        {"the buffer grows from the last accepted key",
         {{"s", 0ms, {}, {true, "1"}, "s"}, {"l", 900ms, {}, {true, "1"}, "sl"}, {"e", 1800ms, {}, {true, "1"}, "sle"},
          {"e", 2700ms, {}, {true, "1"}, "slee"}, {"k", 3600ms, {}, {true, "2"}, "sleek"}}},
        {"upper case matches lower case", {{"S", 0ms, Qt::ShiftModifier, {true, "1"}, "S"}}},
        {"a leading space is not taken", {{" ", 0ms, {}, {false, std::nullopt}, ""}}},
        {"a space after letters joins the prefix",
         {{"s", 0ms, {}, {true, "1"}, "s"}, {"l", 100ms, {}, {true, "1"}, "sl"}, {"e", 200ms, {}, {true, "1"}, "sle"},
          {"e", 300ms, {}, {true, "1"}, "slee"}, {"k", 400ms, {}, {true, "2"}, "sleek"},
          {" ", 500ms, {}, {true, "2"}, "sleek "}, {"n", 600ms, {}, {true, "2"}, "sleek n"}}},
        {"the label wins over an earlier full name", {{"h", 0ms, {}, {true, "4"}, "h"}}},
        {"the full name when no label matches", {{"w", 0ms, {}, {true, "4"}, "w"}}},
        {"digits are taken; no match keeps the selection", {{"7", 0ms, {}, {true, std::nullopt}, "7"}}},
        {"Today is never a target", {{"t", 0ms, {}, {true, std::nullopt}, "t"}}},
        {"punctuation is not taken", {{"-", 0ms, {}, {false, std::nullopt}, ""}}},
        {"an empty press is not taken", {{"", 0ms, {}, {false, std::nullopt}, ""}}},
        {"Ctrl, Alt and Meta presses pass on",
         {{"s", 0ms, Qt::ControlModifier, {false, std::nullopt}, ""},
          {"s", 0ms, Qt::AltModifier, {false, std::nullopt}, ""},
          {"s", 0ms, Qt::MetaModifier | Qt::ShiftModifier, {false, std::nullopt}, ""}}},
        {"a refused press does not restart the second",
         {{"s", 0ms, {}, {true, "1"}, "s"}, {"-", 900ms, {}, {false, std::nullopt}, "s"},
          {"u", 1500ms, {}, {true, std::nullopt}, "u"}}},
    };
    // Times are handed in, so the one-second rule is checked without waiting. The start lies far
    // from the clock's zero point, so a first press cannot seem to follow a default time_point
    // within a second.
    const auto start = ShellSidebarModel::Clock::time_point{} + 100h;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One model serves all presses of a case, because the buffer has to last from one to the
        // next; a new one for each case starts it empty. The selection stays "3" throughout, and
        // "s" still moves to app 1 although the selected "Sun" matches too.
        ShellSidebarModel model = modelOf({sleep, notes, sun, hunt}, "3");
        for (const Press& press : c.presses) {
            SCOPED_TRACE(press.text.toStdString() + " at " + std::to_string(press.at.count()));
            EXPECT_EQ(model.typeSelect(press.text, press.modifiers, start + press.at), press.expected);
            EXPECT_EQ(model.typed(), press.typed);
        }
    }
}

TEST(ShellSidebarModelTest, AppRowsShowACardBeforeACountBeforeOffSale) {
    // The expected tips use US separators, as in "$1,234.50", so the locale is fixed before the
    // model is made and stays fixed until the last check.
    PinnedLocale pinned(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        const char* name;
        AppRow app;
        std::optional<TodayApp> card;
        std::optional<std::int64_t> count;
        std::optional<ShellSidebarRow::Figure> figure;
        std::optional<ShellSidebarRow::Chip> chip;
        // Tells whether the row shows the off-sale mark, not whether the app is off sale: a figure
        // from a card or a count takes the mark's place.
        bool offSale;
        QString accessibleName;
    };
    // A card wins over a count, so the first case shows 7 and not 3. The chip's ratio is revenue
    // over spend, here 2469 / 1234.5 = 2.0. Without revenue the chip stays but has no ratio; with
    // a spend of zero or none there is no chip at all, so nothing is divided by zero. A country
    // code without a known name appears in upper case, as "qq" does.
    const Case cases[] = {
        {"card with spend and revenue", app("1", "Lumen: Sleep"), card("1", 7, 40, "de", 1234.5, 2469), 3,
         ShellSidebarRow::Figure{7, "7 of 40 keywords in the top 10 · Germany"},
         ShellSidebarRow::Chip{2.0, "Apple Ads, 7 days: $1,234.50 out · $2,469.00 in"}, false, "Lumen: Sleep, 7 in the top 10"},
        {"card without revenue", app("1", "Lumen"), card("1", 2, 9, "us", 10, std::nullopt), std::nullopt,
         ShellSidebarRow::Figure{2, "2 of 9 keywords in the top 10 · United States"},
         ShellSidebarRow::Chip{std::nullopt, "Apple Ads, 7 days: $10.00 out · revenue not joined in"}, false,
         "Lumen, 2 in the top 10"},
        {"card with zero spend", app("1", "Lumen"), card("1", 0, 5, "qq", 0, 12), std::nullopt,
         ShellSidebarRow::Figure{0, "0 of 5 keywords in the top 10 · QQ"}, std::nullopt, false, "Lumen, 0 in the top 10"},
        {"card without spend, off sale", app("1", "Lumen", true), card("1", 4, 5, "gb"), std::nullopt,
         ShellSidebarRow::Figure{4, "4 of 5 keywords in the top 10 · United Kingdom"}, std::nullopt, false,
         "Lumen, 4 in the top 10"},
        {"count", app("1", "Lumen"), std::nullopt, 12, ShellSidebarRow::Figure{12, "12 keywords in the top 10"},
         std::nullopt, false, "Lumen, 12 in the top 10"},
        {"count of an off-sale app", app("1", "Lumen", true), std::nullopt, 1,
         ShellSidebarRow::Figure{1, "1 keywords in the top 10"}, std::nullopt, false, "Lumen, 1 in the top 10"},
        {"off sale", app("1", "Lumen", true), std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "Lumen"},
        {"nothing", app("1", "Lumen", false), std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, "Lumen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSidebarModel model;
        ShellSidebarModel::Inputs inputs{{{"My apps", {c.app}, false}}, std::nullopt, {}, {}, true};
        // Entries are added only when the case has them, because a zero that is present is still a
        // figure: the card with a top10 of 0 gives "0 of 5 keywords". Using operator[] without the
        // check would create such zeros.
        if (c.card) inputs.cards[c.app.id] = *c.card;
        if (c.count) inputs.counts[c.app.id] = *c.count;
        model.setInputs(inputs);
        // This has to stop the test on failure, since front() on an empty vector is undefined.
        ASSERT_EQ(model.rows().size(), 1u);
        const ShellSidebarRow row = model.rows().front();
        EXPECT_EQ(row.figure, c.figure);
        EXPECT_EQ(row.chip, c.chip);
        EXPECT_EQ(row.offSale, c.offSale);
        EXPECT_EQ(row.accessibleName, c.accessibleName);
    }
}

TEST(ShellSidebarModelTest, MoneyInTheChipTipFollowsTheCurrentLocale) {
    // German swaps the two separators, so 1234.5 reads "$1.234,50". The leading dollar sign and
    // the English words do not follow the locale.
    PinnedLocale pinned(QLocale(QLocale::German, QLocale::Germany));
    ShellSidebarModel model;
    model.setInputs({{{"My apps", {app("1", "Lumen")}, false}}, std::nullopt, {}, {{"1", card("1", 1, 2, "de", 1234.5, 0.5)}}, true});
    ASSERT_TRUE(model.rows().front().chip);
    EXPECT_EQ(model.rows().front().chip->tip, "Apple Ads, 7 days: $1.234,50 out · $0,50 in");
}

TEST(ShellSidebarModelTest, SelectionLabelAndRemovalOfEachRow) {
    struct Case {
        const char* name;
        AppRow app;
        bool canRemove;
        std::optional<std::string> selection;
        bool selected, removable;
        QString label;
    };
    AppRow shortNamed = app("1", "Lumen: Sleep better");
    shortNamed.shortName = "Lu";
    // A row can be removed only if removal is offered and the app is not a sample. Selection
    // compares ids, so "today" and "2" both leave app 1 unselected. The label is the short name if
    // there is one, otherwise the name up to its colon.
    const Case cases[] = {
        {"added, removal offered, selected", app("1", "Lumen: Sleep better"), true, "1", true, true, "Lumen"},
        {"a sample row cannot be removed", app("1", "Lumen", {}, "sample"), true, "today", false, false, "Lumen"},
        {"no removal given", app("1", "Lumen"), false, std::nullopt, false, false, "Lumen"},
        {"the short name is the label", shortNamed, true, "2", false, true, "Lu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShellSidebarModel model;
        // The group is not dimmed even for the sample app, so it is the app's slug that rules out
        // removal, not the group it sits in.
        model.setInputs({{{"My apps", {c.app}, false}}, c.selection, {}, {}, c.canRemove});
        const ShellSidebarRow row = model.rows().front();
        EXPECT_EQ(row.selected, c.selected);
        EXPECT_EQ(row.removable, c.removable);
        EXPECT_EQ(row.label, c.label);
    }
}

}  // namespace
