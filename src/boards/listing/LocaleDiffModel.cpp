/*
 * Compares prepared with live text at two grains: FieldDiff::of goes word by word through the name
 * and subtitle, while LocaleDiffModel::of compares whole keyword items. The latter then joins the
 * keywords with the tracked terms to add popularity and rank, and for en-US looks for tracked
 * phrases made up of the listing's words. The model copies what it needs, so it does not depend on
 * the term list after the call.
 */
#include "boards/listing/LocaleDiffModel.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

#include "base/Text.h"

LimitStatus limitStatus(int count, int limit) {
    // Tested first, because a count above the limit also passes the 90 % test. For a limit of 30,
    // 26 is warn, 27 to 30 are good and 31 is bad.
    if (count > limit) return LimitStatus::bad;
    if (count >= 0.9 * limit) return LimitStatus::good;
    return LimitStatus::warn;
}

namespace {

// Runs of spaces separate like one; words keep their case for display.
std::vector<std::string> spaceWords(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start < text.size()) {
        size_t space = text.find(' ', start);
        if (space == std::string::npos) space = text.size();
        // Two spaces in a row give `space == start`, which adds no word.
        if (space > start) out.push_back(text.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

std::set<std::string> loweredSet(const std::vector<std::string>& words) {
    std::set<std::string> out;
    for (const std::string& word : words) out.insert(Text::lower(word));
    return out;
}

}  // namespace

FieldDiff FieldDiff::of(const std::string& title, const std::optional<std::string>& live, const std::string& next,
                        int limit) {
    FieldDiff diff{title, ListingText::length(next), limit};
    // A missing live text differs even from an empty prepared one. The comparison is exact while
    // the word marks below ignore case: "Trip map" against "Trip Map" differs, yet has no word
    // removed or added.
    diff.differs = !live || *live != next;
    std::vector<std::string> liveWords = spaceWords(live.value_or("")), nextWords = spaceWords(next);
    // Sets ignore position and repeats, so words that only moved are not marked. From "Trip Map"
    // to "Trip Planner", "Map" is removed, "Planner" is added and "Trip" is kept above and plain
    // below.
    std::set<std::string> liveSet = loweredSet(liveWords), nextSet = loweredSet(nextWords);
    if (diff.differs)
        for (const std::string& word : liveWords)
            diff.liveWords.push_back(
                {word, nextSet.count(Text::lower(word)) ? DiffWord::Mark::kept : DiffWord::Mark::removed});
    for (const std::string& word : nextWords)
        diff.nextWords.push_back({word, diff.differs && !liveSet.count(Text::lower(word)) ? DiffWord::Mark::added
                                                                                          : DiffWord::Mark::plain});
    return diff;
}

std::string rankText(const std::optional<std::int64_t>& rank) {
    return rank ? "#" + std::to_string(*rank) : "—";
}

std::optional<RankChange> rankChange(const std::optional<std::int64_t>& rank, const std::optional<std::int64_t>& rank7d) {
    // A lower rank is better: 5 now against 8 before gives better by 3. Equal ranks return
    // nothing, so `by` is not zero in a result.
    if (!rank || !rank7d || *rank == *rank7d) return std::nullopt;
    if (*rank < *rank7d) return RankChange{true, *rank7d - *rank};
    return RankChange{false, *rank - *rank7d};
}

LocaleDiffModel LocaleDiffModel::of(const Loc& loc, const std::string& live, const std::string& next,
                                    const std::vector<TrackedTerm>& terms) {
    LocaleDiffModel model;
    model.locale = loc.code();
    model.flag = ListingText::localeFlag(loc.code());
    model.live = live;
    model.next = next;
    // The raw optional goes in, not liveName(), so that FieldDiff can tell a missing live text
    // from an empty one.
    model.name = FieldDiff::of("Name", loc.row.name, loc.nextName(), 30);
    model.subtitle = FieldDiff::of("Subtitle", loc.row.subtitle, loc.nextSubtitle(), 30);
    const std::string nextField = loc.nextKeywords();
    model.keywordCount = ListingText::length(nextField);

    // The first record of a text wins; no case folding.
    std::map<std::string, const TrackedTerm*> byText;
    // emplace leaves an existing entry alone. The pointers lead into `terms` and are used only
    // during this call.
    for (const TrackedTerm& term : terms) byText.emplace(term.term, &term);

    std::vector<std::string> liveList = ListingText::keywordItems(loc.row.keywords);
    // The lists keep the order of the field, which the chips follow; the sets serve the lookups
    // and give `removed` its ascending order.
    std::set<std::string> liveKeywords(liveList.begin(), liveList.end());
    std::vector<std::string> nextKeywords = ListingText::keywordItems(nextField);
    std::set<std::string> nextSet(nextKeywords.begin(), nextKeywords.end());

    for (const std::string& keyword : nextKeywords) {
        KeywordChip chip{keyword};
        // Seasonal comes before kept, so a holiday word already live still stands out. A keyword
        // that is neither keeps the default tone, added.
        if (ListingText::isSeasonal(keyword)) {
            chip.tone = KeywordChip::Tone::seasonal;
        } else if (liveKeywords.count(keyword)) {
            chip.tone = KeywordChip::Tone::kept;
        }
        auto found = byText.find(keyword);
        const TrackedTerm* record = found == byText.end() ? nullptr : found->second;
        // Popularity and rank are taken separately: a record without popularity can still give the
        // chip its rank.
        if (record && record->popularity) chip.pop100 = record->popularity->pop100;
        if (record) chip.rank = record->rank;
        chip.help = keyword + " · US popularity " + (chip.pop100 ? std::to_string(*chip.pop100) : "not tracked");
        if (chip.rank) chip.help += " · rank #" + std::to_string(*chip.rank);
        model.chips.push_back(std::move(chip));
    }
    // A std::set of UTF-8 orders by scalar value, as byte order does.
    for (const std::string& keyword : liveKeywords)
        if (!nextSet.count(keyword)) model.removed.push_back(keyword);

    // Limited to en-US because the popularity figures are for the US.
    if (loc.code() == "en-US") {
        std::set<std::string> listingWords;
        auto addWords = [&](const std::optional<std::string>& text) {
            for (std::string& word : ListingText::words(text)) listingWords.insert(std::move(word));
        };
        addWords(loc.nextName());
        addWords(loc.nextSubtitle());
        // Keyword items are split into words here, so a phrase may draw on several fields: the
        // name "Trip Map" and the keyword "offline" together form the tracked term "offline map".
        for (const std::string& keyword : nextKeywords) addWords(keyword);
        for (const TrackedTerm& term : terms) {
            // Without a figure the phrase could not be placed in the sort below.
            if (!term.popularity || !term.popularity->pop100) continue;
            std::vector<std::string> termWords = ListingText::words(term.term);
            if (std::all_of(termWords.begin(), termWords.end(),
                            [&](const std::string& word) { return listingWords.count(word) > 0; }))
                model.phrases.push_back({term.term, *term.popularity->pop100, term.rank, term.rank7d});
        }
        // Sort before the cut, so the eight most popular remain; equal figures keep the order of
        // `terms`.
        std::stable_sort(model.phrases.begin(), model.phrases.end(),
                         [](const Phrase& a, const Phrase& b) { return a.pop100 > b.pop100; });
        if (model.phrases.size() > 8) model.phrases.resize(8);
    }
    return model;
}

std::string LocaleDiffModel::headerHelp() const {
    return "Live " + live + " above " + next + "; green = added, red = removed";
}

std::string LocaleDiffModel::keywordsHelp() const {
    return "Blue = new in " + next +
           " · grey = kept · red = seasonal · bar = US popularity (dashed = not tracked) · #n = our rank today";
}

std::string LocaleDiffModel::removedHelp() const { return "Removed from live " + live; }
