#pragma once
// Where the build put the programs that tests run. Only BuildPaths.cpp knows
// the build folder, so every other test file compiles the same in any clone
// and the compiler cache serves them all.

namespace TestKit {

const char* ostralynBin();
const char* snapshotProbeBin();
const char* accessibleTreeBin();
const char* buildDir();
// The checkout, for golden files: a cached object's __FILE__ may name
// another clone.
const char* sourceDir();
const char* cmakeCommand();

}  // namespace TestKit
