/*
 * Reads a batch file into jobs, renders them in order and prints an ok or fail line for each, so a
 * job that throws does not stop the rest. renderWatched publishes the running job's label,
 * allowance and start time in a record guarded by a mutex, and clears the start time when the job
 * ends. A detached thread looks at that record about once a second and ends the process when a job
 * overstays. Time-outs act only once startWatchdog has been called.
 */
#include "snapshot/SnapshotBatch.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <sstream>
#include <thread>

#include "base/Text.h"
#include "engine/InputFile.h"
#include "feeds/FeedRunner.h"
#include "snapshot/SnapshotRender.h"

namespace Snapshot {
namespace {

using Steady = std::chrono::steady_clock;

// Shared with the watchdog; the label is written before the start time.
struct Running {
    std::mutex lock;
    std::string label;
    // Empty between jobs, which the watchdog takes as nothing to time.
    std::optional<Steady::time_point> started;
    double allowed = 0;
};

Running& running() {
    static Running state;
    return state;
}

// The variable is read once per process, so a later change to it has no effect.
double jobTimeout() {
    static const double timeout = jobTimeoutFrom(std::getenv("VT_SNAPSHOT_TIMEOUT"));
    return timeout;
}

// A batch file lists pictures, not data: far below this.
constexpr std::size_t kBatchCapMiB = 4;

// Flushed line by line, so a reader sees each result as it comes and none is lost when the
// watchdog leaves through std::_Exit.
void printLine(const std::string& line, std::FILE* stream = stdout) {
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Empty fields are kept, so a missing middle column does not shift the later ones: "a", two tabs
// and "b" give "a", "" and "b".
std::vector<std::string> columns(const std::string& line) {
    std::vector<std::string> out;
    std::string::size_type start = 0;
    for (;;) {
        auto tab = line.find('\t', start);
        out.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos) return out;
        start = tab + 1;
    }
}

// VT_SNAPSHOT_STATS set and not empty: the benchmark's view of each wait.
bool statsWanted() {
    static const bool wanted = [] {
        const char* value = std::getenv("VT_SNAPSHOT_STATS");
        return value && *value;
    }();
    return wanted;
}

void printStats(const Job& job, const SettleReport& report) {
    std::string line = settleLine(job.out, report) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

std::string settleLine(const std::string& out, const SettleReport& report) {
    return "settle " + std::to_string(report.captures) + " " + (report.endedAtMax ? "max" : "still") + " " + out;
}

std::vector<Job> parseBatch(const std::string& text) {
    std::vector<Job> jobs;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line.front() == '#') continue;
        auto cols = columns(line);
        if (cols.size() < 3) continue;
        // Columns are section, slug and output, then optional width, height and appearance. A
        // width that does not parse keeps 1400; a height that does not parse or is not positive
        // stays unset, so the section's default applies.
        Job job{cols[0], cols[1], cols[2]};
        if (cols.size() > 3)
            if (auto width = number(cols[3])) job.width = *width;
        if (cols.size() > 4)
            if (auto height = number(cols[4]); height && *height > 0) job.height = *height;
        if (cols.size() > 5) job.appearance = appearanceFrom(cols[5]);
        jobs.push_back(std::move(job));
    }
    return jobs;
}

std::string wholeNumber(double value) {
    double cut = std::trunc(value);
    // Below 9.2e18 the value fits a long long, whose limit is about 9.223e18, so the cast is
    // defined. 1400.7 gives "1400", while 1e300 goes on to the %g form.
    if (std::isfinite(cut) && std::fabs(cut) < 9.2e18) return std::to_string(static_cast<long long>(cut));
    // Not a whole number that fits: shown as the number itself (inf, nan, 1e+300).
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

std::string jobLabel(const Job& job) {
    return job.section + " " + appearanceText(job.appearance) + " " + wholeNumber(job.width) + " " + job.out;
}

double jobTimeoutFrom(const char* value) {
    if (!value) return 90;
    return number(value).value_or(90);
}

void renderWatched(const Job& job, SettleReport* report) {
    // A missing, non-finite or non-positive wait adds nothing to the allowance, and a long one
    // counts only up to kMaxWait.
    double wait = job.wait && std::isfinite(*job.wait) && *job.wait > 0 ? std::min(*job.wait, kMaxWait) : 0;
    {
        // All three are set under one lock, so the watchdog cannot pair one job's label with
        // another's start time.
        std::lock_guard guard(running().lock);
        running().label = jobLabel(job);
        running().allowed = jobTimeout() + wait;
        running().started = Steady::now();
    }
    // The destructor runs whether render returns or throws, so a failed job does not keep its
    // clock running.
    struct Done {
        ~Done() {
            std::lock_guard guard(running().lock);
            running().started.reset();
        }
    } done;
    render(job, report);
}

bool batch(const std::string& file) {
    std::string text;
    // Read as any input file, so a FIFO or a device cannot hang the batch
    // and a huge file is refused instead of filling memory.
    try {
        text = Engine::readInputFile(file, kBatchCapMiB);
    } catch (const Engine::Failure&) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    // A text that validUtf8 would alter is refused whole, before any job is rendered.
    if (Text::validUtf8(text) != text) {
        std::fprintf(stderr, "cannot read %s\n", file.c_str());
        return false;
    }
    std::vector<Job> jobs = parseBatch(text);
    startWatchdog(stdout);
    int failures = 0;
    for (const Job& job : jobs) {
        auto start = Steady::now();
        try {
            SettleReport report;
            renderWatched(job, &report);
            double seconds = std::chrono::duration<double>(Steady::now() - start).count();
            char took[64];
            std::snprintf(took, sizeof took, "%.1fs", seconds);
            printLine("ok " + job.out + " " + took);
            if (statsWanted()) printStats(job, report);
        } catch (...) {
            printLine("fail " + jobLabel(job) + ": " + Feed::describe(std::current_exception()));
            ++failures;
        }
    }
    return failures == 0;
}

void startWatchdog(std::FILE* lines) {
    std::thread([lines] {
        for (;;) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            std::string label;
            std::optional<Steady::time_point> started;
            double allowed = 0;
            {
                // Copies the record, so the lock is not held while the time is checked and the
                // line is printed.
                std::lock_guard guard(running().lock);
                label = running().label;
                started = running().started;
                allowed = running().allowed;
            }
            if (!started) continue;
            double elapsed = std::chrono::duration<double>(Steady::now() - *started).count();
            if (elapsed > allowed) {
                // Names the base time-out, not the allowance: a job whose wait stretched 90
                // seconds to 95 is still reported as "timeout after 90s".
                printLine("fail " + label + ": timeout after " + wholeNumber(jobTimeout()) + "s", lines);
                // Skips destructors and exit handlers, so a main thread stuck in render cannot
                // hold up the end.
                std::_Exit(3);
            }
        }
    }).detach();
}

}  // namespace Snapshot
