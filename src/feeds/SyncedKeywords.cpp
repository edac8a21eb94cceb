/*
 * Checks presence before reading, so a board without terms counts 0 and a term without a
 * popularity record is passed over.
 */
#include "feeds/SyncedKeywords.h"

bool holdsPopularity(const TrackedTerm& term) { return term.popularity && term.popularity->pop100; }

std::int64_t syncedKeywords(const KWList& board) {
    std::int64_t count = 0;
    if (board.terms)
        for (const TrackedTerm& term : *board.terms)
            if (holdsPopularity(term)) ++count;
    return count;
}
