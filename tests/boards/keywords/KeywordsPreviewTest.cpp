/*
 * Checks how KeywordsPreview::state turns a string of tokens joined by "+" into a preview. Each
 * table row pairs such a string with a function that edits a default preview into the expected
 * one, so a row lists only what differs from the default. The loop then compares whole previews,
 * which means a token that touches an extra field fails its row too. A second test ties the flash
 * terms to positions in the sample board.
 */
#include <gtest/gtest.h>

#include "boards/keywords/KeywordsRecords.h"

namespace {

// emplace() engages the optional with an empty list, so this board has a list with nothing in it,
// which is not the same as having no list.
KWBoard emptyBoard() {
    KWBoard b;
    b.ok = true;
    b.terms.emplace();
    return b;
}

TEST(KeywordsPreview, StateTokens) {
    using P = KeywordsPreview;
    struct Case {
        const char* text;
        // A plain function pointer, so the lambdas in the table can't capture anything.
        void (*expect)(P&);  // applied to the default preview
    };
    // The first five rows expect an untouched default: tokens match exactly, so a capital letter
    // or trailing space makes one unknown, and unknown or empty pieces are skipped. Rows that join
    // tokens writing the same field pin down which one wins, as "ratingfailed+norating" ends as
    // loaded with no row.
    const Case cases[] = {
        {"", [](P&) {}},
        {"+++", [](P&) {}},
        {"bogus", [](P&) {}},
        {"Checked", [](P&) {}},
        {"checked ", [](P&) {}},
        {"signedout",
         [](P& p) {
             p.board = KWSample::board(22, false);
             p.connected = false;
         }},
        {"inspector", [](P& p) { p.inspector = true; }},
        {"closed", [](P& p) { p.inspector = false; }},
        {"inspector+closed", [](P& p) { p.inspector = false; }},
        {"closed+ideas",
         [](P& p) {
             // On its own "closed" sets inspector to false; joined with "ideas" it must end up
             // true.
             p.inspector = true;
             p.ideas = IdeasPreview::sample();
         }},
        {"checking", [](P& p) { p.check = RankCheck{450, 2093}; }},
        {"checked", [](P& p) { p.checkResult = CheckResult{2081, 12, std::nullopt}; }},
        {"++checked++", [](P& p) { p.checkResult = CheckResult{2081, 12, std::nullopt}; }},
        {"stopped", [](P& p) { p.checkResult = CheckResult{450, 0, 2093}; }},
        {"checked+stopped", [](P& p) { p.checkResult = CheckResult{450, 0, 2093}; }},
        {"checked+checking",
         [](P& p) {
             // The result and the running check are separate fields, so both survive together.
             p.checkResult = CheckResult{2081, 12, std::nullopt};
             p.check = RankCheck{450, 2093};
         }},
        {"resolving",
         [](P& p) {
             // The same board as "signedout", but connected keeps its default.
             p.board = KWSample::board(22, false);
             p.resolving = true;
         }},
        {"flash",
         [](P& p) { p.flash = {{"spanish lessons", true}, {"language learning", false}, {"spanish flashcards", true}}; }},
        {"empty", [](P& p) { p.board = emptyBoard(); }},
        {"filter", [](P& p) { p.filter = "zzz"; }},
        {"loading", [](P& p) { p.board.reset(); }},
        {"error",
         [](P& p) {
             p.board.reset();
             p.loadError = "kw_engine list failed: database is locked";
         }},
        {"loading+error",
         [](P& p) {
             p.board.reset();
             p.loadError = "kw_engine list failed: database is locked";
         }},
        {"error+empty",
         [](P& p) {
             // An error alone leaves no board, yet an explicit "empty" keeps its board beside the
             // error text.
             p.board = emptyBoard();
             p.loadError = "kw_engine list failed: database is locked";
         }},
        {"notnow", [](P& p) { p.bannerNotNow = true; }},
        {"signedout+notnow",
         [](P& p) {
             p.board = KWSample::board(22, false);
             p.connected = false;
             p.bannerNotNow = true;
         }},
        {"ratingloading", [](P& p) { p.ratingLoad = RatingLoad::loading(); }},
        {"ratingfailed", [](P& p) { p.ratingLoad = RatingLoad::failed("ratings: the App Store didn't answer"); }},
        {"norating", [](P& p) { p.ratingLoad = RatingLoad::loaded(std::nullopt); }},
        {"ratingfailed+norating", [](P& p) { p.ratingLoad = RatingLoad::loaded(std::nullopt); }},
        {"actionerror", [](P& p) { p.actionError = "Couldn't save the tag: database is locked"; }},
        {"signedout+checking+flash+resolving",
         [](P& p) {
             p.board = KWSample::board(22, false);
             p.connected = false;
             p.check = RankCheck{450, 2093};
             p.flash = {{"spanish lessons", true}, {"language learning", false}, {"spanish flashcards", true}};
             p.resolving = true;
         }},
    };
    for (const auto& c : cases) {
        // The added quotes keep the empty string visible in a failure trace.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        P expected;
        c.expect(expected);
        const P got = P::state(c.text);
        EXPECT_EQ(got, expected);
        // The comparison above can't catch a default that became live, because both sides would
        // change together.
        EXPECT_FALSE(got.live);
    }
}

// The flash token names the sample's second, third and tenth keywords.
TEST(KeywordsPreview, FlashFollowsTheSampleOrder) {
    const KWBoard sample = KWSample::board(22, true);
    const auto flash = KeywordsPreview::state("flash").flash;
    // Stops here on a wrong size; the at() calls below throw when a term is missing from the map.
    ASSERT_EQ(flash.size(), 3u);
    EXPECT_EQ(flash.at((*sample.terms)[1].term), true);
    EXPECT_EQ(flash.at((*sample.terms)[2].term), false);
    EXPECT_EQ(flash.at((*sample.terms)[9].term), true);
}

}  // namespace
