#pragma once
// Which keywords count as synced: those that hold a popularity figure. The
// keywords board's tile, the refresh log behind the popularity status and
// Settings all count this way, so they show one figure.

#include <cstdint>

#include "feeds/AppRecords.h"

bool holdsPopularity(const TrackedTerm& term);

// The keywords of a board that hold a popularity figure.
std::int64_t syncedKeywords(const KWList& board);
