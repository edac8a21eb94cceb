#pragma once
// Test helpers: temporary folders and databases, seed SQL with days
// relative to today, and running the built executable.

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/EngineDatabase.h"
#include "support/BuildPaths.h"
#include "support/ChildProcess.h"

namespace TestKit {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Replaces every {day:N} with the day string N days from today.
std::string withDays(const std::string& sql);

// How long a test program's day lasts at least: far longer than any test's
// CTest time-out, and short enough that a token signed on the moved clock is
// still valid for a service on the real one (twenty minutes).
inline constexpr std::chrono::minutes kDayKept{15};
// The offset for a clock starting at `start` that keeps its day for kDayKept:
// none, or back to kDayKept before the next local midnight.
std::chrono::seconds dayKeepingOffset(std::chrono::system_clock::time_point start);

class TempDatabase {
public:
    TempDatabase();
    const std::filesystem::path& path() const { return path_; }
    std::unique_ptr<EngineDatabase> open() const;
    // Runs seed SQL (with {day:N} placeholders) on a fresh connection.
    void seed(const std::string& sql) const;
    // Rows of a query as text, "|"-joined, for compact comparisons.
    std::vector<std::string> rows(const std::string& sql) const;

private:
    TempDir dir_;
    std::filesystem::path path_;
};

struct Run {
    int status = -1;
    std::string out;
    std::string err;
};

// This process's environment with TZ pinned, then `env` added to it (an
// entry with an empty value removes the name), as "NAME=value" items.
std::vector<std::string> programEnvironment(const std::map<std::string, std::string>& env);

// Pointers to the items, ending in a null one, as execve takes them; valid while the items are.
std::vector<char*> execList(std::vector<std::string>& items);

// Runs a program (argv[0] a path) in a process group of its own, in the
// programEnvironment of `env`. The input, when given, is the program's
// standard input (else /dev/null). A run past the bound is killed with its
// group and fails the test with what it wrote so far.
Run runProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::optional<std::string>& input, std::chrono::milliseconds bound);

// Runs build/ostralyn with the arguments, as runProgram does, for at most kChildBound.
Run ostralyn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env = {},
             const std::optional<std::string>& input = std::nullopt);

// Root passes every permission check, so a test of a file this user may not
// change runs its subject as the unprivileged user 65534 when it is root.
// The ostralyn run above, through setpriv when this process is root (of
// copies of the program that user can reach wherever the build lies).
Run ostralynUnprivileged(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& input = std::nullopt);
// `body` in a child process of that user when this process is root (else
// here): its text, or a text that says how the child failed.
std::string unprivileged(const std::function<std::string()>& body);

// An instant given as UTC "yyyy-MM-ddTHH:MM:SS".
std::chrono::system_clock::time_point utc(const std::string& text);

// The message of the Engine::Failure that the body throws, or "(no failure)".
std::string failureOf(const std::function<void()>& body);

// Standard output of a shell command line that the test itself wrote (bounded as above).
std::string shellOutput(const std::string& command);

std::string readFile(const std::filesystem::path& path);
// A file of the checkout (a golden file) by its path from the checkout's top.
std::string readSourceFile(const std::string& relative);
void writeFile(const std::filesystem::path& path, const std::string& bytes);

}  // namespace TestKit
