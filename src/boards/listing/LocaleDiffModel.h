#pragma once
// What the comparison of one locale shows, worked out once from its inputs:
// the word rows of the name and subtitle, the keyword chips with US
// popularity and rank, the keywords dropped since live, and the tracked US
// phrases the prepared listing forms.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "boards/listing/ListingText.h"
#include "feeds/AppRecords.h"

// How full a field is against its limit.
enum class LimitStatus { warn, good, bad };
// Above the limit: bad; from 90 % of it: good; else warn.
LimitStatus limitStatus(int count, int limit);

struct DiffWord {
    std::string text;  // as written, case and punctuation kept
    enum class Mark { plain, kept, removed, added } mark = Mark::plain;
    bool operator==(const DiffWord&) const = default;
};

// One name or subtitle block.
struct FieldDiff {
    std::string title;
    int count = 0;  // characters of the prepared text
    int limit = 0;
    bool differs = false;             // the live row is shown only then
    std::vector<DiffWord> liveWords;  // kept or removed
    std::vector<DiffWord> nextWords;  // added or plain

    static FieldDiff of(const std::string& title, const std::optional<std::string>& live, const std::string& next,
                        int limit);
};

struct KeywordChip {
    std::string keyword;
    enum class Tone { seasonal, kept, added } tone = Tone::added;
    std::optional<std::int64_t> pop100;
    std::optional<std::int64_t> rank;
    std::string help;
};

struct Phrase {
    std::string term;
    std::int64_t pop100 = 0;
    std::optional<std::int64_t> rank;
    std::optional<std::int64_t> rank7d;
    bool operator==(const Phrase&) const = default;
};

// "#8", or "—" without a rank.
std::string rankText(const std::optional<std::int64_t>& rank);
// "▲3" (better), "▼2" (worse), or none when a rank is missing or unchanged.
struct RankChange {
    bool better = false;
    std::int64_t by = 0;
};
std::optional<RankChange> rankChange(const std::optional<std::int64_t>& rank, const std::optional<std::int64_t>& rank7d);

struct LocaleDiffModel {
    std::string locale;
    std::string flag;
    std::string live, next;  // version labels
    FieldDiff name, subtitle;
    int keywordCount = 0;  // characters of the raw prepared keyword field
    std::vector<KeywordChip> chips;
    std::vector<std::string> removed;  // ascending
    std::vector<Phrase> phrases;       // en-US only, at most 8

    static LocaleDiffModel of(const Loc& loc, const std::string& live, const std::string& next,
                              const std::vector<TrackedTerm>& terms);

    std::string headerHelp() const;
    std::string keywordsHelp() const;
    std::string removedHelp() const;
};
