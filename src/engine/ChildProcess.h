#pragma once
// Starting another program without a shell: standard input from /dev/null, a
// process group of its own (so a kill past a time limit reaches whatever it
// started too), default signal actions and no blocked signals.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace ChildProcess {

// Runs `arguments` (the program's absolute path first) with this process's
// environment; each (ours, theirs) pair becomes the child's descriptor
// `theirs`. Returns the pid; throws std::system_error when it cannot start.
pid_t spawn(std::vector<std::string> arguments, const std::vector<std::pair<int, int>>& descriptors);

// As spawn, and the child is sent `signal` the moment the calling thread's
// process ends, however it ends: a helper that must not outlive its caller.
pid_t spawnTied(std::vector<std::string> arguments, const std::vector<std::pair<int, int>>& descriptors,
                int signal);

}  // namespace ChildProcess
