/*
 * Texts are lower-cased before they are cut or searched, so words, keyword items and holiday words
 * compare without regard to case. words() and keywordItems() cut differently: the first at spaces
 * and punctuation, the second at commas alone. Loc's checks build on these functions and judge the
 * prepared text, which is the live one where no draft exists.
 */
#include "boards/listing/ListingText.h"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>
#include <utility>

#include <QString>

#include "base/Text.h"
#include "ui/kit/CountryFlag.h"

namespace ListingText {
namespace {

// Locale code → storefront, used only to choose a flag.
constexpr std::array<std::pair<std::string_view, std::string_view>, 39> kLocaleCC = {{
    {"ar-SA", "sa"}, {"ca", "es"},      {"cs", "cz"},      {"da", "dk"},    {"el", "gr"},    {"he", "il"},
    {"hi", "in"},    {"ja", "jp"},      {"ko", "kr"},      {"ms", "my"},    {"nl-NL", "nl"}, {"no", "no"},
    {"sv", "se"},    {"uk", "ua"},      {"vi", "vn"},      {"zh-Hans", "cn"}, {"zh-Hant", "tw"}, {"bn-BD", "bd"},
    {"gu-IN", "in"}, {"kn-IN", "in"},   {"ml-IN", "in"},   {"mr-IN", "in"}, {"or-IN", "in"}, {"pa-IN", "in"},
    {"sl-SI", "si"}, {"ta-IN", "in"},   {"te-IN", "in"},   {"ur-PK", "pk"}, {"fi", "fi"},    {"hr", "hr"},
    {"hu", "hu"},    {"id", "id"},      {"it", "it"},      {"pl", "pl"},    {"ro", "ro"},    {"ru", "ru"},
    {"sk", "sk"},    {"th", "th"},      {"tr", "tr"},
}};

// Matched as substrings in this order, so "jul" also finds "july".
constexpr std::array<std::string_view, 21> kSeasonal = {
    "christmas", "xmas", "holiday", "santa",  "noël",    "noel",       "weihnacht",
    "navidad",   "natal", "kerst",  "jul",    "natale",  "boże",       "рожд",
    "новогод",   "クリスマス", "圣诞", "聖誕", "크리스마스", "חנוכה", "advent"};

// Held as UTF-32 so that "・" or "—" is one element; in UTF-8 each spans several bytes, and a
// search by byte would cut other characters apart.
constexpr std::u32string_view kWordSeparators = U" ,:・|&-–—";

}  // namespace

std::string localeFlag(const std::string& locale) {
    // The table must be asked first: "ja" alone is no country code, and the second piece of
    // "zh-Hans" is a script, not a region.
    for (const auto& [code, cc] : kLocaleCC)
        if (code == locale) return flag(std::string(cc));
    std::vector<std::string> pieces;
    std::string piece;
    // The added "-" closes the last piece, so no extra step is needed after the loop.
    for (char c : locale + "-") {
        if (c != '-') {
            piece += c;
        } else if (!piece.empty()) {
            pieces.push_back(std::exchange(piece, {}));
        }
    }
    // An empty code has no piece at all: no flag.
    if (pieces.empty()) return "";
    return flag(pieces.size() >= 2 ? pieces[1] : pieces[0]);
}

std::vector<std::string> words(const std::optional<std::string>& text) {
    std::u32string lowered;
    for (char32_t scalar : QString::fromStdString(Text::lower(text.value_or(""))).toStdU32String())
        lowered.push_back(scalar);
    std::vector<std::string> out;
    std::u32string piece;
    auto flush = [&] {
        if (!piece.empty()) out.push_back(QString::fromStdU32String(std::exchange(piece, {})).toStdString());
    };
    for (char32_t scalar : lowered) {
        if (kWordSeparators.find(scalar) != std::u32string_view::npos) {
            flush();
        } else {
            piece.push_back(scalar);
        }
    }
    // The last word has no separator behind it and would be lost without this call.
    flush();
    return out;
}

bool isSeasonal(const std::optional<std::string>& text) {
    std::string lowered = Text::lower(text.value_or(""));
    // Searching bytes is sound here because a complete UTF-8 sequence can only match at a
    // character boundary.
    return std::any_of(kSeasonal.begin(), kSeasonal.end(),
                       [&](std::string_view word) { return lowered.find(word) != std::string::npos; });
}

std::vector<std::string> keywordItems(const std::optional<std::string>& field) {
    std::string lowered = Text::lower(field.value_or(""));
    std::vector<std::string> out;
    size_t start = 0;
    // With `<=`, an empty text or one ending in a comma gives a last empty item, which is dropped
    // below; `start` then passes the size and ends the loop. "Photo, ,map" yields "photo" and
    // "map".
    while (start <= lowered.size()) {
        size_t comma = lowered.find(',', start);
        if (comma == std::string::npos) comma = lowered.size();
        std::string item = lowered.substr(start, comma - start);
        size_t first = item.find_first_not_of(" \t"), last = item.find_last_not_of(" \t");
        if (first != std::string::npos) out.push_back(item.substr(first, last - first + 1));
        start = comma + 1;
    }
    return out;
}

int length(const std::string& text) { return int(Text::graphemes(text)); }

}  // namespace ListingText

bool Loc::changed() const {
    // The comparison is exact, so a change of case counts. A draft that is present but empty
    // counts too when the live text is not empty, while a missing draft never does.
    return nextName() != liveName() || nextSubtitle() != liveSubtitle() || nextKeywords() != liveKeywords();
}

bool Loc::xmas() const {
    return ListingText::isSeasonal(nextName()) || ListingText::isSeasonal(nextSubtitle()) ||
           ListingText::isSeasonal(nextKeywords());
}

bool Loc::kwInTitle() const {
    std::vector<std::string> nameWords = ListingText::words(nextName());
    std::set<std::string> set(nameWords.begin(), nameWords.end());
    // Whole words only: with the name "Trip Map" the item "map" matches and "maps" does not. An
    // item with a space inside cannot match, since name words contain none.
    for (const std::string& item : ListingText::keywordItems(nextKeywords()))
        if (set.count(item)) return true;
    return false;
}
