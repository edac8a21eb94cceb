/*
 * Checks the shell drawn for snapshots at three levels: the widget built directly from an Inputs
 * value, the slug parser that picks app, country and measuring, and the named "Shell" state built
 * over a seeded database and rendered by the executable. The direct tests run without a database,
 * since their runner throws on every command, so what they check comes from the inputs alone. In
 * the later tests a slug is split into pieces, resolved to an added app and turned into the same
 * kind of inputs, which the shell then gives back for comparison.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include <QImage>

#include <QLayout>

#include "app/widgets/ShellDivider.h"
#include "app/widgets/CountryPill.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "app/widgets/ShellSidebar.h"
#include "app/widgets/ShellSnapshot.h"
#include "app/widgets/ShellSnapshotState.h"
#include "app/widgets/ShellTabRow.h"
#include "app/widgets/ShellTrailingTools.h"
#include "app/widgets/SnapshotFixture.h"
#include "app/widgets/TabBar.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "engine/Engine.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "snapshot/SnapshotData.h"
#include "support/TestKit.h"
#include "ui/kit/StatusViews.h"
#include "app/widgets/WidgetTestSupport.h"

namespace {

AppRow app(const std::string& id, const std::string& name) {
    return AppRow{id, "added", name, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
}

// The live board's runner here: no database, every load fails.
FeedRunner& noDatabase() {
    // Static, so that the pointer kept in the inputs stays valid for every shell in these tests.
    static FeedRunner runner{[](const Engine::Command&) -> std::string { throw Feed::Failure("no database here"); },
                             nullptr};
    return runner;
}

ShellSnapshot::Inputs inputs(double width, bool live, const std::string& section, bool measured = false) {
    ShellSnapshot::Inputs in;
    in.feeds = &noDatabase();
    in.apps = {app("1", "Alpha: Words"), app("2", "Beta")};
    // The second app is the chosen one, so a shell that simply took the first would be noticed.
    // The list has to be filled before in.app copies from it.
    in.app = in.apps[1];
    in.cc = "de";
    in.section = section;
    // Deliberately not in the order of the tabs, which the sidebar and tabs test relies on.
    in.sections = {"Decisions", "Keywords", "Discover", "Ratings"};
    in.counts = {{"1", 4}, {"2", 9}};
    in.live = live;
    in.measured = measured;
    in.width = width;
    return in;
}

// The one child of that exact kind (the placeholders carry no meta-object of their own).
template <class T>
T* only(QWidget* root) {
    // The search covers every depth below the root but not the root itself. None or several
    // matches both give null, so a caller's ASSERT_TRUE also proves that there is exactly one.
    std::vector<T*> found;
    for (QWidget* child : root->findChildren<QWidget*>())
        if (auto* hit = dynamic_cast<T*>(child)) found.push_back(hit);
    return found.size() == 1 ? found.front() : nullptr;
}

TEST(ShellSnapshot, ToolbarFollowsTheDetailWidth) {
    KitTestApp::ensure();
    struct Case {
        double window;
        double detail;
        int padding;
        bool compact;  // the pill
        bool tools;    // the trailing tools compact
    };
    // The detail is the window less 240 for the sidebar and never below 0, so 1400 gives 1160 and
    // 200 gives 0. From a detail of 760 the padding is 16 and the tools are full, below it 12 and
    // compact. The pill turns compact below 600. The half-pixel windows sit just under these
    // limits: 999.5 gives 759.5 and 839.5 gives 599.5.
    const Case cases[] = {
        {1400, 1160, 16, false, false}, {900, 660, 12, false, true},  {800, 560, 12, true, true},
        {200, 0, 12, true, true},       {999.5, 759.5, 12, false, true}, {1000, 760, 16, false, false},
        {839.5, 599.5, 12, true, true}, {840, 600, 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        EXPECT_DOUBLE_EQ(ShellSnapshot::detailWidth(c.window), c.detail);
        ShellSnapshot shell(inputs(c.window, true, "Keywords"), UiContext::fallback());
        EXPECT_EQ(shell.toolbarLayout()->contentsMargins().left(), c.padding);
        EXPECT_EQ(shell.toolbarLayout()->contentsMargins().right(), c.padding);
        CountryPill* pill = only<CountryPill>(&shell);
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->compact(), c.compact);
        ShellTrailingTools* tools = only<ShellTrailingTools>(&shell);
        ASSERT_TRUE(tools);
        EXPECT_EQ(tools->compact(), c.tools);
        // Not measured: the board sees the derived width, never the window's.
        EXPECT_EQ(UiContext::of(shell.board()).boardWidth, c.detail);
    }
}

TEST(ShellSnapshot, OnlyTheLiveKeywordsBoardIsDrawnForReal) {
    KitTestApp::ensure();
    struct Case {
        bool live;
        const char* section;
        bool board;  // the live keywords board rather than the skeleton
    };
    // Each of the last two cases drops one of the two conditions, so it takes both live and the
    // Keywords section to get the real board.
    const Case cases[] = {{true, "Keywords", true}, {true, "Ratings", false}, {false, "Keywords", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + (c.live ? " live" : ""));
        ShellSnapshot shell(inputs(1400, c.live, c.section), UiContext::fallback());
        auto* board = dynamic_cast<KeywordsView*>(shell.board());
        // Checked together with the next line, this leaves no third outcome: the board is either
        // the keywords view or the skeleton.
        EXPECT_EQ(board != nullptr, c.board);
        EXPECT_EQ(dynamic_cast<Skeleton*>(shell.board()) != nullptr, !c.board);
        if (!board) continue;
        // The shell's app and country, nothing frozen.
        EXPECT_EQ(board->controller().app().id, "2");
        EXPECT_EQ(board->controller().cc(), "de");
        EXPECT_FALSE(board->controller().preview());
    }
}

TEST(ShellSnapshot, SidebarListsTheGivenAppsWithTheAppSelectedAndTabsFixed) {
    KitTestApp::ensure();
    ShellSnapshot shell(inputs(1400, true, "Ratings"), UiContext::fallback());
    ShellSidebar* sidebar = only<ShellSidebar>(&shell);
    ASSERT_TRUE(sidebar);
    std::vector<std::string> keys;
    std::vector<bool> checked;
    for (auto* row : sidebar->rows()) {
        keys.push_back(row->id());
        checked.push_back(row->selected());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"today", "1", "2"}));
    EXPECT_EQ(checked, (std::vector<bool>{false, false, true}));
    EXPECT_EQ(sidebar->rows()[1]->text(), "Alpha");
    // The figure may be absent, so it is checked before it is read. Its 9 comes from the count
    // given for app "2".
    ASSERT_TRUE(sidebar->rows()[2]->app()->figure);
    EXPECT_EQ(sidebar->rows()[2]->app()->figure->value, 9);
    // Inert: a click on a row selects nothing.
    sidebar->rows()[1]->click();
    EXPECT_TRUE(sidebar->rows()[2]->selected());
    EXPECT_FALSE(sidebar->rows()[1]->selected());

    ShellTabRow* row = only<ShellTabRow>(&shell);
    ASSERT_TRUE(row);
    // The row found by searching the tree and the one the accessor returns must be the same
    // widget.
    ASSERT_EQ(row, shell.tabRow());
    std::vector<std::string> titles;
    for (SectionTab* tab : row->bar()->tabs()) titles.push_back(tab->facts().title);
    // The tab groups' order, whatever order the titles came in.
    EXPECT_EQ(titles, (std::vector<std::string>{"Keywords", "Discover", "Ratings", "Decisions"}));
    SectionTab* ratings = row->bar()->tabOf(Section::ratings);
    ASSERT_TRUE(ratings);
    EXPECT_TRUE(ratings->isChecked());
    // Inert: a click on another tab changes nothing.
    row->bar()->tabOf(Section::decisions)->click();
    // Anything the click might have queued gets to run before the tabs are checked, so a late
    // change would not be missed.
    WidgetTest::drain();
    EXPECT_TRUE(row->bar()->tabOf(Section::ratings)->isChecked());
    EXPECT_FALSE(row->bar()->tabOf(Section::decisions)->isChecked());
}

TEST(ShellSnapshot, MeasuredDetailReadsItsOwnLaidOutWidth) {
    KitTestApp::ensure();
    ShellSnapshot shell(inputs(1400, true, "Keywords", true), UiContext::fallback());
    // The inputs say 1400 while the widget is really 1000 wide, so the two sources of the width
    // can be told apart.
    shell.resize(1000, 600);
    shell.show();
    // The measured width exists only after the shell has been shown and laid out.
    WidgetTest::drain();
    double measured = UiContext::of(shell.board()).boardWidth;
    EXPECT_EQ(measured, shell.detail()->width());
    // Rules out 1160, the width that would be derived from the inputs.
    EXPECT_NE(measured, ShellSnapshot::detailWidth(1400));
    EXPECT_LT(measured, 1000 - ShellSnapshot::kSidebarWidth + 1);
}

TEST(ShellSnapshotState, SlugPieces) {
    using Choice = ShellSnapshotState::Choice;
    struct Case {
        const char* slug;
        std::optional<Choice> choice;
    };
    // Empty pieces are dropped before the positions count, so "6700000001::us:measured" reads as
    // app, country, flag. The second piece is always the country, even when it says "measured",
    // and without one the country is "us". The flag still counts with another piece between it and
    // the country. A slug without any piece gives no choice.
    const Case cases[] = {
        {"*", Choice{"*", "us", false}},
        {"6700000001:de", Choice{"6700000001", "de", false}},
        {"6700000001::us:measured", Choice{"6700000001", "us", true}},
        {"6700000001:measured", Choice{"6700000001", "measured", false}},
        {"a:gb:x:measured", Choice{"a", "gb", true}},
        {"", std::nullopt},
        {":::", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        EXPECT_EQ(ShellSnapshotState::choice(c.slug), c.choice);
    }
    EXPECT_EQ(ShellSnapshotState::pieces("a::b:"), (std::vector<std::string>{"a", "b"}));
}

// The named state through the renderer's builder, over a fixture database.
struct ShellState : WidgetTest::SnapshotFixture {
    void SetUp() override {
        SnapshotFixture::SetUp();
        // The second app ranks 2 in "de" and 15 in "us", so its top-10 count is 1 in one country
        // and 0 in the other. It was added under "gb", which shows that a slug without a country
        // falls back to "us" and not to the app's stored country. The first app tracks nothing.
        database.seed(
            "INSERT INTO added_apps VALUES ('6700000001','Alpha: Words',NULL,'us','2026-01-01');"
            "INSERT INTO added_apps VALUES ('6700000002','Beta',NULL,'gb','2026-01-02');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000002','de','wort','{day:-3}','manual');"
            "INSERT INTO tracked (app_id, cc, term, added, source) VALUES ('6700000002','us','word','{day:-3}','manual');"
            "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES ('{day:-1}','6700000002','de','wort',2,50);"
            "INSERT INTO ranks (day, app_id, cc, term, rank, results) VALUES ('{day:-1}','6700000002','us','word',15,50);");
        ShellSnapshotState::install();
    }
};

TEST_F(ShellState, BuildsTheShellAroundTheChosenAddedApp) {
    struct Case {
        const char* slug;
        const char* app;
        const char* cc;
        bool measured;
        int boardAppCount;  // top-10 count of the board app, counted in the slug's country
    };
    const Case cases[] = {
        {"*", "6700000001", "us", false, 0},
        {"6700000002:de", "6700000002", "de", false, 1},
        {"6700000002", "6700000002", "us", false, 0},
        {"6700000002:de:measured", "6700000002", "de", true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        auto screen = Snapshot::make({"Shell", c.slug, "s.png", 1100});
        ASSERT_TRUE(screen);
        // The screen keeps owning the view, so this pointer is good only while the screen is in
        // scope.
        auto* shell = dynamic_cast<ShellSnapshot*>(screen->view.get());
        ASSERT_TRUE(shell);
        EXPECT_EQ(shell->inputs().app.id, c.app);
        EXPECT_EQ(shell->inputs().cc, c.cc);
        EXPECT_EQ(shell->inputs().measured, c.measured);
        EXPECT_EQ(shell->inputs().section, "Keywords");
        EXPECT_TRUE(shell->inputs().live);
        EXPECT_EQ(shell->inputs().width, 1100);
        ASSERT_EQ(shell->inputs().apps.size(), 2u);
        EXPECT_EQ(shell->inputs().sections.front(), "Decisions");  // declaration order
        EXPECT_EQ(shell->inputs().sections.size(), 11u);
        // at() throws when the key is missing, so an app with no keyword in the top 10 still needs
        // an entry holding 0.
        EXPECT_EQ(shell->inputs().counts.at(c.app), c.boardAppCount);
    }
}

TEST_F(ShellState, FailsReadablyForAnUnknownAppOrAnEmptySlug) {
    struct Case {
        const char* slug;
        const char* message;
    };
    // "9999" parses but names no added app. "::" has no pieces left after splitting, so it gets
    // the message that explains the slug's form.
    const Case cases[] = {
        {"9999", "no app 9999"},
        {"::", "the Shell snapshot needs an app in its slug, as APP[:COUNTRY[:measured]]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slug);
        // Caught by hand rather than with EXPECT_THROW, because the message is what is being
        // compared. The line after the call is reached only if nothing was thrown.
        try {
            Snapshot::make({"Shell", c.slug, "s.png"});
            ADD_FAILURE() << "no failure";
        } catch (const Feed::Failure& failure) {
            EXPECT_EQ(failure.message(), c.message);
        }
    }
}

// The named state through the real executable, as the renderer's callers run it.
TEST_F(ShellState, RendersThroughTheExecutable) {
    QImage image = renderImage("Shell", "6700000002:de", 900, "light");
    ASSERT_FALSE(image.isNull());
    // Compares logical sizes, so the result does not depend on the pixel ratio: an image of 1800
    // by 1640 at a ratio of 2 also counts as 900 by 820.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(900, 820));
}

}  // namespace
