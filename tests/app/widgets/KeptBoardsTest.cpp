/*
 * Switches a KeptBoards between sections and checks which boards it reuses, hides or discards. A
 * board is built by the factory on the first visit and kept for later ones, until a fifth section
 * pushes out the one visited longest ago. The factory records each build, and QPointers turn null
 * when a board is deleted, so reuse and disposal can both be seen.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QPointer>

#include "app/widgets/KeptBoards.h"
#include "app/widgets/WidgetTestSupport.h"

namespace {

class KeptBoardsTest : public ::testing::Test {
protected:
    // The application exists before the first widget member.
    bool ready = (KitTestApp::ensure(), true);
    // Declared before `boards`, whose factory appends to it.
    std::vector<Section> built;
    KeptBoards boards{[this](Section section) {
        built.push_back(section);
        return new QLabel(QString::fromStdString(Sections::title(section)));
    }};
};

TEST_F(KeptBoardsTest, ARevisitedSectionShowsTheSameBoardAndOnlyTheCurrentOneIsLive) {
    boards.resize(400, 300);
    boards.show();
    boards.setCurrent(Section::keywords);
    QPointer<QWidget> keywords = boards.currentBoard();
    boards.setCurrent(Section::reviews);
    boards.setCurrent(Section::keywords);
    WidgetTest::drain();
    ASSERT_TRUE(keywords);
    EXPECT_EQ(boards.currentBoard(), keywords.data());
    EXPECT_EQ(built, (std::vector<Section>{Section::keywords, Section::reviews}));
    // Oldest visit first: the return to keywords moves it to the end and adds no second entry.
    EXPECT_EQ(boards.visits().visited(), (std::vector<Section>{Section::reviews, Section::keywords}));

    QWidget* reviews = boards.board(Section::reviews);
    ASSERT_TRUE(reviews);
    EXPECT_FALSE(reviews->isVisible());
    EXPECT_FALSE(reviews->isEnabled());
    EXPECT_TRUE(keywords->isVisible());
    EXPECT_TRUE(keywords->isEnabled());
    // It rises into place from just below.
    EXPECT_TRUE(WidgetTest::waitUntil([&] { return keywords->geometry() == boards.rect(); }));
}

TEST_F(KeptBoardsTest, TheFifthSectionDiscardsTheFirstBoardWhichIsBuiltAfreshWhenShownAgain) {
    const Section order[] = {Section::keywords, Section::discover, Section::watch, Section::ratings, Section::aso};
    std::vector<QPointer<QWidget>> made;
    for (Section section : order) {
        boards.setCurrent(section);
        made.emplace_back(boards.currentBoard());
    }
    WidgetTest::drain();
    EXPECT_FALSE(made[0]) << "the first board is gone";
    for (std::size_t i = 1; i < made.size(); ++i) EXPECT_TRUE(made[i]) << i;
    EXPECT_EQ(boards.board(Section::keywords), nullptr);

    // The visit also renews its place: the order becomes discover, ratings, aso, watch, so
    // keywords then pushes out discover.
    boards.setCurrent(Section::watch);  // kept: comes back as it was
    EXPECT_EQ(boards.currentBoard(), made[2].data());
    boards.setCurrent(Section::keywords);  // dropped: built again
    WidgetTest::drain();
    ASSERT_TRUE(boards.currentBoard());
    EXPECT_EQ(std::count(built.begin(), built.end(), Section::keywords), 2);
    // Five first visits and one rebuild of keywords; the return to watch built nothing.
    EXPECT_EQ(built.size(), 6u);
    EXPECT_FALSE(made[1]) << "discover was the oldest when keywords came back";
}

}  // namespace
