/*
 * One pass over the locales fills the display lines and the tallies behind the ring tiles. A
 * second pass follows the fixed US codes, finds those locales again in `locs` and counts the items
 * they share. Both read the prepared texts through Loc and measure them with ListingText, so tiles
 * and bars rest on the same lengths. The summary owns its data; selected() hands out a pointer
 * into `locs`, good only while the summary lives and that vector stays unchanged.
 */
#include "boards/listing/ListingSummary.h"

#include <algorithm>
#include <map>
#include <set>

std::string RingTile::secondLine() const {
    // An empty `sub` counts as absent: with no short subtitle among 12 locales, the subtitles tile
    // shows "0 / 12" instead of a blank line.
    if (sub && !sub->empty()) return *sub;
    return std::to_string(n) + " / " + std::to_string(of);
}

const std::vector<std::string>& ListingSummary::usLocales() {
    // The order here sets the order of `usLines` and decides which of two equally frequent repeats
    // comes first.
    static const std::vector<std::string> codes = {"en-US",   "es-MX", "fr-FR", "ar-SA", "zh-Hans",
                                                   "zh-Hant", "ko",    "pt-BR", "ru",    "vi"};
    return codes;
}

namespace {

// The limits 30, 30 and 100 are spelled out here as text and again as LimitBar values in of();
// both must change together.
std::string limitsHelp(const Loc& loc) {
    return loc.code() + " · name " + std::to_string(ListingText::length(loc.nextName())) + "/30 · subtitle " +
           std::to_string(ListingText::length(loc.nextSubtitle())) + "/30 · keywords " +
           std::to_string(ListingText::length(loc.nextKeywords())) + "/100";
}

std::string joined(const std::vector<std::string>& pieces, const std::string& separator) {
    std::string out;
    for (const std::string& piece : pieces) out += (out.empty() ? "" : separator) + piece;
    return out;
}

}  // namespace

ListingSummary ListingSummary::of(const ASOFeed& feed) {
    ListingSummary summary;
    // A missing record and a record without a version both fall back to the plain word.
    summary.nextLabel = feed.editable && feed.editable->version ? *feed.editable->version : "next";
    summary.liveLabel = feed.live && feed.live->version ? *feed.live->version : "live";
    for (const LocaleRow& row : feed.locales.value_or(std::vector<LocaleRow>{})) summary.locs.push_back(Loc{row});

    // At least 1, so a feed without locales gives tiles of "0 / 1" and not a total of zero.
    const int of = std::max(1, int(summary.locs.size()));
    int changed = 0, shortKeywords = 0, seasonal = 0, inTitle = 0;
    std::vector<std::string> shortSubtitles;
    for (const Loc& loc : summary.locs) {
        const int nameLength = ListingText::length(loc.nextName());
        const int subtitleLength = ListingText::length(loc.nextSubtitle());
        const int keywordsLength = ListingText::length(loc.nextKeywords());
        // The flags add as 0 or 1, so these tallies count locales, not words: three holiday words
        // in one locale add one.
        changed += loc.changed();
        // The bound is strict: 89 characters count as short, 90 do not, and an empty field does.
        shortKeywords += keywordsLength < 90;
        const bool xmas = loc.xmas();
        seasonal += xmas;
        inTitle += loc.kwInTitle();
        if (subtitleLength < 25) shortSubtitles.push_back(loc.code());
        summary.lines.push_back({loc.code(), ListingText::localeFlag(loc.code()), keywordsLength < 90, xmas,
                                 LimitBar{nameLength, 30}, LimitBar{subtitleLength, 30},
                                 LimitBar{keywordsLength, 100}, limitsHelp(loc)});
    }
    // The tile has room for two codes and the tip lists them all; the min keeps the range inside
    // the vector when fewer than two are short.
    std::vector<std::string> firstTwo(shortSubtitles.begin(),
                                      shortSubtitles.begin() + std::min<size_t>(2, shortSubtitles.size()));
    summary.tiles = {
        {"Changed vs live", changed, of, TileColor::accent,
         "Locales changed in " + summary.nextLabel + " vs live " + summary.liveLabel, std::nullopt},
        {"Keywords < 90", shortKeywords, of, TileColor::warn, "Keyword fields under 90 characters", std::nullopt},
        {"Seasonal words", seasonal, of, TileColor::bad, "Locales with a holiday word · swap back in January",
         std::nullopt},
        {"Keyword in title", inTitle, of, TileColor::good, "A keyword already in the name wastes characters",
         std::nullopt},
        {"Subtitles < 25", int(shortSubtitles.size()), of, TileColor::secondary,
         "Subtitles under 25 characters: " + joined(shortSubtitles, ", "), joined(firstTwo, " · ")},
    };

    std::map<std::string, int> counts;
    std::vector<std::string> firstSeen;  // ties keep the order items were first met
    for (const std::string& code : usLocales()) {
        // The first row with the code wins, and a US locale absent from the feed is skipped.
        auto found = std::find_if(summary.locs.begin(), summary.locs.end(),
                                  [&](const Loc& loc) { return loc.code() == code; });
        if (found == summary.locs.end()) continue;
        const Loc& loc = *found;
        const int keywordsLength = ListingText::length(loc.nextKeywords());
        summary.usLines.push_back({code, ListingText::localeFlag(code), loc.nextSubtitle(),
                                   LimitBar{keywordsLength, 100},
                                   code + " · " + loc.nextSubtitle() + " · keywords " +
                                       std::to_string(keywordsLength) + "/100"});
        // Subtitles are cut into words but keyword items stay whole, so the item "photo editor"
        // does not match a subtitle's "photo".
        std::vector<std::string> items = ListingText::words(loc.nextSubtitle());
        for (std::string& item : ListingText::keywordItems(loc.nextKeywords())) items.push_back(std::move(item));
        std::set<std::string> distinct;
        for (const std::string& item : items) {
            // The insert must come first: it drops repeats within one locale, so a count is the
            // number of locales using the item. "photo" in both fields of en-US and in the
            // keywords of es-MX counts 2. Items of one or two characters are left out.
            if (!distinct.insert(item).second || ListingText::length(item) <= 2) continue;
            if (counts[item]++ == 0) firstSeen.push_back(item);
        }
    }
    for (const std::string& item : firstSeen)
        if (counts[item] >= 2) summary.repeats.push_back({item, counts[item]});
    std::stable_sort(summary.repeats.begin(), summary.repeats.end(),
                     [](const Repeat& a, const Repeat& b) { return a.count > b.count; });
    // Read after the sort, when the front holds the highest count; without repeats it stays 1.
    if (!summary.repeats.empty()) summary.maxRepeat = summary.repeats.front().count;
    if (summary.repeats.size() > 12) summary.repeats.resize(12);
    return summary;
}

const Loc* ListingSummary::selected(const std::string& sel) const {
    for (const Loc& loc : locs)
        if (loc.code() == sel) return &loc;
    return locs.empty() ? nullptr : &locs.front();
}
