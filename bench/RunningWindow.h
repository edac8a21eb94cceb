#pragma once
// Windowed programs watched from outside: started in a private home (every
// user folder of the XDG base directories inside it) on one platform for all
// (platform() below), timed by the moments they note in their marks file
// (Marks.h), weighed from /proc/PID/status and /proc/PID/maps, and ended
// with their process group. The clock is CLOCK_MONOTONIC, the marks' own. Every
// program started here, the X server too, keeps the benchmark's CPU
// affinity, so a run pinned with taskset pins them all alike.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace RunningWindow {

// An argument or environment vector for exec: pointers into `items`, then null.
inline std::vector<char*> execVector(std::vector<std::string>& items) {
    std::vector<char*> out;
    for (auto& item : items) out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

inline std::int64_t monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// An X server of the benchmark's own (Xvfb on a free display number), made
// the first time a run asks for it and ended with the benchmark.
class VirtualDisplay {
public:
    static const std::string& name() {
        static VirtualDisplay display;
        return display.name_;
    }
    ~VirtualDisplay() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
    }

private:
    VirtualDisplay() {
        int ready[2];
        if (::pipe(ready) != 0) throw std::runtime_error("no pipe");
        std::string fd = std::to_string(ready[1]);
        std::vector<std::string> arguments{"Xvfb", "-displayfd", fd, "-nolisten", "tcp", "-screen", "0", "1920x1080x24"};
        std::vector<char*> argv = execVector(arguments);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        int rc = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ready[1]);
        if (rc != 0) throw std::runtime_error("could not start Xvfb");
        // Xvfb writes the display number once it accepts connections.
        std::string number;
        char c = 0;
        while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(ready[0]);
        if (number.empty()) throw std::runtime_error("Xvfb gave no display");
        name_ = ":" + number;
    }

    pid_t pid_ = 0;
    std::string name_;
};

// The platform both programs draw on: an X server of the benchmark's own by
// default, since a start's display work (the connection, the GL contexts the
// web engine asks for) is part of what a user waits for and the offscreen
// platform skips it; OSTRALYN_WINDOW_PLATFORM=offscreen chooses that one.
inline std::vector<std::string> platform() {
    const char* chosen = std::getenv("OSTRALYN_WINDOW_PLATFORM");
    if (chosen && std::string(chosen) == "offscreen") return {"QT_QPA_PLATFORM=offscreen"};
    return {"QT_QPA_PLATFORM=xcb", "DISPLAY=" + VirtualDisplay::name()};
}

// A private folder that stands for the user's home: config, data, state,
// cache and runtime folders inside it, removed with it.
struct Home {
    std::filesystem::path root;

    Home() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostralyn-window-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        root = pattern;
        for (const char* sub : {"config", "data", "state", "cache", "runtime"})
            std::filesystem::create_directories(root / sub);
        std::filesystem::permissions(root / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
    }
    ~Home() {
        std::error_code ignored;  // leftovers in the temp folder are harmless
        std::filesystem::remove_all(root, ignored);
    }
    Home(const Home&) = delete;
    Home& operator=(const Home&) = delete;

    std::filesystem::path config() const { return root / "config"; }
    std::filesystem::path data() const { return root / "data"; }

    // Nothing of the caller's session reaches the program: no display, no
    // session bus, no user folder.
    std::vector<std::string> environment() const {
        const char* path = std::getenv("PATH");
        return {"HOME=" + root.string(),
                "XDG_CONFIG_HOME=" + config().string(),
                "XDG_DATA_HOME=" + data().string(),
                "XDG_STATE_HOME=" + (root / "state").string(),
                "XDG_CACHE_HOME=" + (root / "cache").string(),
                "XDG_RUNTIME_DIR=" + (root / "runtime").string(),
                "PATH=" + std::string(path ? path : "/usr/bin:/bin"),
                "LANG=C.UTF-8",
                "TZ=UTC"};
    }
};

struct Weight {
    long rssKiB = 0;
    long threads = 0;
};

