#pragma once
// Moments of a run that the benchmarks time from outside the process. When
// OSTRALYN_MARKS names a file, note("first-paint") appends the line
// "first-paint <CLOCK_MONOTONIC nanoseconds>" to it; otherwise it does nothing.

namespace Marks {

void note(const char* moment);

}  // namespace Marks
