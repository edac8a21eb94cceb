/*
 * Hands out values that come in as macros, so compiling this needs all six defined as C strings.
 */
#include "support/BuildPaths.h"

namespace TestKit {

const char* ostralynBin() { return OSTRALYN_BIN; }
const char* snapshotProbeBin() { return SNAPSHOT_PROBE_BIN; }
const char* accessibleTreeBin() { return ACCESSIBLE_TREE_BIN; }
const char* buildDir() { return OSTRALYN_BUILD_DIR; }
const char* sourceDir() { return OSTRALYN_SOURCE_DIR; }
const char* cmakeCommand() { return CMAKE_COMMAND; }

}  // namespace TestKit
