#pragma once
// The text rules of a store listing: which text of a field counts, words and
// keyword items, holiday words, the flag of a locale, and the three checks
// of one locale. Pure functions; lengths are grapheme clusters.

#include <optional>
#include <string>
#include <vector>

#include "feeds/ListingRecords.h"

namespace ListingText {

// The flag of a locale code: its storefront's when the table knows it, else
// the flag of the region piece ("en-AU" → AU) or of the only piece.
std::string localeFlag(const std::string& locale);
// Lower-cased words, split at " ,:・|&-–—", empty pieces dropped.
std::vector<std::string> words(const std::optional<std::string>& text);
// Whether the lower-cased text contains a holiday word.
bool isSeasonal(const std::optional<std::string>& text);
// Keyword items: lower-cased, split at ",", trimmed of spaces and tabs,
// empty items dropped; order and repeats kept.
std::vector<std::string> keywordItems(const std::optional<std::string>& field);
// Characters as the user counts them.
int length(const std::string& text);

}  // namespace ListingText

// One locale of the listing with its prepared and live texts.
struct Loc {
    LocaleRow row;

    const std::string& code() const { return row.locale; }
    // The draft, else the live text, else empty.
    std::string nextName() const { return row.draftName.value_or(row.name.value_or("")); }
    std::string nextSubtitle() const { return row.draftSubtitle.value_or(row.subtitle.value_or("")); }
    std::string nextKeywords() const { return row.draftKeywords.value_or(row.keywords.value_or("")); }
    std::string liveName() const { return row.name.value_or(""); }
    std::string liveSubtitle() const { return row.subtitle.value_or(""); }
    std::string liveKeywords() const { return row.keywords.value_or(""); }

    // A prepared text differs from its live text.
    bool changed() const;
    // A prepared text holds a holiday word.
    bool xmas() const;
    // A keyword item equals a whole word of the prepared name.
    bool kwInTitle() const;
};
