/*
 * Tests the country popover from the inside out: the keys, clicks, filter and texts of
 * CountryMenuList, then CountryMenu loading its rows from the countries feed, then the "Countries"
 * screen drawn by the snapshot builder and by the executable. The list tests pass made-up rows
 * straight in, and some record the callbacks in an Owner, where the order of calls is part of the
 * result. The list shows at most ten rows and its cursor is an index into the shown rows, not into
 * all of them; the expected cursor values rest on that.
 */
#include <gtest/gtest.h>

#include <map>

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include "app/AppTestSupport.h"
#include "app/CountryRows.h"
#include "app/widgets/ChromeText.h"
#include "app/widgets/CountryMenu.h"
#include "app/widgets/CountryMenuSnapshotState.h"
#include "app/widgets/SnapshotFixture.h"
#include "feeds/FeedErrors.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/FocusWalk.h"
#include "ui/kit/Loader.h"
#include "WidgetTestSupport.h"

namespace {

using WidgetTest::waitUntil;

const AppRow kApp{"6700000001", "added", "Sky Notes: Daily journal", std::nullopt, std::nullopt, std::nullopt,
                  std::nullopt};

using AppTest::country;

// Fourteen countries, most keywords first; "br" is the last.
std::vector<CountryRow> fourteen() {
    std::vector<CountryRow> rows;
    const char* codes[] = {"us", "gb", "de", "fr", "it", "es", "nl", "se", "bd", "ca", "au", "jp", "ae", "br"};
    // Counts fall by one from 40 for "us" to 27 for "br", so the order of the codes is also the
    // order by keywords.
    std::int64_t keywords = 40;
    for (const char* cc : codes) rows.push_back(country(cc, keywords--, 2));
    return rows;
}

// Records what the menu asks of its owner, in order.
struct Owner {
    std::vector<std::string> calls;
    // The callbacks capture this, so an Owner has to outlive the list it serves; the tests declare
    // it before the list.
    CountryMenuActions actions() {
        return {[this](const std::string& cc) { calls.push_back("select " + cc); },
                [this] { calls.push_back("showAll"); }, [this] { calls.push_back("newCountry"); },
                [this] { calls.push_back("dismiss"); }};
    }
};

std::vector<std::string> shownCodes(const CountryMenuList& list) {
    std::vector<std::string> out;
    for (CountryMenuRow* row : list.rows()) out.push_back(row->row().cc);
    return out;
}

int hovered(const CountryMenuList& list) {
    int at = -1, count = 0;
    for (std::size_t i = 0; i < list.rows().size(); ++i)
        if (list.rows()[i]->hover()) at = int(i), ++count;
    // The index is returned only when exactly one row is hovered. Otherwise the result is negative
    // and can't equal a cursor: no hovered row gives -1, two give -3.
    return count == 1 ? at : -1 - count;
}

TEST(CountryMenuList, OpensOnTheCurrentCountryAndTheKeysOfTheFieldMoveAndPick) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        const char* cc;       // the window's country
        const char* typed;    // into the field, before the keys
        std::vector<Qt::Key> keys;
        int cursor;           // after the keys
        std::vector<std::string> calls;
    };
    // A current country past the tenth row puts the cursor on the last shown one: "br" has index
    // 13, the cursor starts at 9, and Return picks "ca". Typing "de" leaves de, se and bd and
    // moves the cursor to 0, so one Down and Return pick "se". A country that isn't listed starts
    // at 0, where Up has no effect.
    const Case cases[] = {
        {"current country shown", "fr", "", {Qt::Key_Down, Qt::Key_Return}, 4, {"select it", "dismiss"}},
        {"current country fourteenth: tenth row", "br", "", {Qt::Key_Return}, 9, {"select ca", "dismiss"}},
        {"not listed: first row", "mx", "", {Qt::Key_Up, Qt::Key_Return}, 0, {"select us", "dismiss"}},
        {"down stops at the last shown row", "ca", "", {Qt::Key_Down, Qt::Key_Down}, 9, {}},
        {"typing puts the cursor back on the first row", "ca", "de", {Qt::Key_Down, Qt::Key_Return}, 1,
         {"select se", "dismiss"}},
        {"nothing shown: Return does nothing", "us", "zz", {Qt::Key_Down, Qt::Key_Return}, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        CountryMenuList list(kApp, fourteen(), c.cc, owner.actions());
        list.show();
        WidgetTest::drain();
        EXPECT_EQ(list.field()->placeholderText(), "Country or code");
        if (*c.typed) QTest::keyClicks(list.field(), c.typed);
        for (Qt::Key key : c.keys) QTest::keyClick(list.field(), key);
        EXPECT_EQ(list.listing().cursor, c.cursor);
        // With no row shown the cursor stays at 0, but there is no row that could be hovered.
        if (!list.rows().empty()) {
            EXPECT_EQ(hovered(list), c.cursor);
        }
        EXPECT_EQ(owner.calls, c.calls);
    }
}

