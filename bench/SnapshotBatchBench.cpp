// The whole snapshot catalogue as one batch, in both appearances, over a
// small fixture database with two apps and a throw-away home: time per job,
// captures per job, and the jobs that only ended at a maximum settle time
// above their minimum (target 0: a screen still moving at its maximum is an
// animation that the snapshot flag did not stop).

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "WholeProcess.h"
#include "engine/EngineDatabase.h"

// POSIX leaves this declaration to the program. It stands outside the unnamed namespace so that it
// names the C library's variable.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so the parsing loops below simply see no
// lines.
std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs build/ostralyn with the arguments and the extra environment, standard
// output and error into files; returns the exit status.
int runOstralyn(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra,
                const fs::path& out, const fs::path& err) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        // Inherited entries that `extra` overrides are left out, so a name never appears twice
        // with the old value found first. DISPLAY=:0, for example, gives way to an empty DISPLAY.
        if (!extra.count(text.substr(0, text.find('=')))) environment.push_back(text);
    }
    for (const auto& [key, value] : extra) environment.push_back(key + "=" + value);
    // These pointers refer to the strings' own storage, so `environment` must not change from here
    // until the spawn. The same holds for `argv` and `args` below.
    std::vector<char*> envp;
    for (auto& text : environment) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> argv{WholeProcess::ostralyn()};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<char*> args;
    for (auto& text : argv) args.push_back(text.data());
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Output goes straight to files, so the child cannot block on a full pipe while this process
    // sits in waitpid. Each run truncates what the last one wrote.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself. Only a failed start throws; a program that ran
    // and failed is reported through the return value.
    if (rc != 0) throw std::runtime_error("could not start " + argv.front());
    int status = 0;
    waitpid(pid, &status, 0);
    // A program ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Two apps with tracked keywords, ranks today and a week ago, ratings and a rival.
void seed(const fs::path& path) {
    // The database closes when this function returns, before the program under test opens the same
    // file.
    EngineDatabase db(path);
    std::string sql =
        "INSERT INTO added_apps VALUES ('6700000001','Sky Notes: Daily journal',NULL,'us','2026-01-01');"
        "INSERT INTO added_apps VALUES ('6700000002','Gearline: Bike maintenance',NULL,'us','2026-02-01');"
        "INSERT INTO rivals VALUES ('6700000001','6700000002');";
    const char* terms[] = {"daily journal", "mood tracker", "diary", "notes", "bike repair", "cycling log"};
    // Today's ranks are 2, 8, 14, 20, 26 and 32, and those of a week ago 3 places worse, so each
    // term shows a gain. Popularity falls from 70 to 30 in steps of 8.
    int rank = 2;
    for (int i = 0; i < 6; ++i, rank += 6) {
        // The first four terms go to the journal app, the last two to the bike app.
        const std::string app = i < 4 ? "6700000001" : "6700000002";
        const std::string term = terms[i];
        sql += "INSERT INTO tracked VALUES ('" + app + "','us','" + term + "',date('now','-30 days'),'manual');";
        sql += "INSERT INTO ranks VALUES (date('now','localtime'),'" + app + "','us','" + term + "'," +
               std::to_string(rank) + ",100);";
        sql += "INSERT INTO ranks VALUES (date('now','localtime','-7 days'),'" + app + "','us','" + term + "'," +
               std::to_string(rank + 3) + ",100);";
        sql += "INSERT INTO console_pop VALUES (date('now','localtime','-2 days'),'us','" + term + "'," +
               std::to_string(70 - 8 * i) + ",'console');";
    }
    db.script(sql);
}

