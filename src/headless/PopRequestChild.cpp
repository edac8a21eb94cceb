#include "headless/PopRequestChild.h"

#include <signal.h>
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

#include "engine/ChildProcess.h"
#include "base/Folders.h"
#include "base/Text.h"

namespace PopRequestChild {
namespace {

using Kind = MCPServer::AdsOutcome::Kind;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds kPoll{50};

// Two pages would each restore and save the one cookie vault.
std::mutex oneAtATime;

// A private 0700 folder under $XDG_RUNTIME_DIR (or the system temp folder), removed with the object.
class PrivateFolder {
public:
    PrivateFolder() {
        fs::path base = Folders::runtimeDir().value_or(fs::temp_directory_path());
        std::string pattern = (base / "ostralyn-pop-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("Apple Ads popularity could not make a private folder in " + base.string() +
                                     ": " + std::strerror(errno) + ".");
        path_ = pattern;
    }
    ~PrivateFolder() {
        std::error_code ignored;  // a folder left in the temp area is all that can go wrong
        fs::remove_all(path_, ignored);
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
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
    Engine::Value answer = Engine::Value::parse(Text::validUtf8(bytes.str()), nullptr, false);
    if (!in || !answer.is_object())
        return {Kind::failed, "Apple Ads popularity ended without an answer (" + ended(status) + ")."};
    if (auto ok = answer.find("ok"); ok != answer.end() && *ok == true) return {Kind::stored, ""};
    if (auto session = answer.find("session"); session != answer.end()) {
        if (*session == "signedOut") return {Kind::signedOut, ""};
        if (*session == "unreachable") return {Kind::unreachable, ""};
    }
    auto error = answer.find("error");
    return {Kind::failed, error != answer.end() && error->is_string() ? error->get<std::string>() : std::string()};
}

}  // namespace

MCPServer::AdsOutcome fetch(const fs::path& program, const std::string& cc, const std::vector<std::string>& terms,
                            std::chrono::milliseconds limit, const Clock& clock) {
    std::lock_guard lock(oneAtATime);
    try {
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
            child = ChildProcess::spawn({program.string(), "--pop-request", request.string()},
                                        {{STDERR_FILENO, STDOUT_FILENO}});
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
