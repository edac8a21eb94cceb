#pragma once
// Another process holding a lock: started in a process group of its own, it
// prints "locked" once it holds the lock and is ended when the object goes.
// The lock must belong to the started process itself (flock -o, not to a
// child it runs), so that it is free once that process has been waited for.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace TestKit {

class LockHolder {
public:
    // Runs the program (searched on PATH) and waits for its "locked" line.
    explicit LockHolder(const std::vector<std::string>& arguments) {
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
        char c;
        while (seen.find("locked") == std::string::npos && read(pipeFds[0], &c, 1) == 1) seen += c;
        close(pipeFds[0]);
        if (seen.find("locked") == std::string::npos) throw std::runtime_error(arguments.front() + " did not lock");
    }

    ~LockHolder() {
        kill(-pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }

    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

private:
    pid_t pid_ = -1;
};

}  // namespace TestKit
