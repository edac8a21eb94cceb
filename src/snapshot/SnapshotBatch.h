#pragma once
// Batch files: one job per tab-separated line, rendered one after another
// with a result line each, and a watchdog that ends the process with exit
// code 3 when one job runs longer than the job time-out.

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "snapshot/SnapshotJob.h"
#include "snapshot/SnapshotSettle.h"

namespace Snapshot {

// The jobs of a batch file's text: comments, blank and short lines skipped;
// a carriage return before a line feed belongs to the line end.
std::vector<Job> parseBatch(const std::string& text);
// "Keywords dark 1400 out/keywords-dark.png".
std::string jobLabel(const Job& job);
// A number cut toward zero, as printed in labels and time-out lines.
std::string wholeNumber(double value);

// "settle CAPTURES still|max OUT": how a job's wait ended, written to
// standard error after its result line when VT_SNAPSHOT_STATS is set.
std::string settleLine(const std::string& out, const SettleReport& report);

// VT_SNAPSHOT_TIMEOUT, or 90 seconds when missing or not a number.
double jobTimeoutFrom(const char* value);

// Renders every job of the file; false when the file cannot be read or a
// job failed.
bool batch(const std::string& file);
// Ends the process with exit code 3, after a fail line on `lines`, when a
// job rendered through renderWatched runs past its time-out.
void startWatchdog(std::FILE* lines);
// Renders one job in the watchdog's sight. A job's own wait is added to its
// time-out, so the wait it asks for never counts against it.
void renderWatched(const Job& job, SettleReport* report = nullptr);

}  // namespace Snapshot
