#include "feeds/ProgramProducer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>


#include "base/Text.h"
#include "feeds/FeedFailure.h"
#include "settings/UserSettings.h"

extern char** environ;

namespace {

// Only the last line of standard error is used; this much of its end is kept.
constexpr std::size_t kErrorTail = 64 * 1024;

class Pipe {
public:
    Pipe() {
        if (pipe2(fds_, O_CLOEXEC) != 0)
            throw Feed::Failure(std::string("The feed producer couldn't be started: ") + std::strerror(errno) + ".");
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    int read() const { return fds_[0]; }
    int write() const { return fds_[1]; }
    void closeRead() { closeEnd(0); }
    void closeWrite() { closeEnd(1); }

private:
    void closeEnd(int end) {
        if (fds_[end] >= 0) ::close(fds_[end]);
        fds_[end] = -1;
    }
    int fds_[2] = {-1, -1};
};

// Reads what is there; false once the writer has closed its end.
bool drain(int fd, std::string& into) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n == 0) return false;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

std::string lastLine(const std::string& text) {
    std::size_t end = text.size();
    while (end > 0) {
        std::size_t start = text.rfind('\n', end - 1);
        start = start == std::string::npos ? 0 : start + 1;
        std::string line = Text::trim(Text::validUtf8(std::string_view(text).substr(start, end - start)));
        if (!line.empty()) return line;
        end = start == 0 ? 0 : start - 1;
    }
    return {};
}

std::string sizeText(std::size_t bytes) {
    if (bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

}  // namespace

ProgramProducer::ProgramProducer() : ProgramProducer(Limits{}) {}

ProgramProducer::ProgramProducer(Limits limits, const Clock* clock) : limits_(limits), clock_(clock) {}

std::optional<std::string> ProgramProducer::configuredProgram() {
    QString program = UserSettings::open()->value(QStringLiteral("feeds.producer")).toString();
    if (program.isEmpty()) return std::nullopt;
    return program.toStdString();
}

std::string ProgramProducer::produce(const std::string& script, const Engine::Command& args,
                                     const Cancelled& cancelled) {
    auto program = configuredProgram();
    std::string feed = args.empty() ? script : args.front();
    if (!program) throw Feed::Failure("No feed producer is set up for the " + feed + " feed.");
    if (!std::filesystem::path(*program).is_absolute())
        throw Feed::Failure("The feed producer must be set as an absolute path.");

    Pipe out, err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write(), STDERR_FILENO);
    // A group of its own, so a time-out stops whatever the program started too.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    std::vector<std::string> argv{*program, script};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (auto& item : argv) pointers.push_back(item.data());
    pointers.push_back(nullptr);

    pid_t child = -1;
    int spawned = posix_spawn(&child, program->c_str(), &actions, &attributes, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    out.closeWrite();
    err.closeWrite();
    if (spawned != 0)
        throw Feed::Failure("The feed producer " + *program + " couldn't be started: " + std::strerror(spawned) + ".");

    fcntl(out.read(), F_SETFL, fcntl(out.read(), F_GETFL) | O_NONBLOCK);
    fcntl(err.read(), F_SETFL, fcntl(err.read(), F_GETFL) | O_NONBLOCK);

    const Clock& clock = clock_ ? *clock_ : Clock::current();
    const auto deadline = clock.now() + limits_.time;
    enum class Stop { none, cancelled, timeout, tooLarge } stop = Stop::none;
    auto interrupted = [&] {
        if (cancelled && cancelled()) stop = Stop::cancelled;
        else if (clock.now() >= deadline) stop = Stop::timeout;
        return stop != Stop::none;
    };

    std::string output, errors;
    bool outOpen = true, errOpen = true;
    while ((outOpen || errOpen) && !interrupted()) {
        pollfd fds[2] = {{outOpen ? out.read() : -1, POLLIN, 0}, {errOpen ? err.read() : -1, POLLIN, 0}};
        if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
        if (outOpen && fds[0].revents) outOpen = drain(out.read(), output);
        if (errOpen && fds[1].revents) errOpen = drain(err.read(), errors);
        if (errors.size() > kErrorTail) errors.erase(0, errors.size() - kErrorTail);
        if (output.size() > limits_.output) {
            stop = Stop::tooLarge;
            break;
        }
    }

    int status = 0;
    if (stop == Stop::none) {
        // The pipes are closed; the program may still be running.
        for (;;) {
            pid_t done = waitpid(child, &status, WNOHANG);
            if (done == child || (done < 0 && errno != EINTR) || interrupted()) break;
            ::poll(nullptr, 0, 20);
        }
    }
    if (stop != Stop::none) {
        kill(-child, SIGKILL);
        // What it wrote to standard error before it was stopped; bounded in
        // case a descendant that left the group still holds the pipe.
        for (int round = 0; errOpen && round < 20; ++round) {
            pollfd fd{err.read(), POLLIN, 0};
            if (::poll(&fd, 1, 100) > 0) errOpen = drain(err.read(), errors);
        }
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    std::string reason = lastLine(errors);
    switch (stop) {
    case Stop::cancelled: throw Feed::Failure("The feed request was cancelled.");
    case Stop::tooLarge: throw Feed::Failure("The feed producer's answer is larger than " + sizeText(limits_.output) + ".");
    case Stop::timeout:
        throw Feed::Failure(!reason.empty() ? reason
                                            : "The feed producer did not answer within " +
                                                  std::to_string(limits_.time.count() / 1000) + " seconds.");
    case Stop::none: break;
    }
    if (WIFSIGNALED(status))
        throw Feed::Failure(!reason.empty() ? reason
                                            : "The feed producer was stopped by signal " +
                                                  std::to_string(WTERMSIG(status)) + ".");
    if (WEXITSTATUS(status) != 0)
        throw Feed::Failure(!reason.empty() ? reason
                                            : "The feed producer stopped with exit status " +
                                                  std::to_string(WEXITSTATUS(status)) + ".");
    return Text::validUtf8(output);
}
