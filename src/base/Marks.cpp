/*
 * Appends a line for each noted moment to a file opened on the first call; the descriptor, or -1,
 * is kept from then on, so later changes of the variable have no effect.
 */
#include "base/Marks.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace Marks {

void note(const char* moment) {
    static const int file = [] {
        const char* path = std::getenv("OSTRALYN_MARKS");
        return path && *path ? ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
    }();
    if (file < 0) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    char line[160];
    // snprintf returns the length the full line needs, so the write caps it: 200 becomes 159.
    int length = std::snprintf(line, sizeof line, "%s %lld\n", moment,
                               static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    // One write per line: appends from several threads never interleave.
    if (length > 0) (void)!::write(file, line, static_cast<size_t>(std::min<int>(length, sizeof line - 1)));
}

}  // namespace Marks
