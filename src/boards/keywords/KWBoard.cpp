/*
 * Builds a repeatable keywords board without any request. Each term starts from one of the fixed
 * base rows, and its variations come from its index alone, so equal arguments give equal boards.
 */
#include "boards/keywords/KWBoard.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace KWSample {

namespace {

struct BaseRow {
    const char* phrase;
    int rank;
    std::optional<int> rank7d;
    int pop100;
    int difficulty;
};

// One topic, so the sample reads like a real board.
const BaseRow kRows[22] = {
    {"learn spanish", 106, std::nullopt, 56, 61},
    {"spanish lessons", 9, 11, 55, 50},
    {"language learning", 26, 21, 44, 50},
    {"learn languages", 197, 97, 44, 65},
    {"spanish vocabulary", 53, 80, 42, 15},
    {"spanish tutor", 12, 11, 41, 47},
    {"learn french fast", 66, 76, 41, 59},
    {"french grammar", 21, 20, 38, 23},
    {"verb conjugation", 22, 22, 38, 19},
    {"spanish flashcards", 6, 6, 35, 45},
    {"italian for beginners", 30, 42, 33, 38},
    {"learn german", 116, 91, 33, 64},
    {"daily language practice", 51, 38, 30, 36},
    {"speak english", 123, 99, 29, 62},
    {"spanish listening", 11, 10, 29, 51},
    {"portuguese phrases", 170, 139, 29, 40},
    {"language exchange app", 185, 210, 29, 19},
    {"learn japanese", 65, 90, 29, 59},
    {"spanish pronunciation", 19, 19, 25, 31},
    {"spanish verbs", 12, 17, 22, 32},
    {"travel phrasebook", 33, 23, 20, 63},
    {"spanish for kids", 24, 20, 18, 19},
};

constexpr const char* kDay = "2026-11-15";

}  // namespace

KWBoard board(int count, bool popularity) {
    assert(count >= 0);
    KWBoard out;
    out.ok = true;
    out.popularityMonth = kDay;
    out.stale = RankFreshness{kDay, 2, true};
    out.terms.emplace();
    // With assertions compiled out, a negative count reserves nothing and skips the loop, giving
    // an empty list.
    out.terms->reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int g = 0; g < count; ++g) {
        const BaseRow& base = kRows[g % 22];
        // The round number keeps repeated phrases distinct. Index 22 is base row 0 in round 1, so
        // it becomes "learn spanish 2" at rank 107.
        const int k = g / 22;
        KWTerm term;
        term.term = k == 0 ? std::string(base.phrase) : std::string(base.phrase) + " " + std::to_string(k + 1);
        term.source = "astro";
        term.rankDay = kDay;
        term.rank = base.rank + k;
        // The week-ago rank is not shifted by the round, so repeats show other changes: 22 against
        // 22 becomes 23 against 22.
        if (base.rank7d) term.rank7d = *base.rank7d;
        term.difficulty = base.difficulty;
        term.difficultyModel = base.difficulty - 3;
        if (popularity || g < 2) {
            Popularity pop;
            pop.month = kDay;
            pop.source = "console";
            // Every ninth term, from index 8 on, carries an unmeasured 5, so the "no data" display
            // appears in the sample too.
            pop.pop100 = g % 9 == 8 ? 5 : base.pop100;
            pop.measured = g % 9 != 8;
            term.popularity = pop;
        }
        std::vector<RankPoint> history;
        history.reserve(30);
        const std::int64_t r = *term.rank;
        for (int i = 1; i <= 30; ++i) {
            char day[16];
            std::snprintf(day, sizeof day, "2026-10-%02d", i);
            RankPoint point{day, std::nullopt};
            // A sine wave whose height grows with the rank, plus a drift that fades to 0 by the
            // last day. For index 0, rank 106 gives an amplitude of 106 / 8 + 2 = 15; on day 1 the
            // sine is 0 and the drift is 29 / 6 = 4, so the point is 110. The 3 * g term shifts
            // the wave so neighbouring rows differ, and the floor of 1 keeps each point a valid
            // rank.
            const double amplitude = static_cast<double>(r / 8 + 2);
            const auto x = static_cast<std::int64_t>(std::sin((i - 1 + 3 * g) / 2.6) * amplitude);
            const std::int64_t drift = (30 - i) / 6;
            point.rank = std::max<std::int64_t>(1, r + x + drift);
            history.push_back(std::move(point));
        }
        term.history = std::move(history);
        if (g == 3) term.note = "head term, watch weekly";
        term.leader = g % 4 != 0 ? "Tarvelo" : "Quillbrook Tutor";
        term.tags = (g == 1 || g == 5 || g == 9) ? std::vector<std::string>{"primary"} : std::vector<std::string>{};
        out.terms->push_back(std::move(term));
    }
    return out;
}

}  // namespace KWSample
