#pragma once
// Another process holding a lock: started in a process group of its own, it
// prints "locked" once it holds the lock and is ended when the object goes.
// The lock must belong to the started process itself (flock -o, not to a
// child it runs), so that it is free once that process has been waited for.
// Both waits are bounded: a holder that never locks or never ends is killed.

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/ChildProcess.h"

extern char** environ;

namespace TestKit {

class LockHolder {
public:
    // Runs the program (searched on PATH) and waits for its "locked" line.
    explicit LockHolder(const std::vector<std::string>& arguments,
                        std::chrono::milliseconds bound = std::chrono::seconds(30)) {
        int pipeFds[2];
        if (pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        std::vector<char*> argv;
        for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        int rc = posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        close(pipeFds[1]);
        if (rc != 0) {
            close(pipeFds[0]);
            throw std::runtime_error("could not start " + arguments.front());
        }
        std::string seen;
        auto deadline = std::chrono::steady_clock::now() + bound;
        bool timedOut = false;
        while (seen.find("locked") == std::string::npos) {
            if (!awaitReadable(pipeFds[0], deadline)) {
                timedOut = true;
                break;
            }
            char chunk[256];
            ssize_t n = read(pipeFds[0], chunk, sizeof chunk);
            if (n <= 0) break;
            seen.append(chunk, static_cast<std::size_t>(n));
        }
        close(pipeFds[0]);
        if (seen.find("locked") == std::string::npos) {
            int status = exitStatus(endGroup(pid_));
            throw std::runtime_error(arguments.front() + " did not lock" +
                                     (timedOut ? " within " + std::to_string(bound.count()) + " ms" : "") +
                                     " (status " + std::to_string(status) + ", output \"" + seen + "\")");
        }
    }

    ~LockHolder() {
        kill(-pid_, SIGTERM);
        if (!waitForExit(pid_, std::chrono::seconds(10))) endGroup(pid_);
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace TestKit
