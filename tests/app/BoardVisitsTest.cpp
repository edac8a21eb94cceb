/*
 * Takes one BoardVisits through a fixed run of visits and checks after each which section was
 * dropped and which are kept, in order. The steps share that object, so each row's expected list
 * builds on the rows above it.
 */
#include <gtest/gtest.h>

#include "app/BoardVisits.h"

namespace {

TEST(BoardVisitsTest, KeepsTheCurrentAndThreeLastLeftMostRecentLast) {
    struct Step {
        Section visit;
        std::optional<Section> dropped;
        std::vector<Section> visited;
    };
    using S = Section;
    // Four sections are kept at most: visiting aso would make five, so discover, unvisited the
    // longest, is dropped, while going back to watch only moves it to the end.
    const Step steps[] = {
        {S::keywords, std::nullopt, {S::keywords}},
        {S::discover, std::nullopt, {S::keywords, S::discover}},
        {S::keywords, std::nullopt, {S::discover, S::keywords}},  // revisiting does not grow
        {S::keywords, std::nullopt, {S::discover, S::keywords}},
        {S::watch, std::nullopt, {S::discover, S::keywords, S::watch}},
        {S::ratings, std::nullopt, {S::discover, S::keywords, S::watch, S::ratings}},
        {S::aso, S::discover, {S::keywords, S::watch, S::ratings, S::aso}},
        {S::watch, std::nullopt, {S::keywords, S::ratings, S::aso, S::watch}},
        {S::discover, S::keywords, {S::ratings, S::aso, S::watch, S::discover}},
    };
    BoardVisits visits;
    for (const Step& step : steps) {
        SCOPED_TRACE(Sections::title(step.visit));
        EXPECT_EQ(visits.visit(step.visit), step.dropped);
        EXPECT_EQ(visits.visited(), step.visited);
        EXPECT_TRUE(visits.keeps(step.visit));
        if (step.dropped) EXPECT_FALSE(visits.keeps(*step.dropped));
    }
}

}  // namespace
