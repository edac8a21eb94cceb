/*
 * Checks what stands in for the keyword table while there is nothing to list: the loading
 * skeleton, the empty states, and the area that swaps an empty state for the table.
 * KeywordTableArea::kindFor makes the choice from the counts and filters, setContent applies it,
 * and the buttons of the empty state come out as signals of the area. The last test scrolls a
 * filled table and measures how much of it is painted again.
 */
#include <optional>

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QVBoxLayout>

#include "boards/keywords/KWDerived.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "boards/keywords/widgets/KeywordsPlaceholders.h"
#include "feeds/FeedTestSupport.h"
#include "base/Countries.h"
#include "app/AppTestSupport.h"
#include "ui/KitTestApp.h"
#include "ui/ScrollRepaint.h"

namespace {

// Builds a row by decoding a one-field JSON record. The term is pasted in unescaped, so it must
// not hold quotes or backslashes.
KWRow row(const std::string& term) { return KWRow(FeedTest::decode<KWTerm>(R"({"term":")" + term + R"("})")); }

TEST(KeywordsPlaceholdersTest, SkeletonRowsAndTiles) {
    KitTestApp::ensure();
    // The widths look random but are fixed: 80 plus the remainder of 37 times the row divided by
    // 120. Row 4 gives 148, remainder 28, so 108, and row 13 gives 481, remainder 1, so 81.
    const double widths[] = {80, 117, 154, 191, 108, 145, 182, 99, 136, 173, 90, 127, 164, 81};
    // The list above has 14 entries and is indexed up to kRows, so a larger kRows needs more
    // entries there.
    for (int i = 0; i < KeywordsSkeleton::kRows; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(KeywordsSkeleton::barWidth(i), widths[i]);
    }
    struct Case {
        WidthClass wc;
        bool singleRow;
    } cases[] = {{WidthClass::wide, true}, {WidthClass::medium, false}, {WidthClass::compact, false}};
    for (const Case& c : cases) {
        KeywordsSkeleton skeleton(c.wc);
        EXPECT_EQ(skeleton.tiles()->gridLayout()->count(), 3);
        EXPECT_EQ(skeleton.tiles()->gridLayout()->singleRow(), c.singleRow);
        EXPECT_EQ(skeleton.accessibleName(), "Loading keywords");
    }
}

TEST(KeywordsPlaceholdersTest, EmptyStateTexts) {
    KitTestApp::ensure();
    // "qq" is no known country, so its name falls back to the code in capitals. The second button
    // belongs to the untracked state; a filter that matches nothing offers just a way to clear it.
    struct Case {
        KeywordsEmptyKind kind;
        std::string cc;
        QString title, explanation, primary;
        bool secondary;
    } cases[] = {
        {KeywordsEmptyKind::none(), "gb", "No keywords tracked yet",
         "Track the words people search for. Their rank in United Kingdom is checked every day.", "Find keywords", true},
        {KeywordsEmptyKind::none(), "qq", "No keywords tracked yet",
         "Track the words people search for. Their rank in QQ is checked every day.", "Find keywords", true},
        {KeywordsEmptyKind::filtered("karaoke"), "fr", "Nothing matches \u201Ckaraoke\u201D",
         "The filter looks at keywords and notes.", "Clear filter", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        KeywordsEmpty empty(c.kind, Countries::name(c.cc));
        EXPECT_EQ(empty.title()->text(), c.title);
        EXPECT_EQ(empty.explanation()->text(), c.explanation);
        EXPECT_EQ(empty.primaryButton()->text(), c.primary);
        // The button is absent, not hidden, so callers have to check for null before they use it.
        EXPECT_EQ(empty.secondaryButton() != nullptr, c.secondary);
    }
}

TEST(KeywordsPlaceholdersTest, AreaPicksTheTableOrAnEmptyState) {
    using K = std::optional<KeywordsEmptyKind>;
    // The order of the rules shows in the cases: nothing tracked wins over a filter, the text
    // filter wins over the tag, and one row to show is enough for the table even with a filter
    // set.
    struct Case {
        const char* name;
        std::size_t tracked, shown;
        std::string filter, tag;
        K kind;
    } cases[] = {
        {"nothing tracked", 0, 0, "abc", "x", KeywordsEmptyKind::none()},
        {"text filter matches nothing", 3, 0, "abc", "x", KeywordsEmptyKind::filtered("abc")},
        {"tag filter matches nothing", 3, 0, "", "x", KeywordsEmptyKind::filtered("x")},
        {"rows to show", 3, 1, "abc", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeywordTableArea::kindFor(c.tracked, c.shown, c.filter, c.tag), c.kind);
    }
}

TEST(KeywordsPlaceholdersTest, AreaActionsReachTheScreen) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences config;
    KeywordTableArea area(new KeywordTable("1", "gb"), "gb");
    QSignalSpy find(&area, &KeywordTableArea::findKeywords);
    QSignalSpy own(&area, &KeywordTableArea::typeYourOwn);
    QSignalSpy clear(&area, &KeywordTableArea::clearFilters);

    // Nothing tracked and nothing shown gives the state with both buttons.
    area.setContent({}, {}, "", "");
    ASSERT_NE(area.empty(), nullptr);
    area.empty()->primaryButton()->click();
    area.empty()->secondaryButton()->click();
    EXPECT_EQ(find.count(), 1);
    EXPECT_EQ(own.count(), 1);

    std::vector<KWRow> rows{row("a"), row("b")};
    // Two tracked rows with none shown turn the same area to its filtered state. The empty state
    // is asked for again, since the earlier one may have been replaced.
    area.setContent(rows, {}, "zzz", "");
    ASSERT_NE(area.empty(), nullptr);
    EXPECT_EQ(area.empty()->title()->text(), "Nothing matches \u201Czzz\u201D");
    area.empty()->primaryButton()->click();
    EXPECT_EQ(clear.count(), 1);
    // Still 1: the main button now clears the filters and must not ask for keywords a second time.
    EXPECT_EQ(find.count(), 1);

    area.setContent(rows, rows, "", "");
    // With rows to show there is no empty state left, and the table holds both rows.
    EXPECT_EQ(area.empty(), nullptr);
    EXPECT_EQ(area.table()->tableModel().rowCount(), 2);
}

// The card lies around the table, never over its rows: a scroll copies the
// rows that stay and repaints only those it uncovers, also while the table is
// focused from the keyboard and ringed.
TEST(KeywordsPlaceholdersTest, ScrollingTheTableRepaintsOnlyTheUncoveredRows) {
    KitTestApp::ensure();
    AppTest::PrivatePreferences config;
    QWidget window;
    auto* area = new KeywordTableArea(new KeywordTable("1", "gb"), "gb", &window);
    // 200 rows are far more than a window 500 high can show, so there is room to scroll.
    const KWDerived derived(KWSample::board(200, false));
    area->setContent(derived.rows, derived.rows, "", "");
    (new QVBoxLayout(&window))->addWidget(area);
    window.resize(900, 500);
    window.show();
    const int step = 3 * KeywordTable::kRowHeight;
    // Without focus first, because the table keeps its focus once it has it.
    for (bool focused : {false, true}) {
        SCOPED_TRACE(focused ? "focused" : "not focused");
        if (focused) ASSERT_TRUE(ScrollRepaint::focusFromKeyboard(area->table()));
        const int repainted = ScrollRepaint::repaintedHeight(area->table(), step);
        // More than zero shows that the scroll really happened; at most the step of three rows
        // shows that the rows that stayed were not painted again.
        EXPECT_GT(repainted, 0);
        EXPECT_LE(repainted, step) << "of " << area->table()->viewport()->height();
    }
}

}  // namespace
