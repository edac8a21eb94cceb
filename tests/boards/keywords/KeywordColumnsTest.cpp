/*
 * Covers which keyword columns are shown at a given table width, and how a user's changes to them
 * are stored and read back. A width selects a column set, and the set gives the ordered columns.
 * The stored state lists column ids with their visibility and an optional width; it travels as
 * JSON through the preferences file, and damaged text must still load. KWColumnBinding joins the
 * two halves, because widths saved while one set was on show should not be applied to another.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "boards/keywords/KeywordColumns.h"
#include "settings/UserSettings.h"
#include "app/AppTestSupport.h"

namespace {

std::vector<std::string> ids(Columns set) {
    std::vector<std::string> out;
    for (KWColumn column : KWColumns::of(set)) out.push_back(KWColumns::spec(column).id);
    return out;
}

// Each limit belongs to the wider set: 659.9 is still compact and 660 is already medium. A width
// of 0 also gives a valid set.
TEST(KeywordColumnsTest, WidthPicksTheColumnSetAtItsBoundaries) {
    struct Case {
        double width;
        Columns set;
    } cases[] = {
        {0, Columns::compact},      {659.9, Columns::compact}, {660, Columns::medium},
        {1149.9, Columns::medium},  {1150, Columns::wide},     {1349.9, Columns::wide},
        {1350, Columns::full},      {4000, Columns::full},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(KWColumns::setFor(c.width), c.set);
    }
}

// The compact set has a single "rank7d" column where the others have "rank" and "7d". From medium
// on, a wider set appends columns at the end and leaves the earlier ones in place.
TEST(KeywordColumnsTest, EachSetShowsItsColumnsInTheTablesOrder) {
    struct Case {
        Columns set;
        std::vector<std::string> ids;
    } cases[] = {
        {Columns::compact, {"keyword", "popularity", "rank7d", "history", "difficulty"}},
        {Columns::medium, {"keyword", "popularity", "rank", "7d", "history", "difficulty"}},
        {Columns::wide, {"keyword", "popularity", "rank", "7d", "history", "difficulty", "leader"}},
        {Columns::full, {"keyword", "popularity", "rank", "7d", "history", "difficulty", "leader", "tags", "note"}},
    };
    for (const Case& c : cases) {
        // The cast is needed because a scoped enum does not convert to a number by itself, and the
        // trace would otherwise not show it as one.
        SCOPED_TRACE(static_cast<int>(c.set));
        EXPECT_EQ(ids(c.set), c.ids);
    }
    // The history column sorts like the rank columns.
    EXPECT_EQ(KWColumns::spec(KWColumn::history).key, KWSort::Key::rank);
    EXPECT_EQ(KWColumns::byId("7d"), KWColumn::change7d);
    // Ids are matched with their exact case, and an unknown id gives an empty result.
    EXPECT_EQ(KWColumns::byId("Rank"), std::nullopt);
}

// Widths are removed from objects directly inside a perColumnState array and nowhere else. A
// currentWidth under another key, or in a perColumnState that is an object, survives. Text that is
// not a JSON object comes back as it was, including empty text.
TEST(KeywordColumnsTest, WithoutWidthsDropsEveryCurrentWidthOrLeavesTheTextAlone) {
    struct Case {
        const char* name;
        std::string json;
        std::string expected;
    } cases[] = {
        {"widths removed, other members kept",
         R"({"perColumnState":[{"id":"rank","currentWidth":70,"visible":false},{"currentWidth":3,"id":"note"}]})",
         R"({"perColumnState":[{"id":"rank","visible":false},{"id":"note"}]})"},
        {"elements that are not objects stay", R"({"perColumnState":[1,{"currentWidth":9,"id":"x"},"a"]})",
         R"({"perColumnState":[1,{"id":"x"},"a"]})"},
        {"other top-level members stay", R"({"extra":true,"perColumnState":[]})",
         R"({"extra":true,"perColumnState":[]})"},
        {"no perColumnState", R"({"columns":[{"currentWidth":5}]})", R"({"columns":[{"currentWidth":5}]})"},
        {"perColumnState not an array", R"({"perColumnState":{"currentWidth":5}})",
         R"({"perColumnState":{"currentWidth":5}})"},
        {"empty object", "{}", "{}"},
        {"not an object", "[1,2]", "[1,2]"},
        {"not JSON", "perColumnState", "perColumnState"},
        {"empty text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KWColumns::withoutWidths(c.json), c.expected);
    }
}

TEST(KeywordColumnsTest, CustomisationRoundTripsThroughJson) {
    // The order note, keyword, rank differs from the table's order on purpose of the comparison
    // below: the stored list has to keep its own order in both directions.
    KWColumnCustomisation columns{{{"note", true, 200.0}, {"keyword", true, std::nullopt}, {"rank", false, 60.0}}};
    std::string json = columns.toJson();
    EXPECT_EQ(json, R"({"perColumnState":[{"currentWidth":200,"id":"note","visible":true},)"
                    R"({"id":"keyword","visible":true},{"currentWidth":60,"id":"rank","visible":false}]})");
    EXPECT_EQ(KWColumnCustomisation::fromJson(json), columns);
    // Dropping the widths must leave the order and the hidden state of "rank" untouched.
    KWColumnCustomisation bare{{{"note", true, std::nullopt}, {"keyword", true, std::nullopt}, {"rank", false, std::nullopt}}};
    EXPECT_EQ(columns.withoutWidths(), bare);
}

// Loading salvages what it can, entry by entry. Unknown ids, entries without an id and non-objects
// are dropped, and the first of two equal ids wins. Widths are clamped per column, so 5 becomes 52
// for "rank" and 900 becomes 120 for "popularity", while 50.5 for "7d" is within its limits. A
// width or visibility of the wrong type counts as absent, which means no width and visible.
// "keyword" stays visible whatever the text says.
TEST(KeywordColumnsTest, BadStoredColumnsAreReadWithoutFailing) {
    using S = KWColumnState;
    struct Case {
        const char* name;
        std::string json;
        std::vector<KWColumnState> expected;
    } cases[] = {
        {"not JSON", "{perColumnState", {}},
        {"not an object", R"([{"id":"rank"}])", {}},
        {"array missing", R"({"other":1})", {}},
        {"unknown ids dropped", R"({"perColumnState":[{"id":"volume"},{"id":"rank"},{"nothing":1},7]})",
         {S{"rank", true, std::nullopt}}},
        {"repeated ids keep the first", R"({"perColumnState":[{"id":"rank","visible":false},{"id":"rank"}]})",
         {S{"rank", false, std::nullopt}}},
        {"widths clamped to the column's limits",
         R"({"perColumnState":[{"id":"rank","currentWidth":5},{"id":"popularity","currentWidth":900},)"
         R"({"id":"note","currentWidth":99999},{"id":"7d","currentWidth":50.5}]})",
         {S{"rank", true, 52.0}, S{"popularity", true, 120.0}, S{"note", true, 1200.0}, S{"7d", true, 50.5}}},
        {"a width that is not a number is ignored", R"({"perColumnState":[{"id":"rank","currentWidth":"70"}]})",
         {S{"rank", true, std::nullopt}}},
        {"the keyword column cannot be hidden", R"({"perColumnState":[{"id":"keyword","visible":false}]})",
         {S{"keyword", true, std::nullopt}}},
        {"a visibility that is not a Boolean is ignored", R"({"perColumnState":[{"id":"note","visible":0}]})",
         {S{"note", true, std::nullopt}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KWColumnCustomisation::fromJson(c.json).perColumn, c.expected);
    }
}

TEST(KeywordColumnsTest, StoredWidthsShowOnlyForTheSetThatWroteThem) {
    KWColumnCustomisation stored{{{"rank", false, 70.0}, {"keyword", true, 300.0}}};
    KWColumnCustomisation bare = stored.withoutWidths();

    KWColumnBinding fresh(stored);  // a new table: nothing written yet
    struct Case {
        Columns set;
        bool widths;
    };
    // Until a set has been written, there is no telling which one the loaded widths belong to, so
    // each set is shown without them. Visibility still applies.
    for (Columns set : {Columns::compact, Columns::medium, Columns::wide, Columns::full}) {
        SCOPED_TRACE(static_cast<int>(set));
        EXPECT_EQ(fresh.shownFor(set), bare);
    }

    KWColumnBinding binding(stored);
    // Records both the state and the set that was on show. From here on, medium gets the widths
    // back and the other sets get the bare state.
    binding.write(stored, Columns::medium);
    Case cases[] = {{Columns::medium, true}, {Columns::wide, false}, {Columns::compact, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.set));
        EXPECT_EQ(binding.shownFor(c.set), c.widths ? stored : bare);
        // Showing another set never drops the stored widths.
        EXPECT_EQ(binding.stored(), stored);
    }
    // Asking for other sets must not change which set the widths belong to.
    EXPECT_EQ(binding.writtenBy(), Columns::medium);
}

// GoogleTest builds a new fixture for each test, so the preferences member is set up before the
// test body runs and torn down after it.
class KeywordColumnsFileTest : public ::testing::Test {
protected:
    AppTest::PrivatePreferences config_;
};

TEST_F(KeywordColumnsFileTest, CustomisationLivesInThePreferencesFile) {
    EXPECT_EQ(KWColumnCustomisation::load(), KWColumnCustomisation{});
    KWColumnCustomisation columns{{{"leader", false, std::nullopt}, {"difficulty", true, 80.0}}};
    KWColumnCustomisation::save(columns);
    // The setting holds exactly the text that toJson produces, so a change to that format also
    // affects preferences already saved.
    EXPECT_EQ(UserSettings::text("keywords.columns"), columns.toJson());
    EXPECT_EQ(KWColumnCustomisation::load(), columns);

    // Unreadable text loads as the default state, the same result as when nothing was saved.
    UserSettings::setText("keywords.columns", "not json at all");
    EXPECT_EQ(KWColumnCustomisation::load(), KWColumnCustomisation{});
}

}  // namespace
