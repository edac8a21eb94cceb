/*
 * Finds programs on PATH and runs servers as children of the test. startServer forks; the child
 * points its output at the log and executes the program, while the parent reads one line from a
 * pipe whose write end the server inherited. Without a complete line the process group is ended
 * and an exception thrown. The pid it returns goes to stopServer, which signals and reaps it.
 */
#include "support/ServerProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "support/ChildProcess.h"
#include "support/TestKit.h"

namespace TestKit {

std::string onPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    // With "<=" a trailing colon still yields a last, empty entry; an empty entry makes the
    // candidate the bare name, looked up in the current folder.
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        auto candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    throw std::runtime_error(name + " not found on PATH (scripts/install-deps installs it)");
}

StartedServer startServer(std::vector<std::string> argv, const std::filesystem::path& log,
                          std::chrono::seconds bound) {
    // The server says on this pipe when it serves, so there is no guessing and no race.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    for (std::string& item : argv)
        for (std::size_t at = item.find("{fd}"); at != std::string::npos; at = item.find("{fd}"))
            item.replace(at, 4, std::to_string(ready[1]));
    // Taken after the replacements, which may move a string's bytes.
    std::vector<char*> args;
    for (auto& item : argv) args.push_back(item.data());
    args.push_back(nullptr);
    pid_t parent = getpid();

    pid_t server = fork();
    if (server == 0) {
        setpgid(0, 0);
        // The server goes with the test even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // A parent that died before prctl took effect would never trigger the signal; a changed
        // parent pid shows that.
        if (getppid() != parent) _exit(127);
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(out, 1);
        dup2(out, 2);
        // Only the write end survives exec, under the number already put into the arguments.
        fcntl(ready[1], F_SETFD, 0);
        execv(args[0], args.data());
        _exit(127);
    }
    // With this copy open, a server that died would not bring end of file, and the loop would wait
    // out the bound.
    close(ready[1]);
    if (server < 0) {
        close(ready[0]);
        throw std::runtime_error("fork failed");
    }
    setpgid(server, server);

    std::string line;
    auto deadline = std::chrono::steady_clock::now() + bound;
    char byte = 0;
    while (awaitReadable(ready[0], deadline)) {
        ssize_t got = read(ready[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == '\n') break;
        line += byte;
    }
    close(ready[0]);
    // "12" cut off by end of file leaves byte at '2', so a partial line counts as a failure.
    if (line.empty() || byte != '\n') {
        endGroup(server);
        throw std::runtime_error(std::filesystem::path(argv.front()).filename().string() + " did not start:\n" +
                                 tail(readFile(log)));
    }
    return {server, line};
}

void stopServer(pid_t server) {
    // kill would take 0 as the test's own group and -1, the unset pid, as every process it may
    // signal.
    if (server <= 0) return;
    kill(server, SIGTERM);
    if (!waitForExit(server, std::chrono::seconds(10))) endGroup(server);
}

}  // namespace TestKit
