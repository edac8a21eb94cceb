/*
 * Pins down the value types behind the keywords board: the wording of a rank check's result, the
 * contents of a default preview, and what counts as equal for previews, rating loads and term
 * edits. The wording depends on the process-wide default QLocale, so those tests set it through a
 * guard that restores the old one on scope exit. The equality tests mostly start from matching
 * values and change one thing, because a comparison that missed a field would let tests comparing
 * whole previews pass wrongly.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "boards/keywords/KeywordsRecords.h"

namespace {

// Sets the process's default locale for one test.
struct DefaultLocale {
    // A default-constructed QLocale is a copy of the current default. Members are initialized
    // before the constructor body runs, so this holds the old locale by the time setDefault
    // replaces it.
    QLocale previous;
    explicit DefaultLocale(const QLocale& locale) { QLocale::setDefault(locale); }
    ~DefaultLocale() { QLocale::setDefault(previous); }
};

// The first two numbers are the checked and failed counts; the third, when present, is the total
// of a stopped check. A total switches the wording to "Stopped at" and drops the failures, so
// {1500, 9, 20930} reads "Stopped at 1,500 of 20,930 keywords" with no mention of the 9.
TEST(CheckResult, TextGroupsCountsInTheUserLocale) {
    struct Case {
        QLocale locale;
        CheckResult result;
        const char* text;
    };
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // Only a finished check that checked exactly 1 uses the singular: 0 takes the plural, and the
    // stopped form says "keywords" even for a total of 1. The C locale row expects no group
    // separator at all.
    const Case cases[] = {
        {english, {1, 0, std::nullopt}, "Checked 1 keyword"},
        {english, {0, 0, std::nullopt}, "Checked 0 keywords"},
        {english, {6, 1, std::nullopt}, "Checked 6 keywords, 1 failed"},
        {english, {25, 15, std::nullopt}, "Checked 25 keywords, 15 failed"},
        {english, {1234, 0, std::nullopt}, "Checked 1,234 keywords"},
        {english, {2081, 1200, std::nullopt}, "Checked 2,081 keywords, 1,200 failed"},
        {english, {0, 0, 1}, "Stopped at 0 of 1 keywords"},
        {english, {1, 0, 1}, "Stopped at 1 of 1 keywords"},
        {english, {3, 2, 40}, "Stopped at 3 of 40 keywords"},
        {english, {1500, 9, 20930}, "Stopped at 1,500 of 20,930 keywords"},
        {german, {1234, 2000, std::nullopt}, "Checked 1.234 keywords, 2.000 failed"},
        {QLocale::c(), {1234, 0, std::nullopt}, "Checked 1234 keywords"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Built anew for each row and destroyed at the end of it, so the German row can't affect
        // the one after it.
        DefaultLocale locale(c.locale);
        EXPECT_EQ(c.result.text(), c.text);
    }
}

// A check whose every search failed keeps its counts in the status line; the
// banner's words, when it has no reason, say who didn't answer.
TEST(CheckResult, ACheckThatCheckedNothingKeepsItsCounts) {
    // Fixed because the expected texts contain "1,200", which other locales would group
    // differently.
    DefaultLocale locale(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        CheckResult result;
        bool allFailed;
        const char* text;
        const char* unanswered;
    };
    // allFailed() needs no keyword checked, at least one failure, no stop total and the fifth
    // member set. The row {0, 3, 40} misses it because of its total, and the "database is locked"
    // row because it leaves the fifth member at its default. The first row also shows that a
    // reason such as "HTTP Error 503" changes neither text() nor unanswered().
    const Case cases[] = {
        {{0, 400, std::nullopt, "HTTP Error 503", true}, true, "Checked 0 keywords, 400 failed",
         "The App Store didn't answer 400 rank checks"},
        {{0, 1, std::nullopt, std::nullopt, true}, true, "Checked 0 keywords, 1 failed",
         "The App Store didn't answer 1 rank check"},
        {{0, 1200, std::nullopt, std::nullopt, true}, true, "Checked 0 keywords, 1,200 failed",
         "The App Store didn't answer 1,200 rank checks"},
        // Some checked, nothing due, stopped, or a batch that failed whole: not all failed.
        {{5, 7, std::nullopt, std::nullopt, true}, false, "Checked 5 keywords, 7 failed", nullptr},
        {{0, 0, std::nullopt}, false, "Checked 0 keywords", nullptr},
        {{0, 3, 40, std::nullopt, true}, false, "Stopped at 0 of 40 keywords", nullptr},
        {{0, 2, std::nullopt, "database is locked"}, false, "Checked 0 keywords, 2 failed", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.result.allFailed(), c.allFailed);
        EXPECT_EQ(c.result.text(), c.text);
        // Rows that aren't all failed hold a null pointer here, which must not reach the string
        // comparison.
        if (c.unanswered) {
            EXPECT_EQ(c.result.unanswered(), c.unanswered);
        }
    }
}

TEST(KeywordsPreview, DefaultIsFrozenOnTheSampleBoardWithTheFrenchRating) {
    const KeywordsPreview p;
    EXPECT_FALSE(p.live);
    EXPECT_TRUE(p.frozen());
    // The ASSERT lines guard the dereferences that follow: board and its terms are both optional,
    // and a missing one ends the test at this point.
    ASSERT_TRUE(p.board.has_value());
    ASSERT_TRUE(p.board->terms.has_value());
    ASSERT_EQ(p.board->terms->size(), 22u);
    for (const auto& term : *p.board->terms) {
        SCOPED_TRACE(term.term);
        EXPECT_TRUE(term.popularity.has_value());
    }
    // connected is optional, so a default of true is distinct from both false and unset.
    EXPECT_EQ(p.connected, std::optional<bool>(true));
    ASSERT_TRUE(p.rating.has_value());
    EXPECT_EQ(p.rating->cc, "fr");
    EXPECT_EQ(p.rating->day, std::optional<std::string>("2026-11-17"));
    EXPECT_EQ(p.rating->avg, std::optional<double>(3.64));
    EXPECT_EQ(p.rating->count, std::optional<std::int64_t>(11));
    EXPECT_EQ(p.rating->count7d, std::optional<std::int64_t>(4));
    EXPECT_EQ(p.rating->count30d, std::optional<std::int64_t>(6));
    EXPECT_EQ(p.rating->avg30d, std::optional<double>(0.1));
    EXPECT_FALSE(p.rating->history.has_value());
    // These are optionals, so the expression tests presence and not value: an inspector set to
    // false would count as present and fail here.
    EXPECT_FALSE(p.ratingLoad || p.inspector || p.check || p.checkResult || p.loadError || p.actionError ||
                 p.filter || p.ideas);
    EXPECT_FALSE(p.bannerNotNow || p.resolving);
    EXPECT_TRUE(p.flash.empty());
}

// A field added to KeywordsPreview needs a row here, or an operator== that skips it would go
// unnoticed. Several rows set a value that looks empty, such as inspector to false, loadError to
// "" or checkResult to CheckResult{}, to prove that a present but empty value differs from an
// absent one.
TEST(KeywordsPreview, EqualityComparesEveryField) {
    struct Case {
        const char* name;
        void (*change)(KeywordsPreview&);
    };
    const Case cases[] = {
        {"board term", [](KeywordsPreview& p) { (*p.board->terms)[3].term = "other"; }},
        {"board absent", [](KeywordsPreview& p) { p.board.reset(); }},
        {"live", [](KeywordsPreview& p) { p.live = true; }},
        {"rating", [](KeywordsPreview& p) { p.rating->count = 12; }},
        {"ratingLoad", [](KeywordsPreview& p) { p.ratingLoad = RatingLoad::loading(); }},
        {"bannerNotNow", [](KeywordsPreview& p) { p.bannerNotNow = true; }},
        {"connected", [](KeywordsPreview& p) { p.connected.reset(); }},
        {"inspector", [](KeywordsPreview& p) { p.inspector = false; }},
        {"check", [](KeywordsPreview& p) { p.check = RankCheck{0, 1}; }},
        {"checkResult", [](KeywordsPreview& p) { p.checkResult = CheckResult{}; }},
        {"loadError", [](KeywordsPreview& p) { p.loadError = ""; }},
        {"actionError", [](KeywordsPreview& p) { p.actionError = "x"; }},
        {"resolving", [](KeywordsPreview& p) { p.resolving = true; }},
        {"flash", [](KeywordsPreview& p) { p.flash["a"] = false; }},
        {"filter", [](KeywordsPreview& p) { p.filter = ""; }},
        {"ideas", [](KeywordsPreview& p) { p.ideas = IdeasPreview{}; }},
    };
    // Two separately built defaults must match first; if they didn't, every EXPECT_NE below would
    // pass without proving anything.
    EXPECT_EQ(KeywordsPreview(), KeywordsPreview());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        KeywordsPreview changed;
        c.change(changed);
        EXPECT_NE(changed, KeywordsPreview());
        // Catches a comparison that reports a difference even between a value and itself.
        EXPECT_EQ(changed, changed);
    }
}

TEST(RatingLoad, EqualWhenCaseAndPayloadMatch) {
    CountryRating fr = KeywordsPreview::sampleRating();
    CountryRating other = fr;
    // One changed field is enough to make two loaded rows differ.
    other.avg = 3.65;
    struct Case {
        const char* name;
        RatingLoad a;
        RatingLoad b;
        bool equal;
    };
    // The case counts as well as the payload: loaded with no row is a finished load and so differs
    // from loading, and failed with an empty message is still a failure.
    const Case cases[] = {
        {"loading", RatingLoad::loading(), RatingLoad::loading(), true},
        {"loaded same row", RatingLoad::loaded(fr), RatingLoad::loaded(fr), true},
        {"loaded no row", RatingLoad::loaded(std::nullopt), RatingLoad::loaded(std::nullopt), true},
        {"loaded rows differ", RatingLoad::loaded(fr), RatingLoad::loaded(other), false},
        {"loaded row vs none", RatingLoad::loaded(fr), RatingLoad::loaded(std::nullopt), false},
        {"loaded none vs loading", RatingLoad::loaded(std::nullopt), RatingLoad::loading(), false},
        {"failed same", RatingLoad::failed("x"), RatingLoad::failed("x"), true},
        {"failed texts differ", RatingLoad::failed("x"), RatingLoad::failed("y"), false},
        {"failed empty vs loading", RatingLoad::failed(""), RatingLoad::loading(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

// make() gives each edit a fresh id, so two edits built from identical arguments are unequal.
TEST(TermEdit, EachOpeningIsANewEdit) {
    const TermEdit a = TermEdit::make(TermEdit::Kind::tag, "1", "us", {"a", "b"});
    const TermEdit b = TermEdit::make(TermEdit::Kind::tag, "1", "us", {"a", "b"});
    EXPECT_FALSE(a.id.isNull());
    EXPECT_NE(a.id, b.id);
    EXPECT_NE(a, b);
    // A copy keeps the id and stays equal until a field changes, which shows that equality looks
    // beyond the id.
    TermEdit copy = a;
    EXPECT_EQ(copy, a);
    copy.note = "n";
    EXPECT_NE(copy, a);
    // The note starts empty, and writing to the copy leaves the original alone.
    EXPECT_EQ(a.note, "");
}

}  // namespace
