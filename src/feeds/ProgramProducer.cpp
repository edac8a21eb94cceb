#include "feeds/ProgramProducer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>


#include "base/Text.h"
#include "engine/ChildProcess.h"
#include "feeds/FeedFailure.h"
#include "settings/UserSettings.h"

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

// Reads at most one chunk, so that the caller looks at its limits between
// chunks even when the program writes as fast as it is read. Returns the
// bytes read, 0 when nothing is waiting, -1 once the writer has closed its end.
ssize_t readChunk(int fd, char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd, buffer, size);
        if (n > 0) return n;
        if (n == 0) return -1;
        if (errno == EINTR) continue;
        return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
}

// Standard error is only read for its last line: its end is kept, bounded.
bool readErrors(int fd, std::string& into) {
    char buffer[65536];
    ssize_t n = readChunk(fd, buffer, sizeof buffer);
    if (n > 0) into.append(buffer, static_cast<std::size_t>(n));
    if (into.size() > kErrorTail) into.erase(0, into.size() - kErrorTail);
    return n >= 0;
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
    std::vector<std::string> argv{*program, script};
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t child = -1;
    try {
        child = ChildProcess::spawn(std::move(argv), {{out.write(), STDOUT_FILENO}, {err.write(), STDERR_FILENO}});
    } catch (const std::system_error& error) {
        throw Feed::Failure("The feed producer " + *program + " couldn't be started: " +
                            std::strerror(error.code().value()) + ".");
    }
    out.closeWrite();
    err.closeWrite();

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
    // Room for the largest answer at once: pages are only taken as they are
    // written, and a growing answer is never copied into a larger buffer.
    output.reserve(limits_.output);
    bool outOpen = true, errOpen = true;
    char buffer[65536];
    while ((outOpen || errOpen) && !interrupted()) {
        pollfd fds[2] = {{outOpen ? out.read() : -1, POLLIN, 0}, {errOpen ? err.read() : -1, POLLIN, 0}};
        if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
        if (outOpen && fds[0].revents) {
            ssize_t n = readChunk(out.read(), buffer, sizeof buffer);
            outOpen = n >= 0;
            if (n > 0 && output.size() + static_cast<std::size_t>(n) > limits_.output) {
                stop = Stop::tooLarge;
                break;
            }
            if (n > 0) output.append(buffer, static_cast<std::size_t>(n));
        }
        if (errOpen && fds[1].revents) errOpen = readErrors(err.read(), errors);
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
            if (::poll(&fd, 1, 100) > 0) errOpen = readErrors(err.read(), errors);
        }
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }

    // A line it was writing when it was stopped may be cut short.
    if (std::size_t end = errors.rfind('\n'); stop != Stop::none && end != std::string::npos) errors.resize(end);
    std::string reason = lastLine(errors);
    switch (stop) {
    case Stop::cancelled: throw Feed::Failure("The feed request was cancelled.");
    case Stop::tooLarge: throw Feed::Failure("The feed producer's answer is larger than " + Text::sizeText(limits_.output) + ".");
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