// The two actions under the list are reached by keys alone: Down past the
// last shown row (or with no row shown) and Tab from the field, each showing
// its focus; Up walks back to the field, and Space presses the focused one.
TEST(CountryMenuList, DownAndTabReachTheActionsUnderTheList) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        const char* typed;
        std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys;
        const char* focused;  // "field", "all" or "new"
        int cursor;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Without typed text the cursor starts at 8. The first Down moves it to 9, the second leaves
    // the list for "all", the third goes on to "new", and a fourth has nowhere to go. The cursor
    // keeps its row while the focus is on a button, so walking back up finds it at 9 again. Tab
    // leaves the list from any row, so there it stays at 8.
    const Case cases[] = {
        {"down to the last row stays in the list", "", {{Qt::Key_Down, none}}, "field", 9},
        {"down past the last row", "", {{Qt::Key_Down, none}, {Qt::Key_Down, none}}, "all", 9},
        {"down again", "", {{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}}, "new", 9},
        {"and no further", "", {{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}},
         "new", 9},
        {"up walks back", "", {{Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Down, none}, {Qt::Key_Up, none},
                                {Qt::Key_Up, none}}, "field", 9},
        {"nothing shown", "zz", {{Qt::Key_Down, none}}, "all", 0},
        {"tab", "", {{Qt::Key_Tab, none}}, "all", 8},
        {"tab twice", "", {{Qt::Key_Tab, none}, {Qt::Key_Tab, none}}, "new", 8},
        {"shift+tab back", "", {{Qt::Key_Tab, none}, {Qt::Key_Backtab, Qt::ShiftModifier}}, "field", 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        CountryMenuList list(kApp, fourteen(), "au", owner.actions());  // au: the eleventh, so the tenth row
        list.show();
        list.activateWindow();
        // Keyboard focus is given only in an active window, so the test waits for that before it
        // sends keys.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
        ASSERT_TRUE(list.field()->hasFocus());
        if (*c.typed) QTest::keyClicks(list.field(), c.typed);
        // The list opens with the cursor on its last shown row, where the first Down would already
        // leave it. Typing puts the cursor on the first row anyway, so this step is only for the
        // cases without text.
        if (!*c.typed) QTest::keyClick(list.field(), Qt::Key_Up);  // the ninth row
        // The focused widget is asked for again at each key, because the key before may have moved
        // the focus from the field to a button.
        for (auto [key, modifiers] : c.keys) QTest::keyClick(QApplication::focusWidget(), key, modifiers);
        const std::map<std::string, QWidget*> widgets{
            {"field", list.field()}, {"all", list.allCountriesButton()}, {"new", list.newCountryButton()}};
        EXPECT_EQ(QApplication::focusWidget(), widgets.at(c.focused));
        EXPECT_EQ(list.listing().cursor, c.cursor);
        if (std::string(c.focused) != "field") {
            EXPECT_TRUE(FocusWalk::ringShows(QApplication::focusWidget()));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
            EXPECT_EQ(owner.calls, (std::vector<std::string>{
                                       "dismiss", std::string(c.focused) == "all" ? "showAll" : "newCountry"}));
        } else {
            EXPECT_TRUE(owner.calls.empty());
        }
    }
}

