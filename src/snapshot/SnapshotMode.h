#pragma once
// The three snapshot modes of the command line, each returning the process's
// exit status: the catalogue listing, a batch file and one job.

#include <string>
#include <vector>

#include "snapshot/SnapshotJob.h"

namespace SnapshotMode {

// "--snapshot-sections": prints the catalogue; 0.
int sections();
// "--snapshot-batch FILE": 0 when every job rendered, 1 otherwise.
int batch(const std::vector<std::string>& arguments, const std::string& file);
// "--snapshot ...": 0 when the PNG was written, 1 with the message on standard error.
int single(const std::vector<std::string>& arguments, const Snapshot::Job& job);

}  // namespace SnapshotMode
