#pragma once
// Waiting on a program that a test started, never without a bound: a helper
// that gives up ends the program's process group and fails the test with
// what it saw, instead of hanging until CTest's time-out.

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>

namespace TestKit {

// How long a helper waits for one program it started; well inside the
// default CTest time-out, so the helper reports before CTest kills the test.
inline constexpr std::chrono::seconds kChildBound{90};

// The child's wait status once it has ended, or nothing when `bound` passed first.
std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds bound);

// Kills the process group that the child leads and reaps the child; its wait status.
int endGroup(pid_t child);

// The exit status in a wait status, or 128 plus the signal that ended the process.
int exitStatus(int waitStatus);

// Waits until the descriptor has bytes to read or has reached its end; false
// when the deadline came first.
bool awaitReadable(int fd, std::chrono::steady_clock::time_point deadline);

// The last `limit` bytes of a program's output, for a failure message.
std::string tail(const std::string& output, std::size_t limit = 2000);

}  // namespace TestKit
