#include "headless/PopRequestChild.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "ads/PopRequestAnswer.h"
#include "engine/ChildProcess.h"
#include "base/Folders.h"
#include "base/JsonReader.h"
#include "base/Text.h"

namespace PopRequestChild {
namespace {

using Kind = MCPServer::AdsOutcome::Kind;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kPoll{50};

// Two pages would each restore and save the one cookie vault.
std::mutex oneAtATime;

constexpr const char* kFolderPrefix = "ostralyn-pop-";
// A folder this young may be one whose maker has not locked it yet.
constexpr std::chrono::minutes kFreshFolder{1};

fs::path runtimeBase() { return Folders::runtimeDir().value_or(fs::temp_directory_path()); }

// A private 0700 folder under $XDG_RUNTIME_DIR (or the system temp folder),
// locked while it is in use and removed with the object. A run that is killed
// leaves it unlocked, and the next sweep removes it.
class PrivateFolder {
public:
    PrivateFolder() {
        fs::path base = runtimeBase();
        std::string pattern = (base / (std::string(kFolderPrefix) + "XXXXXX")).string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Apple Ads popularity could not make a private folder in " + base.string() +
                                     ": " + std::strerror(errno) + ".");
        path_ = pattern;
        lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (lock_ >= 0) ::flock(lock_, LOCK_EX);
    }
    ~PrivateFolder() {
        std::error_code ignored;  // a folder left in the temp area is swept at the next start
        fs::remove_all(path_, ignored);
        if (lock_ >= 0) ::close(lock_);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
    int lock_ = -1;
};

// The child's wait status, or nothing when the limit passed and its group was killed.
std::optional<int> waitFor(pid_t child, std::chrono::milliseconds limit, const Clock& clock) {
    const auto deadline = clock.now() + limit;
    int status = 0;
    for (;;) {
        pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child) return status;
        if (done < 0 && errno != EINTR)
            throw std::runtime_error(std::string("Apple Ads popularity lost its child process: ") + std::strerror(errno) +
                                     ".");
        if (clock.now() >= deadline) break;
        clock.sleep(kPoll, {});
    }
    ::kill(-child, SIGKILL);
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return std::nullopt;
}

std::string ended(int status) {
    if (WIFSIGNALED(status)) return "signal " + std::to_string(WTERMSIG(status));
    return "exit status " + std::to_string(WEXITSTATUS(status));
}

MCPServer::AdsOutcome outcomeOf(const fs::path& file, int status) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    Engine::Value answer = JsonReader::parse(Text::validUtf8(bytes.str()));
    if (!in || !answer.is_object())
        return {Kind::failed, "Apple Ads popularity ended without an answer (" + ended(status) + ")."};
    if (auto ok = answer.find("ok"); ok != answer.end() && *ok == true) return {Kind::stored, ""};
    auto error = answer.find("error");
    std::string text = error != answer.end() && error->is_string() ? error->get<std::string>() : std::string();
    // A failed session check has these sentences alone; a failed fetch has its own words.
    if (text == PopRequestAnswer::kNotSignedIn) return {Kind::signedOut, ""};
    if (text == PopRequestAnswer::kUnreachable) return {Kind::unreachable, ""};
    return {Kind::failed, text};
}

}  // namespace

void sweep() {
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(runtimeBase(), error)) {
        const fs::path& path = entry.path();
        if (path.filename().string().rfind(kFolderPrefix, 0) != 0) continue;
        int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        bool ours = ::fstat(fd, &info) == 0 && info.st_uid == ::getuid();
        bool unused = ours && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        auto age = std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(info.st_mtime);
        std::error_code ignored;
        if (unused && (!fs::is_empty(path, ignored) || age > kFreshFolder)) fs::remove_all(path, ignored);
        ::close(fd);
    }
}

MCPServer::AdsOutcome fetch(const fs::path& program, const std::string& cc, const std::vector<std::string>& terms,
                            std::chrono::milliseconds limit, const Clock& clock) {
    std::lock_guard lock(oneAtATime);
    try {
        sweep();
        PrivateFolder folder;
        fs::path request = folder.path() / "req.json";
        {
            std::ofstream out(request, std::ios::binary);
            // Two session checks, as the tool promises a quick answer when signed out.
            out << Engine::Value{{"terms", terms}, {"cc", cc}, {"tries", 2}}.dump();
            if (!out.flush())
                throw std::runtime_error("Apple Ads popularity could not write its request in " +
                                         folder.path().string() + ".");
        }
        pid_t child = -1;
        try {
            // Its standard output joins standard error: it must never write into the tool server's replies.
            // Tied to this process: a tool server that is killed takes its child along.
            child = ChildProcess::spawnTied({program.string(), "--pop-request", request.string()},
                                            {{STDERR_FILENO, STDOUT_FILENO}}, SIGTERM);
        } catch (const std::system_error& error) {
            return {Kind::failed, "Apple Ads popularity could not start " + program.string() + ": " +
                                      std::strerror(error.code().value()) + "."};
        }
        auto status = waitFor(child, limit, clock);
        if (!status)
            return {Kind::failed, "Apple Ads popularity took longer than " +
                                      std::to_string(std::chrono::duration_cast<std::chrono::minutes>(limit).count()) +
                                      " minutes and was stopped; try again later."};
        return outcomeOf(folder.path() / "pop-request.out.json", *status);
    } catch (const std::exception& error) {
        return {Kind::failed, error.what()};
    }
}

}  // namespace PopRequestChild