void BM_SnapshotCatalogueBatch(benchmark::State& state) {
    char pattern[] = "/tmp/ostralyn-snapshot-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path root = pattern;
    for (const char* folder : {"config/Ostralyn", "data", "state", "cache", "run", "out"})
        fs::create_directories(root / folder);
    // The XDG base directory specification wants the runtime folder open to its owner alone.
    fs::permissions(root / "run", fs::perms::owner_all, fs::perm_options::replace);
    // Every outside service on a loopback port where nothing listens.
    std::ofstream(root / "config/Ostralyn/Ostralyn.conf")
        << "[services]\nadsConsole=console.localhost:9\nadsSignIn=signin.localhost:9\nadsParentDomain=localhost\n";
    seed(root / "keywords.sqlite");
    // These entries replace the caller's own, so the program works inside the temporary folder.
    // The empty DISPLAY and a bus path that nothing here creates keep it away from the desktop
    // session.
    const std::map<std::string, std::string> environment{
        {"HOME", root.string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_STATE_HOME", (root / "state").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_RUNTIME_DIR", (root / "run").string()},
        {"VT_DB", (root / "keywords.sqlite").string()},
        {"VT_STORE_ENDPOINT", "http://127.0.0.1:9"},
        {"VT_ASC_ENDPOINT", "http://127.0.0.1:9"},
        {"VT_SNAPSHOT_STATS", "1"},
        {"QT_QPA_PLATFORM", "offscreen"},
        {"DISPLAY", ""},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + (root / "no-bus").string()},
    };

    // Listing the sections and writing the batch happen before the timed loop, so they do not
    // count towards the result.
    runOstralyn({"--snapshot-sections"}, environment, root / "sections.txt", root / "sections.err");
    std::string batch;
    std::istringstream sections(readAll(root / "sections.txt"));
    for (std::string line; std::getline(sections, line);) {
        std::vector<std::string> item;
        std::istringstream columns(line);
        for (std::string column; std::getline(columns, column, '\t');) item.push_back(column);
        // Only lines with exactly three columns are used. getline yields no item for an empty last
        // column, so a line ending in a tab counts one fewer.
        if (item.size() != 3) continue;
        for (const char* appearance : {"light", "dark"}) {
            // The batch's length so far serves as the file name. It grows with each job, so no two
            // jobs share a picture; the first is 0.png.
            const std::string out = (root / "out" / (std::to_string(batch.size()) + ".png")).string();
            // The fifth column is left empty on purpose: the two tabs in a row keep the appearance
            // in sixth place.
            batch += item[1] + "\t" + item[2] + "\t" + out + "\t1400\t\t" + appearance + "\n";
        }
    }
    // The temporary stream closes at the end of this statement, so the whole batch is on disk
    // before the program reads it.
    std::ofstream(root / "batch.tsv") << batch;

    double jobs = 0, failed = 0, seconds = 0, captures = 0, endedAtMax = 0;
    for (auto _ : state) {
        runOstralyn({"--snapshot-batch", (root / "batch.tsv").string()}, environment, root / "batch.out",
                    root / "batch.err");
        // Reset on each pass, so the counters describe the last one rather than a sum.
        jobs = failed = seconds = captures = endedAtMax = 0;
        std::istringstream results(readAll(root / "batch.out"));
        for (std::string line; std::getline(results, line);) {
            if (line.empty()) continue;
            ++jobs;
            if (line.rfind("ok ", 0) != 0) {
                ++failed;
                continue;
            }
            // The seconds are whatever follows the last space, so spaces earlier in the line do no
            // harm. stod throws if no number stands there.
            seconds += std::stod(line.substr(line.rfind(' ') + 1));
        }
        std::istringstream waits(readAll(root / "batch.err"));
        for (std::string line; std::getline(waits, line);) {
            if (line.rfind("settle ", 0) != 0) continue;
            // Skips the 7 characters of "settle ". From "settle 4 max" the count is 4 and the
            // ending "max"; anything after that is ignored.
            std::istringstream fields(line.substr(7));
            int count = 0;
            std::string ending;
            fields >> count >> ending;
            captures += count;
            if (ending == "max") {
                ++endedAtMax;
                std::fprintf(stderr, "ended at its maximum: %s\n", line.c_str());
            }
        }
    }
    // Averages are taken over the jobs that succeeded, and are 0 when there are none, which avoids
    // a division by zero.
    const double rendered = jobs - failed;
    state.counters["jobs"] = jobs;
    state.counters["failed_jobs"] = failed;
    state.counters["seconds_per_job"] = rendered > 0 ? seconds / rendered : 0;
    state.counters["captures_per_job"] = rendered > 0 ? captures / rendered : 0;
    state.counters["ended_at_max"] = endedAtMax;
    fs::remove_all(root);
}

}  // namespace

// The work happens in a child process, whose processor time is not this one's, so wall time is the
// figure to report. One iteration is already the whole catalogue.
BENCHMARK(BM_SnapshotCatalogueBatch)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
