/*
 * Checks the text rules for a store listing: splitting into words and keyword items, spotting
 * seasonal words, choosing a flag for a locale, and counting length. The ListingText functions
 * work on a single text, while Loc wraps a LocaleRow and answers questions about the whole locale,
 * such as whether its drafts differ from the live texts. The cases with absent text expect the
 * same answer as for empty text.
 */
#include "boards/listing/ListingText.h"

#include <gtest/gtest.h>

#include "ui/kit/CountryFlag.h"

namespace {

using Words = std::vector<std::string>;

// Spaces, commas, colons, bars, ampersands, the middle dot and all three dashes split words, but a
// full stop or a tab does not. Several separators in a row give no empty words, repeated words are
// kept, and lower-casing also covers letters such as É.
TEST(ListingText, WordsSplitAtEveryListingSeparatorAndLowerCase) {
    struct Case {
        std::optional<std::string> text;
        Words expected;
    } cases[] = {
        {"Photo–Editor | Pro", {"photo", "editor", "pro"}},
        {std::nullopt, {}},
        {"", {}},
        {"  ,, ", {}},
        {"A:B・C&D-E—F,G", {"a", "b", "c", "d", "e", "f", "g"}},
        {"Snap snap SNAP", {"snap", "snap", "snap"}},
        {"ÉCOLE Straße", {"école", "straße"}},
        {"Photo.Editor", {"photo.editor"}},
        {"tab\tword", {"tab\tword"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>"));
        EXPECT_EQ(ListingText::words(c.text), c.expected);
    }
}

// Matching inside longer words is intended: "jul" is found in "July", "advent" in "Adventure" and
// "santa" in "Santander". The hyphen in "x-mas" breaks the match, and "Hanukkah" does not match
// because the list has the Hebrew spelling.
TEST(ListingText, SeasonalWordsMatchAsSubstringsAnyCase) {
    const char* seasonal[] = {"christmas", "xmas", "holiday", "santa", "noël", "noel", "weihnacht",
                              "navidad", "natal", "kerst", "jul", "natale", "boże", "рожд",
                              "новогод", "クリスマス", "圣诞", "聖誕", "크리스마스", "חנוכה", "advent"};
    for (const char* word : seasonal) {
        SCOPED_TRACE(word);
        EXPECT_TRUE(ListingText::isSeasonal(std::string("Big ") + word + " sale"));
    }
    struct Case {
        std::optional<std::string> text;
        bool expected;
    } cases[] = {
        {"Best July deals", true},       {"MERRY CHRISTMAS", true}, {"Weihnachtsmarkt", true},
        {"Рождество", true},             {"NOËL", true},            {"Photo editor", false},
        {std::nullopt, false},           {"", false},               {"x-mas", false},
        {"Adventure maps", true},        {"Santander bank", true},  {"Hanukkah", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.value_or("<absent>"));
        EXPECT_EQ(ListingText::isSeasonal(c.text), c.expected);
    }
}

// A bare language code cannot simply serve as a country: "ja" maps to jp, "sv" to se, and "ca",
// which is Catalan here, to es and not to Canada. For codes such as "en-AU" the region piece
// decides, and "-en--CA-" shows that empty pieces are skipped.
TEST(ListingText, LocaleFlagUsesTheStorefrontTableElseTheRegionPiece) {
    struct Case {
        std::string locale;
        std::string flagOf;
    } cases[] = {
        {"ja", "jp"},     {"en-AU", "AU"},   {"en-GB", "GB"},   {"de", "de"},    {"zh-Hans", "cn"},
        {"zh-Hant", "tw"}, {"ar-SA", "sa"},  {"sv", "se"},      {"ta-IN", "in"}, {"ur-PK", "pk"},
        {"tr", "tr"},     {"pt-BR", "BR"},   {"es-MX", "MX"},   {"-en--CA-", "CA"}, {"ca", "es"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(ListingText::localeFlag(c.locale), flag(c.flagOf));
    }
    // With no piece to go by, the result is an empty string and not some default flag.
    EXPECT_EQ(ListingText::localeFlag(""), "");
    EXPECT_EQ(ListingText::localeFlag("---"), "");
}

// Only commas split here, unlike in words, so "photo editor" stays one item. Spaces and tabs are
// trimmed at the ends, blank pieces are dropped and duplicates stay, so "a,a,b" gives three items.
TEST(ListingText, KeywordItemsTrimBlanksAndDropEmptyPieces) {
    struct Case {
        std::optional<std::string> field;
        Words expected;
    } cases[] = {
        {" Photo , EDIT ,, video ", {"photo", "edit", "video"}},
        {std::nullopt, {}},
        {",,, ,\t,", {}},
        {"\tphoto editor\t,collage", {"photo editor", "collage"}},
        {"a,a,b", {"a", "a", "b"}},
        {"ÄPFEL,straße", {"äpfel", "straße"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field.value_or("<absent>"));
        EXPECT_EQ(ListingText::keywordItems(c.field), c.expected);
    }
}

// Takes the three live texts first and then their drafts in the same order. A draft left out is
// absent, which is not the same as an empty one.
LocaleRow row(std::optional<std::string> name, std::optional<std::string> subtitle, std::optional<std::string> keywords,
              std::optional<std::string> draftName = std::nullopt,
              std::optional<std::string> draftSubtitle = std::nullopt,
              std::optional<std::string> draftKeywords = std::nullopt) {
    return LocaleRow{"en-US", name, subtitle, keywords, draftName, draftSubtitle, draftKeywords};
}

// An absent draft means no change to that text. An empty draft over an absent live text is no
// change either, but a difference in case alone is one.
TEST(ListingText, ChangedComparesPreparedWithLiveTexts) {
    struct Case {
        const char* what;
        LocaleRow row;
        bool expected;
    } cases[] = {
        {"no drafts", row("Snap", "Edit", "a,b"), false},
        {"drafts equal live", row("Snap", "Edit", "a,b", "Snap", "Edit", "a,b"), false},
        {"nothing at all", row(std::nullopt, std::nullopt, std::nullopt), false},
        {"new name", row("Snap", "Edit", "a,b", "Snap Pro"), true},
        {"new subtitle", row("Snap", "Edit", "a,b", std::nullopt, "Edit fast"), true},
        {"new keywords", row("Snap", "Edit", "a,b", std::nullopt, std::nullopt, "a,b,c"), true},
        {"draft of an absent live text", row(std::nullopt, "Edit", "a", "Snap"), true},
        {"empty draft of an absent live text", row(std::nullopt, "Edit", "a", ""), false},
        {"only case differs", row("Snap", "Edit", "a", "snap"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Loc{c.row}.changed(), c.expected);
    }
}

// A draft takes the place of its live text: live "xmas" with the draft "hat" is not seasonal.
// Where there is no draft the live text is looked at, as with the "July" subtitle.
TEST(ListingText, XmasLooksAtEveryPreparedText) {
    struct Case {
        const char* what;
        LocaleRow row;
        bool expected;
    } cases[] = {
        {"seasonal subtitle", row("Snap", "Best July deals", "a"), true},
        {"seasonal draft keywords", row("Snap", "Edit", "a", std::nullopt, std::nullopt, "santa,hat"), true},
        {"live keywords seasonal but draft not", row("Snap", "Edit", "xmas", std::nullopt, std::nullopt, "hat"), false},
        {"seasonal draft name", row("Snap", "Edit", "a", "Snap Holiday"), true},
        {"nothing seasonal", row("Snap", "Edit", "photo"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Loc{c.row}.xmas(), c.expected);
    }
}

// The name is split into words but the keywords only at commas. "filters" equals a word of the
// name, while "photo editor" and "photo-editor" stay whole and equal none. Part of a word, such as
// "phot", is not enough.
TEST(ListingText, KeywordInTitleNeedsAnItemEqualToOneWholeNameWord) {
    struct Case {
        std::string name;
        std::string keywords;
        bool expected;
    } cases[] = {
        {"Photo Editor: Filters", "filters, photo editor", true},
        {"Photo Editor: Filters", "photo editor, collage", false},
        {"Photo Editor: Filters", "EDITOR", true},
        {"Photo-Editor", "photo-editor", false},
        {"Photo Editor", "phot, edit", false},
        {"", "photo", false},
        {"Photo", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " / " + c.keywords);
        // The live texts are absent and the values go in as drafts, so a true result also shows
        // that the prepared texts are the ones read.
        EXPECT_EQ((Loc{row(std::nullopt, std::nullopt, std::nullopt, c.name, std::nullopt, c.keywords)}.kwInTitle()),
                  c.expected);
    }
}

// An e followed by a combining accent counts as one, so the first text is 5 long although it has 6
// code points. The flag is two code points but one cluster, which gives 1 + 1 + 5 = 7 with the
// space and "photo".
TEST(ListingText, LengthCountsGraphemeClusters) {
    EXPECT_EQ(ListingText::length("e\u0301cole"), 5);
    EXPECT_EQ(ListingText::length("🇯🇵 photo"), 7);
    EXPECT_EQ(ListingText::length(""), 0);
}

}  // namespace
