/*
 * Gives tests a pinned environment and temporary places to work, and runs programs within a time
 * bound. A static initialiser sets zone, locale and clock offset in this process's environment,
 * which programEnvironment later copies for the programs that runProgram starts. runProgram forks,
 * captures output in files of a TempDir and reaps the child through waitForExit or endGroup;
 * ostralyn, ostralynUnprivileged and shellOutput only build argument lists for it. TempDatabase
 * opens a connection per call, so its file carries the state from one call to the next.
 */
#include "support/TestKit.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "engine/EngineValues.h"

extern char** environ;

namespace TestKit {
namespace {

// Days and local midnight depend on the zone: every test program runs in the
// same one. Its clock, and through VT_CLOCK_OFFSET that of every program it
// starts, keeps one day while it runs (a deliberate offset given to the test
// program is kept, and moved back too when it lands just before midnight).
const bool pinned = [] {
    setenv("TZ", "Europe/Berlin", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    // localtime_r need not read TZ itself, so the zone is loaded before dayKeepingOffset uses it.
    tzset();
    std::chrono::seconds given{0};
    if (const char* text = std::getenv("VT_CLOCK_OFFSET"); text && *text) given = std::chrono::seconds(std::stoll(text));
    // Given 3600 at 22:50 local time, the moved clock reads 23:50 with 600 seconds left;
    // dayKeepingOffset answers -300, and 3300 is set.
    auto offset = given + dayKeepingOffset(std::chrono::system_clock::now() + given);
    setenv("VT_CLOCK_OFFSET", std::to_string(offset.count()).c_str(), 1);
    return true;
}();

}  // namespace

std::chrono::seconds dayKeepingOffset(std::chrono::system_clock::time_point start) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(start);
    std::tm local{};
    localtime_r(&seconds, &local);
    // mktime normalises a day past the month's end: 32 January becomes 1 February.
    local.tm_mday += 1;
    local.tm_hour = local.tm_min = local.tm_sec = 0;
    // Lets mktime decide whether summer time holds at that midnight, which may differ from `start`
    // on the day of a change.
    local.tm_isdst = -1;
    auto left = std::chrono::system_clock::from_time_t(std::mktime(&local)) - start;
    if (left >= kDayKept) return std::chrono::seconds(0);
    // The difference is negative here, and floor moves the clock back far enough: with 600.4
    // seconds left, -299.6 becomes -300, where truncation to -299 would keep less than kDayKept.
    return std::chrono::floor<std::chrono::seconds>(left - kDayKept);
}

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ostralyn-test-XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so `pattern` is the real path
    // afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string withDays(const std::string& sql) {
    static const std::regex placeholder(R"(\{day:(-?\d+)\})");
    std::string out;
    auto begin = std::sregex_iterator(sql.begin(), sql.end(), placeholder);
    std::size_t last = 0;
    // In "x {day:-1} y" the match starts at 2 and is 8 long: "x " is copied, the day string
    // follows, and `last` becomes 10, where the remaining text starts.
    for (auto it = begin; it != std::sregex_iterator(); ++it) {
        out.append(sql, last, it->position() - last);
        out += Engine::day(std::stoll((*it)[1].str()));
        last = it->position() + it->length();
    }
    out.append(sql, last);
    return out;
}

// dir_ is declared before path_, so the folder exists when the path is formed from it.
TempDatabase::TempDatabase() : path_(dir_ / "keywords.sqlite") {}

std::unique_ptr<EngineDatabase> TempDatabase::open() const { return std::make_unique<EngineDatabase>(path_); }

void TempDatabase::seed(const std::string& sql) const { open()->script(withDays(sql)); }

std::vector<std::string> TempDatabase::rows(const std::string& sql) const {
    std::vector<std::string> out;
    for (auto& row : open()->query(sql)) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i) line += "|";
            // Strings go in bare and other values as JSON text, so 1, "a" and null give 1|a|null.
            line += row[i].is_string() ? row[i].get<std::string>() : row[i].dump();
        }
        out.push_back(line);
    }
    return out;
}

std::chrono::system_clock::time_point utc(const std::string& text) {
    std::tm tm{};
    strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm);
    // timegm takes the fields as UTC; mktime would shift them by the pinned zone.
    return std::chrono::system_clock::from_time_t(timegm(&tm));
}

std::string failureOf(const std::function<void()>& body) {
    try {
        body();
    } catch (const Engine::Failure& failure) {
        // Only Engine::Failure is turned into text; any other exception passes on to the test.
        return failure.message();
    }
    return "(no failure)";
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    // A file that cannot be opened reads as empty text, just like an empty one.
    bytes << file.rdbuf();
    return bytes.str();
}

std::string readSourceFile(const std::string& relative) {
    return readFile(std::filesystem::path(sourceDir()) / relative);
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
}

std::vector<std::string> programEnvironment(const std::map<std::string, std::string>& env) {
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string item = *entry;
        // Splits at the first '=', so a value may contain more of them.
        auto eq = item.find('=');
        if (eq != std::string::npos) environment[item.substr(0, eq)] = item.substr(eq + 1);
    }
    // Set before `env` is applied, so a caller can still replace or remove it.
    environment["TZ"] = "Europe/Berlin";
    for (const auto& [key, value] : env) {
        if (value.empty()) environment.erase(key);
        else environment[key] = value;
    }
    std::vector<std::string> items;
    for (const auto& [key, value] : environment) items.push_back(key + "=" + value);
    return items;
}

