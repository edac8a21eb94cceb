#pragma once
// Timing whole processes: the built executable or the sqlite3 shell, run to
// their end with standard output discarded.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace WholeProcess {

// Runs a program (looked up on PATH) with standard output discarded and
// standard input from a file when given; throws unless it exits with 0.
// Returns the child's peak resident size in KiB.
inline long run(const std::vector<std::string>& arguments, const std::string& input = "",
                char* const* environment = environ) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (!input.empty()) posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input.c_str(), O_RDONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) throw std::runtime_error("could not start " + arguments.front());
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments.front() + " failed");
    return usage.ru_maxrss;
}

// The peak resident size in KiB of the program run as run() runs it. The
// figure run() returns counts this process's memory too (a child's peak holds
// that of the process it was forked from); this one goes through PeakOf,
// which sits beside the benchmark, and holds only the program's own.
inline long peakKiB(const std::vector<std::string>& arguments, const std::string& input = "",
                    char* const* environment = environ) {
    std::string file = (std::filesystem::temp_directory_path() / "ostralyn-peak-XXXXXX").string();
    int fd = ::mkstemp(file.data());
    if (fd < 0) throw std::runtime_error("no temporary file for a peak");
    ::close(fd);
    std::vector<std::string> through{
        (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "PeakOf").string(), file};
    through.insert(through.end(), arguments.begin(), arguments.end());
    run(through, input, environment);
    long peak = 0;
    if (FILE* in = std::fopen(file.c_str(), "r")) {
        if (std::fscanf(in, "%ld", &peak) != 1) peak = 0;
        std::fclose(in);
    }
    std::filesystem::remove(file);
    if (peak <= 0) throw std::runtime_error("no peak for " + arguments.front());
    return peak;
}

inline double seconds(const std::function<void()>& body) {
    auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// build/bench/SomeBench -> build/ostralyn
inline std::string ostralyn() {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "ostralyn").string();
}

}  // namespace WholeProcess
