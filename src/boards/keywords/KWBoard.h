#pragma once
// The keywords board of one app in one country: the "list" reply, read by
// the one decoder of that reply, and the fixed board that previews and
// snapshots show instead of a live one.

#include "feeds/AppRecords.h"

using KWBoard = KWList;
using KWTerm = TrackedTerm;

namespace KWSample {

// `count` terms cycling through 22 base rows; without `popularity` only the
// first two terms carry it. A negative count is a programming error.
KWBoard board(int count, bool popularity);

}  // namespace KWSample