std::vector<char*> execList(std::vector<std::string>& items) {
    std::vector<char*> pointers;
    for (auto& item : items) pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

Run runProgram(std::vector<std::string> argv, const std::map<std::string, std::string>& env,
               const std::optional<std::string>& input, std::chrono::milliseconds bound) {
    TempDir capture;
    // Output goes to files, not pipes: a program that writes a lot cannot block on a full pipe
    // while the parent only waits for its end.
    auto outPath = capture / "out", errPath = capture / "err", inPath = capture / "in";
    if (input) writeFile(inPath, *input);

    // Built before the fork, because the child of a process with threads should not allocate
    // memory before exec.
    std::vector<std::string> envStrings = programEnvironment(env);
    std::vector<char*> envp = execList(envStrings), args = execList(argv);

    pid_t child = fork();
    if (child == 0) {
        // A group of its own, so that giving up ends whatever the program started too.
        setpgid(0, 0);
        int in = open(input ? inPath.c_str() : "/dev/null", O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        execve(args[0], args.data(), envp.data());
        // Reached only when execve failed; _exit skips the exit handlers copied from the test
        // program.
        _exit(127);
    }
    if (child < 0) throw std::runtime_error("fork failed");
    // Both sides set the group, so it exists whichever runs first; a failure here after the
    // child's exec does no harm.
    setpgid(child, child);
    std::optional<int> status = waitForExit(child, bound);
    bool finished = status.has_value();
    if (!finished) status = endGroup(child);
    Run run;
    run.status = exitStatus(*status);
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    // Records the failure without throwing, so the caller still gets the partial output.
    if (!finished)
        ADD_FAILURE() << argv[0] << " did not finish within " << bound.count() << " ms and was killed (status "
                      << run.status << ")\nstandard output so far:\n" << tail(run.out)
                      << "\nstandard error so far:\n" << tail(run.err);
    return run;
}

Run ostralyn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
             const std::optional<std::string>& input) {
    std::vector<std::string> argv{TestKit::ostralynBin()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(std::move(argv), env, input, kChildBound);
}

namespace {

// The build folder may lie where only its owner can enter (a clone in root's
// home or in any 0700 folder), so the other user runs copies of the launcher
// and of what it loads from its own folder, kept in a temporary folder that
// everyone may enter for as long as this test program runs.
std::string reachableOstralyn() {
    static const std::string launcher = [] {
        namespace fs = std::filesystem;
        std::string folder = (fs::temp_directory_path() / "ostralyn-bin-XXXXXX").string();
        if (!mkdtemp(folder.data())) throw std::runtime_error("mkdtemp failed");
        // The exit handler captures nothing, so the name is static. It is constructed before the
        // handler is registered and therefore destroyed after the handler has run.
        static const std::string made = folder;
        std::atexit([] {
            std::error_code ignored;
            fs::remove_all(made, ignored);
        });
        // mkdtemp makes the folder with mode 0700, which would keep the other user out.
        fs::permissions(folder, fs::perms(0755));
        const fs::path built = fs::path(TestKit::ostralynBin()).parent_path();
        for (const char* name : {"ostralyn", "ostralyn-engine", "libostralyn-core.so"}) {
            const fs::path from = built / name;
            if (!fs::exists(from)) continue;  // the launcher says which part is missing
            const fs::path to = fs::path(folder) / name;
            fs::copy_file(from, to);
            fs::permissions(to, fs::perms(0755));
        }
        return (fs::path(folder) / "ostralyn").string();
    }();
    return launcher;
}

}  // namespace

Run ostralynUnprivileged(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& env,
                         const std::optional<std::string>& input) {
    if (::geteuid() != 0) return ostralyn(arguments, env, input);
    std::vector<std::string> argv{"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                  reachableOstralyn()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    return runProgram(std::move(argv), env, input, kChildBound);
}

std::string unprivileged(const std::function<std::string()>& body) {
    if (::geteuid() != 0) return body();
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        ::close(fds[0]);
        // The user id goes last: once root is given up, the groups can no longer be changed.
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(126);
        std::string text = body();
        // write may take fewer bytes than asked, so the loop goes on from where it stopped.
        for (std::size_t done = 0; done < text.size();) {
            ssize_t n = ::write(fds[1], text.data() + done, text.size() - done);
            if (n <= 0) _exit(125);
            done += static_cast<std::size_t>(n);
        }
        // _exit keeps the child from running the parent's exit handlers, one of which removes the
        // folder of reachableOstralyn.
        _exit(0);
    }
    ::close(fds[1]);
    if (child < 0) {
        ::close(fds[0]);
        throw std::runtime_error("fork failed");
    }
    setpgid(child, child);
    std::string text;
    char buffer[4096];
    const auto deadline = std::chrono::steady_clock::now() + kChildBound;
    // The pipe is emptied before the child is waited for; a text larger than the pipe's buffer
    // would otherwise block the child in write.
    while (awaitReadable(fds[0], deadline)) {
        ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // After end of file the child has little left but to exit, so a short bound is enough.
    std::optional<int> status = waitForExit(child, std::chrono::seconds(5));
    if (!status) status = endGroup(child);
    if (exitStatus(*status) != 0) return "(the unprivileged child ended with status " + std::to_string(exitStatus(*status)) + ")";
    return text;
}

std::string shellOutput(const std::string& command) {
    // The command's status and standard error are dropped; a test that needs them has to call
    // runProgram itself.
    return runProgram({"/bin/sh", "-c", command}, {}, std::nullopt, kChildBound).out;
}

}  // namespace TestKit
