/*
 * Checks how the live store text of one locale is compared with the text prepared for the next
 * version, without network, database or widgets. Some tests call the free functions for length
 * status and rank cells or build a single FieldDiff. The others build a whole LocaleDiffModel from
 * a Loc, two version labels and a list of tracked terms, then read its chips, removed keywords,
 * phrases and help texts. The helpers term() and loc() fill those records, so a test spells out
 * just the parts it is about.
 */
#include "boards/listing/LocaleDiffModel.h"

#include <gtest/gtest.h>

namespace {

using Mark = DiffWord::Mark;
using Words = std::vector<DiffWord>;

// A text is good from 90 percent of its limit up to the limit itself; below that it warns, and one
// character over is bad. For a limit of 30 the step falls at 27 (27/30 = 0.9), so 26 warns and 31
// is bad. A count of 0 is a warning too, not a case of its own.
TEST(LocaleDiffModel, LimitStatusBoundaries) {
    struct Case {
        int count, limit;
        LimitStatus expected;
    } cases[] = {
        {26, 30, LimitStatus::warn}, {27, 30, LimitStatus::good}, {30, 30, LimitStatus::good},
        {31, 30, LimitStatus::bad},  {0, 100, LimitStatus::warn}, {89, 100, LimitStatus::warn},
        {90, 100, LimitStatus::good}, {100, 100, LimitStatus::good}, {101, 100, LimitStatus::bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + "/" + std::to_string(c.limit));
        EXPECT_EQ(limitStatus(c.count, c.limit), c.expected);
    }
}

// A word's mark depends on whether the other side holds the same word, ignoring case, and not on
// its position or how often it occurs: "go go" against "go now go" adds just "now". The differs
// flag is stricter and compares the texts as written, so a change of case alone sets it with no
// word added or removed. For identical texts liveWords stays empty. An absent live text against an
// empty next one still differs, although neither side has a word.
TEST(LocaleDiffModel, FieldDiffMarksWordsCaseInsensitivelyWithPunctuation) {
    struct Case {
        const char* what;
        std::optional<std::string> live;
        std::string next;
        bool differs;
        Words liveWords, nextWords;
    } cases[] = {
        {"identical", "Photo Editor", "Photo Editor", false, {}, {{"Photo", Mark::plain}, {"Editor", Mark::plain}}},
        {"only case differs", "Photo Editor", "photo editor", true,
         {{"Photo", Mark::kept}, {"Editor", Mark::kept}},
         {{"photo", Mark::plain}, {"editor", Mark::plain}}},
        {"punctuation belongs to the word", "Photo Editor", "Photo  Editor: Pro", true,
         {{"Photo", Mark::kept}, {"Editor", Mark::removed}},
         {{"Photo", Mark::plain}, {"Editor:", Mark::added}, {"Pro", Mark::added}}},
        {"no live text", std::nullopt, "Snap Pro", true, {}, {{"Snap", Mark::added}, {"Pro", Mark::added}}},
        {"absent in both", std::nullopt, "", true, {}, {}},
        {"order does not matter", "B A", "A B", true, {{"B", Mark::kept}, {"A", Mark::kept}},
         {{"A", Mark::plain}, {"B", Mark::plain}}},
        {"repeated words keep their places", "go go", "go now go", true,
         {{"go", Mark::kept}, {"go", Mark::kept}},
         {{"go", Mark::plain}, {"now", Mark::added}, {"go", Mark::plain}}},
        {"unicode case", "ÉCOLE", "école", true, {{"ÉCOLE", Mark::kept}}, {{"école", Mark::plain}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FieldDiff diff = FieldDiff::of("Name", c.live, c.next, 30);
        EXPECT_EQ(diff.differs, c.differs);
        EXPECT_EQ(diff.liveWords, c.liveWords);
        EXPECT_EQ(diff.nextWords, c.nextWords);
    }
    // The count belongs to the next text and is in characters as a reader sees them: four letters,
    // a space and a flag make 6, though the flag alone is two code points and eight bytes of
    // UTF-8. The live "x" plays no part.
    EXPECT_EQ(FieldDiff::of("Name", "x", "Café 🇯🇵", 30).count, 6);
}

// Popularity can be missing in two ways here: pop = nullopt gives a record without a value, while
// withPopularity = false leaves out the record itself. The model must treat both as not tracked.
TrackedTerm term(std::string text, std::optional<std::int64_t> pop, std::optional<std::int64_t> rank = std::nullopt,
                 std::optional<std::int64_t> rank7d = std::nullopt, bool withPopularity = true) {
    TrackedTerm t{std::move(text)};
    if (withPopularity) t.popularity = Popularity{std::nullopt, pop};
    t.rank = rank;
    t.rank7d = rank7d;
    return t;
}

// LocaleRow is filled by position, and the two fixed nullopts are the prepared name and subtitle.
// A Loc from this helper therefore has prepared keywords at most; the phrase test fills its row by
// hand because it needs all three.
Loc loc(std::string code, std::optional<std::string> keywords, std::optional<std::string> draftKeywords,
        std::optional<std::string> name = std::nullopt, std::optional<std::string> subtitle = std::nullopt) {
    return Loc{LocaleRow{std::move(code), std::move(name), std::move(subtitle), std::move(keywords), std::nullopt,
                         std::nullopt, std::move(draftKeywords)}};
}

TEST(LocaleDiffModel, KeywordChipsCountAndTones) {
    // Keywords are split at commas, trimmed and lower-cased, and the empty piece inside ",," gives
    // no chip. The count is taken from the raw text instead, so spaces and commas use up the limit
    // as well: 7 + 1 + 6 + 1 + 0 + 1 + 7 = 23.
    LocaleDiffModel model = LocaleDiffModel::of(loc("en-US", std::nullopt, " Photo , EDIT ,, video "), "1.0", "1.1", {});
    ASSERT_EQ(model.chips.size(), 3u);
    EXPECT_EQ(model.chips[0].keyword, "photo");
    EXPECT_EQ(model.chips[1].keyword, "edit");
    EXPECT_EQ(model.chips[2].keyword, "video");
    EXPECT_EQ(model.keywordCount, 23);

    // Chips follow the prepared order, not the live one. "xmas" is in both lists and still comes
    // out seasonal, so that tone wins over kept, while "A " is kept because it equals the live "a"
    // once trimmed and lower-cased.
    LocaleDiffModel kept = LocaleDiffModel::of(loc("en-GB", "a,b,c,xmas", "c,A ,xmas,new"), "1.0", "1.1", {});
    using Tone = KeywordChip::Tone;
    std::vector<std::pair<std::string, Tone>> tones;
    for (const KeywordChip& chip : kept.chips) tones.emplace_back(chip.keyword, chip.tone);
    EXPECT_EQ(tones, (std::vector<std::pair<std::string, Tone>>{
                         {"c", Tone::kept}, {"a", Tone::kept}, {"xmas", Tone::seasonal}, {"new", Tone::added}}));
    EXPECT_EQ(kept.removed, (std::vector<std::string>{"b"}));

    LocaleDiffModel empty = LocaleDiffModel::of(loc("en-US", std::nullopt, std::nullopt), "live", "next", {});
    EXPECT_EQ(empty.keywordCount, 0);
    EXPECT_TRUE(empty.chips.empty());
    EXPECT_TRUE(empty.removed.empty());
}

TEST(LocaleDiffModel, RemovedKeywordsIgnoreCaseSpacesAndOrderAndSortByScalar) {
    LocaleDiffModel model =
        LocaleDiffModel::of(loc("en-US", "zebra, Éclair,apple , b ,Beta", "b,beta"), "l", "n", {});
    // " b " and "Beta" find their partners in the prepared "b,beta", which leaves three, reported
    // in lower case. The order is by code point, so é (U+00E9) comes after z (U+007A); a
    // dictionary order would put éclair between the other two.
    EXPECT_EQ(model.removed, (std::vector<std::string>{"apple", "zebra", "éclair"}));
    EXPECT_EQ(model.removedHelp(), "Removed from live l");
}

TEST(LocaleDiffModel, ChipHelpReadsTheExactTermRecord) {
    // The chip "photo editor" meets two records and takes the first, 41 and #7. The record "Photo"
    // does not serve the chip "photo", since terms are matched as written. "filter" has no
    // popularity value but keeps its rank in the help text.
    std::vector<TrackedTerm> terms = {term("photo editor", 41, 7), term("Photo", 90, 1),
                                      term("photo editor", 10, 99), term("filter", std::nullopt, 3),
                                      term("collage", std::nullopt, std::nullopt, std::nullopt, false)};
    LocaleDiffModel model =
        LocaleDiffModel::of(loc("es-MX", std::nullopt, "photo editor,photo,filter,collage,photo filter"), "l", "n", terms);
    // The loop below uses the chip index to read expected, so the test has to stop here unless
    // there are exactly five chips.
    ASSERT_EQ(model.chips.size(), 5u);
    struct Expect {
        std::optional<std::int64_t> pop, rank;
        std::string help;
    } expected[] = {
        {41, 7, "photo editor · US popularity 41 · rank #7"},
        {std::nullopt, std::nullopt, "photo · US popularity not tracked"},
        {std::nullopt, 3, "filter · US popularity not tracked · rank #3"},
        {std::nullopt, std::nullopt, "collage · US popularity not tracked"},
        {std::nullopt, std::nullopt, "photo filter · US popularity not tracked"},
    };
    for (size_t i = 0; i < model.chips.size(); ++i) {
        SCOPED_TRACE(model.chips[i].keyword);
        EXPECT_EQ(model.chips[i].pop100, expected[i].pop);
        EXPECT_EQ(model.chips[i].rank, expected[i].rank);
        EXPECT_EQ(model.chips[i].help, expected[i].help);
    }
    EXPECT_TRUE(model.phrases.empty()) << "only en-US forms phrases";
}

TEST(LocaleDiffModel, PhrasesAreFormedFromAnyPreparedFieldTopEightStable) {
    Loc us{LocaleRow{"en-US", "Old", std::nullopt, "old", std::string("Photo Studio"), std::string("Filters & Frames"),
                     std::string("editor,collage maker,retro")}};
    // A term is formed when each of its words occurs somewhere in the prepared name, subtitle or
    // keywords, so one phrase may draw on several fields: "maker collage frames" takes two words
    // from the keywords and one from the subtitle.
    std::vector<TrackedTerm> terms = {
        term("photo editor", 40, 5, 9),   // photo from the name, editor from the keywords
        term("editor photo", 40),         // any order; ties keep list order
        term("collage", 70, 12, 8),
        term("maker collage frames", 55),
        term("video editor", 90),         // video is not in the listing
        term("Retro", 20),                // words() lower-cases the term
        term("studio", std::nullopt),     // no pop100: never
        term("frames", 60, std::nullopt, std::nullopt, false),
        term("", 5),                      // no words at all: formed
        term("filters", 65),
        term("photo studio", 65),
        term("photo-editor", 30),
        term("photo filters editor", 45),
    };
    LocaleDiffModel model = LocaleDiffModel::of(us, "1.0", "1.1", terms);
    std::vector<std::string> got;
    for (const Phrase& phrase : model.phrases) got.push_back(phrase.term + "=" + std::to_string(phrase.pop100));
    // Popularity falls from top to bottom, and equal values keep the order of the term list:
    // filters before photo studio at 65, photo editor before editor photo at 40. The eighth place
    // goes to 30, so "Retro" at 20 and the empty term at 5 are cut off by the limit.
    EXPECT_EQ(got, (std::vector<std::string>{"collage=70", "filters=65", "photo studio=65", "maker collage frames=55",
                                             "photo filters editor=45", "photo editor=40", "editor photo=40",
                                             "photo-editor=30"}));
    EXPECT_EQ(model.phrases[5].rank, 5);
    EXPECT_EQ(model.phrases[5].rank7d, 9);

    // The texts and terms stay the same and just the locale code changes, so the empty list can
    // come from nothing but the code.
    Loc gb = us;
    gb.row.locale = "en-GB";
    EXPECT_TRUE(LocaleDiffModel::of(gb, "1.0", "1.1", terms).phrases.empty());
}

// A smaller rank is better: from 12 to 8 is better by 4, and from 8 to 12 is worse by the same 4,
// as by has no sign and better holds the direction. Equal ranks, or one of the two missing, give
// no change at all.
TEST(LocaleDiffModel, RankCellTexts) {
    struct Case {
        std::optional<std::int64_t> rank, rank7d;
        std::string text;
        std::optional<std::pair<bool, std::int64_t>> change;
    } cases[] = {
        {8, 12, "#8", std::pair{true, std::int64_t(4)}},
        {12, 8, "#12", std::pair{false, std::int64_t(4)}},
        {5, 5, "#5", std::nullopt},
        {5, std::nullopt, "#5", std::nullopt},
        {std::nullopt, 5, "—", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(rankText(c.rank), c.text);
        std::optional<RankChange> change = rankChange(c.rank, c.rank7d);
        // Both optionals must agree before the block below reads c.change, which would otherwise
        // be dereferenced while empty.
        ASSERT_EQ(change.has_value(), c.change.has_value());
        if (change) {
            EXPECT_EQ(change->better, c.change->first);
            EXPECT_EQ(change->by, c.change->second);
        }
    }
}

TEST(LocaleDiffModel, HelpTextsNameTheVersions) {
    LocaleDiffModel model = LocaleDiffModel::of(loc("en-US", "a", "a"), "2.0", "2.1", {});
    EXPECT_EQ(model.headerHelp(), "Live 2.0 above 2.1; green = added, red = removed");
    EXPECT_EQ(model.keywordsHelp(),
              "Blue = new in 2.1 · grey = kept · red = seasonal · bar = US popularity (dashed = not tracked) · #n = "
              "our rank today");
}

}  // namespace