TEST(CountryMenuList, ShowsTheFirstTenTheMoreLineAndTheEmptyTexts) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        std::vector<CountryRow> rows;
        const char* typed;
        std::vector<std::string> shown;
        const char* more;   // empty: hidden
        const char* empty;  // empty: hidden
    };
    // Twelve rows leave two past the ten shown, which gives "2 more"; ten rows fill the list
    // exactly and need no such line.
    std::vector<CountryRow> twelve = fourteen();
    twelve.resize(12);
    std::vector<CountryRow> ten = fourteen();
    ten.resize(10);
    // The filter looks at codes and names: "de" finds Germany by its code, and Sweden and
    // Bangladesh by the letters inside their names. The matches keep the order of the rows. No
    // match and no rows at all have different texts.
    const Case cases[] = {
        {"twelve", twelve, "", {"us", "gb", "de", "fr", "it", "es", "nl", "se", "bd", "ca"}, "2 more, keep typing", ""},
        {"ten", ten, "", {"us", "gb", "de", "fr", "it", "es", "nl", "se", "bd", "ca"}, "", ""},
        {"de", twelve, "de", {"de", "se", "bd"}, "", ""},
        {"no match", twelve, "zz", {}, "", "No country matches"},
        {"nothing tracked", {}, "", {}, "", "No countries tracked yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CountryMenuList list(kApp, c.rows, "us", {});
        list.show();
        if (*c.typed) QTest::keyClicks(list.field(), c.typed);
        WidgetTest::drain();
        EXPECT_EQ(shownCodes(list), c.shown);
        EXPECT_EQ(list.moreText()->isVisible(), *c.more != 0);
        // The text is compared for a hidden line too, so hiding it has to go along with emptying
        // it.
        EXPECT_EQ(list.moreText()->text(), c.more);
        EXPECT_EQ(list.emptyText()->isVisible(), *c.empty != 0);
        EXPECT_EQ(list.emptyText()->text(), c.empty);
        // The count is that of all rows and ignores the filter: with "zz" typed over twelve
        // countries it still reads 12.
        EXPECT_EQ(list.countText()->text(), QString::number(c.rows.size()));
        EXPECT_TRUE(list.allCountriesButton()->isVisible());
        EXPECT_TRUE(list.newCountryButton()->isVisible());
    }
}

TEST(CountryMenuList, RowsMarkTheCurrentCountryAndMeasureAgainstAllRows) {
    KitTestApp::ensure();
    CountryMenuList list(kApp, {country("us", 40, 10), country("de", 20), country("fr", 0)}, "de", {});
    list.show();
    QTest::keyClicks(list.field(), "an");  // hides the United States, keeps Germany and France
    WidgetTest::drain();
    ASSERT_EQ(shownCodes(list), (std::vector<std::string>{"de", "fr"}));
    CountryMenuRow* germany = list.rows()[0];
    EXPECT_TRUE(germany->on());
    EXPECT_FALSE(list.rows()[1]->on());
    // The hidden United States still sets the scale with its 40 keywords: Germany's 20 are half of
    // that and give a bar of 20. Measured against the shown rows alone, Germany would be the
    // largest. France has no keywords and gets no bar.
    EXPECT_DOUBLE_EQ(germany->facts().barWidth, 20);
    EXPECT_DOUBLE_EQ(list.rows()[1]->facts().barWidth, 0);
    EXPECT_EQ(germany->toolTip(), "Germany · 20 keywords, 0 in the top 10");
    EXPECT_EQ(germany->facts().ringTooltip, "0 of 20 keywords in the top 10");
    EXPECT_DOUBLE_EQ(germany->facts().ringFraction, 0);
}

TEST(CountryMenuList, CountsUseTheLocalesGrouping) {
    KitTestApp::ensure();
    // A default QLocale copies the default of this moment. setDefault works on the whole process,
    // so this copy is put back at the end for the tests that follow.
    const QLocale previous;
    QLocale::setDefault(QLocale("de_DE"));
    CountryRow big = country("us", 12345, 1);
    CountryMenuRow row(big, false, 12345);
    EXPECT_EQ(row.countText(), "12.345");
    QLocale::setDefault(QLocale("en_US"));
    // The row was built under the German locale and is not built again, so the count has to be
    // formatted when it is asked for.
    EXPECT_EQ(row.countText(), "12,345");
    QLocale::setDefault(previous);
}

