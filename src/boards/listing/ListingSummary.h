#pragma once
// The figures of the listing board, worked out once per reply: version
// labels, the five ring tiles, the locale rows, the locales the US store
// reads with their repeated words, and which locale the diff shows.

#include <optional>
#include <string>
#include <vector>

#include "boards/listing/ListingText.h"
#include "boards/listing/LocaleDiffModel.h"
#include "feeds/ListingRecords.h"

enum class TileColor { accent, warn, bad, good, secondary };

struct RingTile {
    std::string label;
    int n = 0;
    int of = 1;
    TileColor color = TileColor::secondary;
    std::string tip;
    std::optional<std::string> sub;

    // `sub` when not empty, else "n / of".
    std::string secondLine() const;
    bool operator==(const RingTile&) const = default;
};

// One limit bar: characters against a limit.
struct LimitBar {
    int count = 0;
    int limit = 0;
    LimitStatus status() const { return limitStatus(count, limit); }
    double fraction() const { return limit > 0 ? double(count) / limit : 0; }
};

struct LocaleLine {
    std::string code;
    std::string flag;
    bool shortKeywords = false;  // under 90 characters: the warning dot
    bool seasonal = false;
    LimitBar name, subtitle, keywords;
    std::string help;
};

struct UsLine {
    std::string code;
    std::string flag;
    std::string subtitle;
    LimitBar keywords;
    std::string help;
};

struct Repeat {
    std::string item;
    int count = 0;
    bool operator==(const Repeat&) const = default;
};

struct ListingSummary {
    std::string liveLabel, nextLabel;
    std::vector<Loc> locs;
    std::vector<RingTile> tiles;
    std::vector<LocaleLine> lines;
    std::vector<UsLine> usLines;
    std::vector<Repeat> repeats;  // at most 12, highest count first
    int maxRepeat = 1;

    static const std::vector<std::string>& usLocales();
    static ListingSummary of(const ASOFeed& feed);

    // The locale `sel` names, else the first one; none without locales.
    const Loc* selected(const std::string& sel) const;
};
