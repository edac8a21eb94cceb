#include "support/XServer.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <stdexcept>
#include <vector>

#include "base/Files.h"
#include "support/ChildProcess.h"

namespace TestKit {
namespace {

constexpr std::chrono::seconds kStartBound{30};
constexpr std::chrono::seconds kStopBound{10};

std::string randomCookie() {
    std::string cookie(16, '\0');
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool read16 = fd >= 0 && read(fd, cookie.data(), cookie.size()) == static_cast<ssize_t>(cookie.size());
    if (fd >= 0) close(fd);
    if (!read16) throw std::runtime_error("cannot read /dev/urandom");
    return cookie;
}

// One Xauthority entry for any host (FamilyWild) and, with no display number,
// for whichever display the server picks.
std::string authorityEntry(const std::string& cookie) {
    auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
    };
    return std::string("\xff\xff", 2) + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

// The program's path on PATH, found before forking: after fork only
// async-signal-safe calls are allowed, which execvp's search is not.
std::string onPath(const std::string& name) {
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    for (std::size_t start = 0; start <= folders.size();) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        auto candidate = std::filesystem::path(folders.substr(start, end - start)) / name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
        start = end + 1;
    }
    throw std::runtime_error(name + " not found on PATH (scripts/install-deps installs it)");
}

}  // namespace

XServer::XServer(int width, int height) : authority_(dir_ / "Xauthority"), log_(dir_ / "Xvfb.log") {
    Files::writeAtomically(authority_, authorityEntry(randomCookie()), 0600);

    // Xvfb picks the first free display itself and writes its number to this
    // pipe once it accepts clients, so there is no guessing and no race.
    int ready[2];
    if (pipe2(ready, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> argv{onPath("Xvfb"),     "-displayfd", std::to_string(ready[1]),
                                  "-nolisten", "tcp",        "-noreset",
                                  "-auth",     authority_.string(),
                                  "-screen",   "0",          std::to_string(width) + "x" + std::to_string(height) + "x24"};
    std::vector<char*> args;
    for (auto& item : argv) args.push_back(item.data());
    args.push_back(nullptr);
    pid_t parent = getpid();

    server_ = fork();
    if (server_ == 0) {
        setpgid(0, 0);
        // The server goes with the test even when the test is killed.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(127);
        int log = open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int none = open("/dev/null", O_RDONLY);
        dup2(none, 0);
        dup2(log, 1);
        dup2(log, 2);
        fcntl(ready[1], F_SETFD, 0);
        execv(args[0], args.data());
        _exit(127);
    }
    close(ready[1]);
    if (server_ < 0) {
        close(ready[0]);
        throw std::runtime_error("fork failed");
    }
    setpgid(server_, server_);

    std::string number;
    auto deadline = std::chrono::steady_clock::now() + kStartBound;
    char byte = 0;
    while (awaitReadable(ready[0], deadline)) {
        ssize_t got = read(ready[0], &byte, 1);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0 || byte == '\n') break;
        number += byte;
    }
    close(ready[0]);
    if (number.empty() || byte != '\n') {
        endGroup(server_);
        server_ = -1;
        throw std::runtime_error("Xvfb did not start:\n" + tail(readFile(log_)));
    }
    display_ = ":" + number;
}

XServer::~XServer() {
    if (server_ <= 0) return;
    // A server ended by SIGTERM removes its socket and lock file itself.
    kill(server_, SIGTERM);
    if (!waitForExit(server_, kStopBound)) endGroup(server_);
}

std::map<std::string, std::string> XServer::environment() const {
    return {{"DISPLAY", display_}, {"XAUTHORITY", authority_.string()}, {"QT_QPA_PLATFORM", "xcb"}};
}

}  // namespace TestKit
