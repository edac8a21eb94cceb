#pragma once
// Which apps own the numbered shortcuts Ctrl+Alt+1 … Ctrl+Alt+9; the
// sidebar's hints and the Go menu both take them from here, so they agree.

#include <vector>

#include "feeds/AppRecords.h"

namespace ShellShortcuts {

// The apps not off sale, in order, at most the first nine.
std::vector<AppRow> numbered(const std::vector<AppRow>& apps);

}  // namespace ShellShortcuts
