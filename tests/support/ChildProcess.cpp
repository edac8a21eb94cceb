/*
 * Waits for child processes with a time limit, kills their group and turns wait statuses into exit
 * codes. A child that outlives waitForExit isn't reaped there; endGroup can then kill and reap it.
 */
#include "support/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace TestKit {
namespace {

int remainingMs(std::chrono::steady_clock::time_point deadline) {
    // Rounds up so that 0.4 ms left waits 1 ms instead of ending early.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    // A negative timeout would make poll wait forever.
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

bool awaitReadable(int fd, std::chrono::steady_clock::time_point deadline) {
    pollfd entry{fd, POLLIN, 0};
    while (true) {
        // Worked out anew after each signal, so interruptions don't extend the deadline.
        int ready = poll(&entry, 1, remainingMs(deadline));
        if (ready > 0) return true;
        if (ready == 0) return false;
        if (errno != EINTR) throw std::runtime_error("poll failed");
    }
}

std::optional<int> waitForExit(pid_t child, std::chrono::milliseconds bound) {
    // A process descriptor becomes readable when the child ends.
    int handle = static_cast<int>(syscall(SYS_pidfd_open, child, 0));
    if (handle < 0) throw std::runtime_error("pidfd_open failed");
    bool ended = awaitReadable(handle, std::chrono::steady_clock::now() + bound);
    close(handle);
    if (!ended) return std::nullopt;
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    return status;
}

int endGroup(pid_t child) {
    // The minus addresses the process group, so the child must lead its own.
    kill(-child, SIGKILL);
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) throw std::runtime_error("waitpid failed");
    return status;
}

int exitStatus(int waitStatus) {
    // Follows the shell: death by SIGKILL, signal 9, gives 137.
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

std::string tail(const std::string& output, std::size_t limit) {
    // The limit counts bytes, without the ellipsis.
    return output.size() <= limit ? output : "…" + output.substr(output.size() - limit);
}

}  // namespace TestKit
