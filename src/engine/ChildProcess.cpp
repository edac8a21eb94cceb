/*
 * Starts programs through posix_spawn, or through fork and exec when the child must also get a
 * signal at its parent's end. The forked child reports a failed start over a pipe that a
 * successful exec closes, so both ways throw std::system_error to the caller. After a success the
 * caller holds the pid and has to wait for it.
 */
#include "engine/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

extern char** environ;

namespace ChildProcess {

// The list must not be empty: its first entry is the path to run, without a search of PATH, and it
// also names the program in the error.
pid_t spawn(std::vector<std::string> arguments, const std::vector<std::pair<int, int>>& descriptors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The actions run in the order added, so a pair aimed at descriptor 0 replaces /dev/null.
    for (const auto& [ours, theirs] : descriptors) posix_spawn_file_actions_adddup2(&actions, ours, theirs);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    int spawned = posix_spawn(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    if (spawned != 0) throw std::system_error(spawned, std::generic_category(), arguments.front());
    return child;
}

// Linux ties the signal to the thread that forked, so call this from a thread that lives as long
// as the helper should.
pid_t spawnTied(std::vector<std::string> arguments, const std::vector<std::pair<int, int>>& descriptors,
                int signal) {
    // posix_spawn has no way to ask for a parent-death signal, so this forks;
    // between fork and exec only async-signal-safe calls run, on data made here.
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), arguments.front());
    const pid_t parent = ::getpid();
    pid_t child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(report[0]);
        ::close(report[1]);
        throw std::system_error(error, std::generic_category(), arguments.front());
    }
    if (child == 0) {
        auto fail = [&](int error) {
            ssize_t ignored = ::write(report[1], &error, sizeof error);
            (void)ignored;
            ::_exit(127);
        };
        ::setpgid(0, 0);
        if (::prctl(PR_SET_PDEATHSIG, signal) != 0) fail(errno);
        // The parent may have ended before the signal was asked for.
        if (::getppid() != parent) ::_exit(127);
        int in = ::open("/dev/null", O_RDONLY);
        if (in < 0) fail(errno);
        // If descriptor 0 was closed, open already returned it and nothing has to move.
        if (in != STDIN_FILENO && (::dup2(in, STDIN_FILENO) < 0 || ::close(in) != 0)) fail(errno);
        for (const auto& [ours, theirs] : descriptors)
            if (::dup2(ours, theirs) < 0) fail(errno);
        struct sigaction plain {};
        plain.sa_handler = SIG_DFL;
        for (int number = 1; number < NSIG; ++number) ::sigaction(number, &plain, nullptr);
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(argv[0], argv.data(), environ);
        fail(errno);
    }
    ::close(report[1]);
    // The parent's write end had to be closed first, or the read would never see the end of the
    // pipe.
    int error = 0;
    ssize_t got;
    while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // A whole number means the start failed. The child is reaped here because the caller never
    // learns its pid; no bytes mean that exec succeeded.
    if (got == sizeof error) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::system_error(error, std::generic_category(), arguments.front());
    }
    return child;
}

}  // namespace ChildProcess