// One started program. The destructor ends it when stop() was not called.
class Process {
public:
    Process(const std::vector<std::string>& arguments, const Home& home, const std::vector<std::string>& extra = {})
        : number_(++count()),
          marks_(home.root / ("marks-" + std::to_string(number_))),
          errors_(home.root / ("stderr-" + std::to_string(number_))) {
        std::filesystem::remove(marks_);
        std::vector<std::string> environment = home.environment();
        environment.push_back("OSTRALYN_MARKS=" + marks_.string());
        for (const std::string& item : platform()) environment.push_back(item);
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<char*> envp = execVector(environment);
        std::vector<std::string> copy = arguments;
        std::vector<char*> argv = execVector(copy);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Its own process group, so helper processes end with it.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        started_ = monotonicNs();
        int rc = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data());
        posix_spawnattr_destroy(&attributes);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) throw std::runtime_error("could not start " + arguments.front());
    }
    ~Process() { stop(); }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    pid_t pid() const { return pid_; }
    std::int64_t started() const { return started_; }

    // The moment's time stamp once the program notes it; throws when the
    // program ends first or the time-out passes.
    std::int64_t waitFor(const std::string& moment, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (true) {
            if (std::optional<std::int64_t> at = mark(moment)) return *at;
            if (ended()) throw std::runtime_error("the program ended before \"" + moment + "\"" + lastError());
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("no \"" + moment + "\" within the time-out" + lastError());
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Milliseconds from the start (before the program was spawned) to a moment.
    double msTo(const std::string& moment, std::chrono::milliseconds timeout = std::chrono::seconds(60)) {
        return (waitFor(moment, timeout) - started_) / 1e6;
    }

    // The first time stamp of a moment in the marks file.
    std::optional<std::int64_t> mark(const std::string& moment) const {
        std::ifstream in(marks_);
        std::string name;
        std::int64_t at = 0;
        while (in >> name >> at)
            if (name == moment) return at;
        return std::nullopt;
    }

    Weight weight() const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/status");
        Weight out;
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string key;
            fields >> key;
            if (key == "VmRSS:") fields >> out.rssKiB;
            else if (key == "Threads:") fields >> out.threads;
        }
        return out;
    }

    // Whether a mapped file's name contains `part`.
    bool maps(const std::string& part) const {
        std::ifstream in("/proc/" + std::to_string(pid_) + "/maps");
        std::string line;
        while (std::getline(in, line))
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    // Asks the group to end, then makes it end after a grace time.
    void stop() {
        if (pid_ <= 0 || reaped_) return;
        ::kill(-pid_, SIGTERM);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!ended() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!ended()) {
            ::kill(-pid_, SIGKILL);
            int status = 0;
            ::waitpid(pid_, &status, 0);
            reaped_ = true;
        }
        // Helpers that outlived their parent.
        ::kill(-pid_, SIGKILL);
    }

private:
    // The program's last line of standard error, to say why a moment never came.
    std::string lastError() const {
        std::ifstream in(errors_);
        std::string line, last;
        while (std::getline(in, line))
            if (!line.empty()) last = line;
        return last.empty() ? "" : ": " + last;
    }
    bool ended() {
        if (reaped_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) reaped_ = true;
        return reaped_;
    }
    static int& count() {
        static int made = 0;
        return made;
    }

    int number_;  // names this run's files in the home
    std::filesystem::path marks_;
    std::filesystem::path errors_;
    pid_t pid_ = 0;
    std::int64_t started_ = 0;
    bool reaped_ = false;
};

// The figures of several rounds, with their medians.
class Rounds {
public:
    void add(const std::string& name, double value) { values_[name].push_back(value); }
    double median(const std::string& name) const {
        std::vector<double> values = values_.at(name);
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }
    // The value added last under `name`.
    double last(const std::string& name) const { return values_.at(name).back(); }

private:
    std::map<std::string, std::vector<double>> values_;
};

// Whether a run of the desktop mapped the libraries a light start leaves
// out: the web engine, and Mesa's GL driver (loaded once a shared GL
// context is made). Reported as 0/1 counters.
struct HeavyLibraries {
    bool webEngine = false;
    bool glDriver = false;

    void note(const Process& process) {
        webEngine = webEngine || process.maps("libQt6WebEngine");
        glDriver = glDriver || process.maps("libGLX_mesa");
    }
    template <class Counters>
    void report(Counters& counters) const {
        counters["web_engine_mapped"] = webEngine ? 1 : 0;
        counters["gl_driver_mapped"] = glDriver ? 1 : 0;
    }
};

// Seconds from the environment variable `name`, or `fallback`.
inline double setting(const char* name, double fallback) {
    const char* value = std::getenv(name);
    if (!value || !*value) return fallback;
    return std::strtod(value, nullptr);
}

// build/bench/SomeBench -> build/bench/PlainTableWindow
inline std::string plainWindow() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "PlainTableWindow").string();
}

}  // namespace RunningWindow