TEST(CountryMenuList, ClicksPickOrCloseBeforeTheirAction) {
    KitTestApp::ensure();
    struct Case {
        const char* name;
        // A function and not a pointer, because the widgets exist only once the list of the case
        // has been built.
        std::function<QAbstractButton*(CountryMenuList&)> target;
        std::vector<std::string> calls;
    };
    // The order differs by target. A row first reports the chosen country and then closes the
    // menu; the two buttons close the menu first, so their action starts with the popover already
    // dismissed.
    const Case cases[] = {
        {"a country row", [](CountryMenuList& list) -> QAbstractButton* { return list.rows()[1]; },
         {"select gb", "dismiss"}},
        {"All countries", [](CountryMenuList& list) -> QAbstractButton* { return list.allCountriesButton(); },
         {"dismiss", "showAll"}},
        {"New country", [](CountryMenuList& list) -> QAbstractButton* { return list.newCountryButton(); },
         {"dismiss", "newCountry"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner owner;
        CountryMenuList list(kApp, fourteen(), "us", owner.actions());
        list.show();
        WidgetTest::drain();
        QAbstractButton* target = c.target(list);
        QTest::mouseClick(target, Qt::LeftButton, {}, QPoint(target->width() / 2, target->height() / 2));
        EXPECT_EQ(owner.calls, c.calls);
    }
    // The actions left at their defaults do nothing.
    CountryMenuList bare(kApp, fourteen(), "us", {});
    bare.allCountriesButton()->click();
    bare.newCountryButton()->click();
    bare.rows()[0]->click();
}

// The popover's body asks the countries feed of the app and lists its rows.
TEST(CountryMenu, LoadsTheCountriesOfTheAppAndListsThem) {
    KitTestApp::ensure();
    struct Case {
        const char* reply;
        std::vector<std::string> shown;
        const char* empty;
    };
    // A reply without "rows" counts as an empty list and not as an error, so it shows the text for
    // nothing tracked.
    const Case cases[] = {
        {R"({"ok":true,"rows":[{"cc":"de","keywords":5,"top10":1},{"cc":"us","keywords":3}]})", {"de", "us"}, ""},
        {R"({"ok":true})", {}, "No countries tracked yet"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        AppTest::FakeEngine engine;
        engine.answer("countries", c.reply);
        FeedErrors ring;
        FeedRunner runner(engine.call(), nullptr, ring);
        CountryMenu menu(kApp, "us", {}, nullptr, &runner);
        menu.show();
        // The list is made only after the feed has answered, so list() is null until then.
        ASSERT_TRUE(waitUntil([&] { return menu.list() != nullptr; }));
        // The feed is asked exactly once, with the app's id as its argument.
        EXPECT_EQ(engine.calls("countries"), (std::vector<Engine::Command>{{"countries", "6700000001"}}));
        EXPECT_EQ(menu.size(), QSize(340, 520));
        EXPECT_EQ(shownCodes(*menu.list()), c.shown);
        EXPECT_EQ(menu.list()->emptyText()->text(), c.empty);
        // The field has the focus from the start, so typing filters without a click.
        EXPECT_EQ(menu.focusWidget(), menu.list()->field());
    }
}

// "Countries" through the renderer's builder and the executable, over a
// fixture database with keywords tracked in three countries.
struct CountriesState : WidgetTest::SnapshotFixture {
    void SetUp() override {
        SnapshotFixture::SetUp();
        std::string seed =
            "INSERT INTO added_apps VALUES ('6700000001','Sky Notes: Daily journal',NULL,'us','2026-01-01');"
            "INSERT INTO added_apps VALUES ('6700000002','Beta',NULL,'gb','2026-01-02');";
        // The counts 3, 2 and 1 fix the expected order de, us, fr, and as they differ no tie has
        // to be settled. All keywords belong to the first app; the second has none.
        const std::pair<const char*, int> tracked[] = {{"de", 3}, {"us", 2}, {"fr", 1}};
        for (const auto& [cc, count] : tracked)
            for (int i = 0; i < count; ++i)
                seed += "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000001','" +
                        std::string(cc) + "','term" + std::to_string(i) + "','{day:-3}','manual');";
        seed += "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES "
                "('{day:-1}','6700000001','de','term0',2,50);";
        database.seed(seed);
        CountryMenuSnapshotState::install();
    }
};

TEST_F(CountriesState, DrawsTheMenuOfTheBoardAppWithUsAsItsCountry) {
    struct Case {
        const char* slug;
        std::vector<std::string> shown;
    };
    // "*" gives the menu of 6700000001, the app with the keywords. The second app is known but
    // tracks nothing, so its list is empty rather than an error.
    const Case cases[] = {{"*", {"de", "us", "fr"}}, {"6700000002", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        auto screen = Snapshot::make({"Countries", c.slug, "c.png", 900});
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->size.width(), 340);
        auto* list = screen->view->findChild<CountryMenuList*>();
        ASSERT_TRUE(list);
        EXPECT_EQ(shownCodes(*list), c.shown);
        // "us" is marked although "de" has more keywords and comes first: the mark follows the
        // country and not the position. For the second app the loop has no rows to check.
        for (CountryMenuRow* row : list->rows()) EXPECT_EQ(row->on(), row->row().cc == "us");
    }
    // An id that no app has must throw. ADD_FAILURE is reached only when make() returns, and an
    // exception of another type would pass this catch and fail the test.
    try {
        Snapshot::make({"Countries", "9999", "c.png"});
        ADD_FAILURE() << "no failure";
    } catch (const Feed::Failure& failure) {
        EXPECT_EQ(failure.message(), "no app 9999");
    }
}

TEST_F(CountriesState, RendersThroughTheExecutable) {
    // 340 wide whatever the job's width.
    QImage image = renderImage("Countries", "*", 900, "dark");
    ASSERT_FALSE(image.isNull());
    // The image is measured in device pixels, so its size is divided by the pixel ratio first: at
    // a ratio of 2, 680 by 1040 pixels are 340 by 520.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(340, 520));
}

}  // namespace
