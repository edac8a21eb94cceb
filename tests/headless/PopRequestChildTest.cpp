/*
 * Runs PopRequestChild::fetch against shell scripts that take the place of the desktop program,
 * and checks what the child receives, how its result becomes an AdsOutcome, and that no process or
 * folder is left behind. The scripts leave their evidence in files of a temporary folder, which
 * the tests read afterwards. Pid files are written under a .part name and then renamed, so once
 * one exists its content is complete. The last test drives a whole tool server through McpPipe.
 * Process states and descriptors are read from /proc, which ties the tests to Linux.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <thread>

#include "fakes/FakeClock.h"
#include "headless/McpPipe.h"
#include "headless/PopRequestChild.h"
#include "support/TestKit.h"

using MCPServer::AdsOutcome;

namespace {

namespace fs = std::filesystem;

// A stand-in for the desktop executable: a script that notes what it was given
// in `record` and leaves `answer` (if any) as its result file.
fs::path standIn(const TestKit::TempDir& dir, const std::string& answer, int status = 0) {
    // The script takes the mode as $1 and the request file's path as $2. It looks up its output
    // and error before the braces, because inside them standard output is already the record. $$
    // stays the script's own pid even within $(...), so the links show its descriptors and not the
    // substitution's pipe. "joined" is written only when both lead to the same place; otherwise
    // the record is one line short.
    std::string script = "#!/bin/sh\n"
                         "folder=$(dirname \"$2\")\n"
                         "out=$(readlink /proc/$$/fd/1) err=$(readlink /proc/$$/fd/2)\n"
                         "{\n"
                         "  printf '%s\\n' \"$1\"\n"
                         "  cat \"$2\"; echo\n"
                         "  stat -c %a \"$folder\"\n"
                         "  readlink /proc/$$/fd/0\n"
                         "  [ \"$out\" = \"$err\" ] && echo joined\n"
                         "  echo \"$folder\"\n"
                         "} > '" + (dir / "record").string() + "'\n";
    // The quotes around END stop the shell from expanding anything in the answer, so the JSON
    // arrives unchanged.
    if (!answer.empty()) script += "cat > \"$folder/pop-request.out.json\" <<'END'\n" + answer + "\nEND\n";
    script += "exit " + std::to_string(status) + "\n";
    fs::path program = dir / "ostralyn-desktop";
    TestKit::writeFile(program, script);
    // Without the execute permission the script could not be started as a program.
    fs::permissions(program, fs::perms::owner_all);
    return program;
}

// Points this process's standard input and output at files for a while, so
// that what the child gets differs from what it would inherit.
class Redirected {
public:
    // The input file is written first because it is opened for reading only, without O_CREAT. Both
    // files lie in dir, a folder the caller must keep until this object is gone.
    explicit Redirected(const TestKit::TempDir& dir) {
        TestKit::writeFile(dir / "stdin", "");
        move(STDIN_FILENO, ::open((dir / "stdin").c_str(), O_RDONLY));
        move(STDOUT_FILENO, ::open((dir / "stdout").c_str(), O_WRONLY | O_CREAT, 0600));
    }
    // The flush comes first so that text still buffered in stdout goes to the file and not to the
    // restored output.
    ~Redirected() {
        std::fflush(stdout);
        for (int fd : {STDIN_FILENO, STDOUT_FILENO}) {
            ::dup2(saved_[fd], fd);
            ::close(saved_[fd]);
        }
    }
    // A copy would restore and close the same saved descriptors a second time.
    Redirected(const Redirected&) = delete;
    Redirected& operator=(const Redirected&) = delete;

private:
    // The order matters: dup keeps the original open under a new number before dup2 replaces it.
    // After that fd refers to the opened file itself, so the extra descriptor can be closed.
    void move(int fd, int file) {
        saved_[fd] = ::dup(fd);
        ::dup2(file, fd);
        ::close(file);
    }
    // Indexed by the descriptor itself, which works because standard input is 0 and standard
    // output is 1.
    int saved_[2] = {-1, -1};
};

// Only text ended by a line feed counts as a line: "a\nb" gives just "a". Empty lines are kept.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

TEST(PopRequestChild, TheAnswerFileMapsToTheOutcome) {
    struct Case {
        const char* name;
        std::string answer;  // empty: the child writes none
        int status;
        AdsOutcome::Kind kind;
        std::string failure;
    };
    // The session states need the full sentence: "NOT SIGNED IN" alone is an ordinary failure and
    // keeps its text. An answer that is not JSON is treated like a missing one, and the message
    // then reports the exit status.
    const std::vector<Case> cases = {
        {"stored", R"({"ok":true,"stored":2})", 0, AdsOutcome::Kind::stored, ""},
        // The mode's answer has "ok" and "error" alone: its two sentences name the session's state.
        {"signed out", R"({"ok":false,"error":"NOT SIGNED IN to Apple Ads: open Ostralyn > Apple Ads sign-in"})", 0,
         AdsOutcome::Kind::signedOut, ""},
        {"unreachable", R"({"ok":false,"error":"Apple Ads unreachable (offline or Apple is down); try again later"})",
         0, AdsOutcome::Kind::unreachable, ""},
        {"a fetch that failed in other words", R"({"ok":false,"error":"NOT SIGNED IN"})", 0, AdsOutcome::Kind::failed,
         "NOT SIGNED IN"},
        {"fetch failed", R"({"ok":false,"error":"HTTP Error 500"})", 0, AdsOutcome::Kind::failed, "HTTP Error 500"},
        {"no answer", "", 3, AdsOutcome::Kind::failed, "Apple Ads popularity ended without an answer (exit status 3)."},
        {"not JSON", "stored: 2", 0, AdsOutcome::Kind::failed,
         "Apple Ads popularity ended without an answer (exit status 0)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::TempDir dir;
        AdsOutcome outcome;
        {
            // The redirection ends with this block, before the expectations, so their failure
            // messages reach the real standard output.
            Redirected aside(dir);
            outcome = PopRequestChild::fetch(standIn(dir, c.answer, c.status), "gb", {"emu", "photo editor"});
        }
        EXPECT_EQ(outcome.kind, c.kind);
        EXPECT_EQ(outcome.failure, c.failure);

        // Without a shell, stdin from /dev/null, stdout on stderr, in a private folder removed after.
        auto seen = lines(TestKit::readFile(dir / "record"));
        // Six lines also means that the request is a single line without its own line feed, as the
        // script adds one after it. The assertion must stop the test here, since the checks below
        // index up to seen[5].
        ASSERT_EQ(seen.size(), 6u) << TestKit::readFile(dir / "record");
        EXPECT_EQ(seen[0], "--pop-request");
        // Compared as parsed JSON, so key order and spacing are free to change.
        EXPECT_EQ(Engine::Value::parse(seen[1]), Engine::Value::parse(R"({"terms":["emu","photo editor"],"cc":"gb","tries":2})"));
        EXPECT_EQ(seen[2], "700");
        // Standard input was a file in dir during the call, so an inherited one would show that
        // file's path instead.
        EXPECT_EQ(seen[3], "/dev/null");
        EXPECT_EQ(seen[4], "joined");
        EXPECT_FALSE(fs::exists(seen[5]));
    }
}

// A program that cannot be started is reported with the system's reason, not as a child that ended
// without an answer.
TEST(PopRequestChild, AMissingProgramIsAFailedFetch) {
    TestKit::TempDir dir;
    AdsOutcome outcome = PopRequestChild::fetch(dir / "ostralyn-desktop", "us", {"cat"});
    EXPECT_EQ(outcome.kind, AdsOutcome::Kind::failed);
    EXPECT_EQ(outcome.failure, "Apple Ads popularity could not start " + (dir / "ostralyn-desktop").string() +
                                   ": No such file or directory.");
}

// The stat file begins with pid, name in parentheses and state, as in "41 (sleep) S", so the third
// word is the state. This holds only for names without blanks, like those used here. If the file
// cannot be read, the process no longer exists.
bool gone(const std::string& pid) {
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string skipped, state;
    // A killed process that nobody reaped yet counts as gone.
    return !(stat >> skipped >> skipped >> state) || state == "Z";
}

TEST(PopRequestChild, PastTheLimitTheWholeGroupIsKilled) {
    TestKit::TempDir dir;
    fs::path pids = dir / "pids";
    fs::path program = dir / "ostralyn-desktop";
    // The child and a helper of its own both hang; the helper's pid is noted once both run.
    TestKit::writeFile(program, "#!/bin/sh\nsleep 1000 &\necho $$ $! > '" + pids.string() + ".part'\nmv '" +
                                    pids.string() + ".part' '" + pids.string() + "'\nwait\n");
    fs::permissions(program, fs::perms::owner_all);

    // The limit is measured on this clock, so the test need not wait for it in real time.
    Fakes::FakeClock clock;
    // Time moves only once the child has started its helper.
    clock.onSleep = [&] {
        // Waits at most 1000 times 10 ms, 10 s of real time; once the file exists, later sleeps
        // pass straight through.
        for (int i = 0; i < 1000 && !fs::exists(pids); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    AdsOutcome outcome = PopRequestChild::fetch(program, "us", {"cat"}, PopRequestChild::kLimit, clock);
    EXPECT_EQ(outcome.kind, AdsOutcome::Kind::failed);
    EXPECT_EQ(outcome.failure, "Apple Ads popularity took longer than 15 minutes and was stopped; try again later.");
    auto sleeps = clock.sleeps();
    ASSERT_FALSE(sleeps.empty());
    // The cast drops the fraction, so sleeps adding up to 14 minutes 59 seconds would count as 14
    // and fail.
    EXPECT_GE(std::chrono::duration_cast<std::chrono::minutes>(std::accumulate(
                  sleeps.begin(), sleeps.end(), std::chrono::milliseconds(0))),
              PopRequestChild::kLimit);

    ASSERT_TRUE(fs::exists(pids));
    std::string child, helper;
    std::ifstream(pids) >> child >> helper;
    EXPECT_TRUE(gone(child));
    // The helper is not a child of this process, so its end cannot be waited for directly; it gets
    // up to 5 s to disappear. The child itself must be gone as soon as fetch returns.
    bool helperGone = gone(helper);
    for (int i = 0; i < 500 && !helperGone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        helperGone = gone(helper);
    }
    EXPECT_TRUE(helperGone);
}

// The tool server's popularity child ends with the server, however the server
// ends, and the folder a killed run leaves is swept when the next one starts.
TEST(PopRequestChild, AKilledToolServerTakesItsChildAlongAndItsFolderIsSweptAtTheNextStart) {
    TestKit::TempDir dir;
    fs::path bin = dir / "bin", run = dir / "run", pid = dir / "pid";
    fs::create_directory(bin);
    fs::create_directory(run);
    fs::permissions(run, fs::perms::owner_all);
    // The desktop executable is looked for beside the server's own: a copy of
    // the server with a stand-in that notes its pid and waits.
    fs::copy_file(TestKit::ostralynBin(), bin / "ostralyn");
    fs::copy_file(fs::path(TestKit::ostralynBin()).parent_path() / "ostralyn-engine", bin / "ostralyn-engine");
    // exec replaces the shell with sleep, so the noted pid is that of the waiting process and
    // there is no second one to track.
    TestKit::writeFile(bin / "ostralyn-desktop", "#!/bin/sh\necho $$ > '" + pid.string() + ".part'\nmv '" +
                                                     pid.string() + ".part' '" + pid.string() + "'\nexec sleep 1000\n");
    fs::permissions(bin / "ostralyn-desktop", fs::perms::owner_all);
    TestKit::TempDatabase db;
    db.seed("INSERT INTO added_apps (app_id, name, cc, added) VALUES ('111', 'Mine', 'us', '{day:-3}');");
    // Database, home and XDG folders all point into temporary places, which keeps the run away
    // from the user's own data.
    std::map<std::string, std::string> env{{"VT_DB", db.path().string()},
                                           {"XDG_RUNTIME_DIR", run.string()},
                                           {"HOME", dir.path().string()},
                                           {"XDG_CONFIG_HOME", (dir / "config").string()},
                                           {"XDG_DATA_HOME", (dir / "data").string()},
                                           {"XDG_STATE_HOME", (dir / "state").string()}};
    // Lists the folder anew on each call; rfind with position 0 tests for the prefix, so other
    // entries in run are ignored.
    auto folders = [&] {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(run))
            if (entry.path().filename().string().rfind("ostralyn-pop-", 0) == 0) found.push_back(entry.path());
        return found;
    };
    {
        McpPipe server(env, {"--mcp"}, (bin / "ostralyn").string());
        // The line feed completes the request. No reply is awaited, because the script only sleeps
        // and the call must still be in progress when the server is killed.
        server.send(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"keyword_popularity",)"
                    R"("arguments":{"terms":["emu"]}}})"
                    "\n");
        for (int i = 0; i < 3000 && !fs::exists(pid); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(fs::exists(pid));
        ASSERT_EQ(folders().size(), 1u);
        ::kill(server.pid(), SIGKILL);
        // SIGKILL cannot be caught, so the server has no chance to clean up. A death by signal is
        // reported as 128 plus its number, here 128 + 9 = 137.
        EXPECT_EQ(server.wait(), 128 + SIGKILL);
    }
    std::string child;
    std::ifstream(pid) >> child;
    bool childGone = gone(child);
    for (int i = 0; i < 500 && !childGone; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        childGone = gone(child);
    }
    EXPECT_TRUE(childGone);
    // Keeps a failed run from leaving the sleeping process behind.
    if (!childGone) ::kill(std::stoi(child), SIGKILL);
    ASSERT_EQ(folders().size(), 1u);  // nobody was left to remove it

    // No request is sent, so the sweep has to come from starting up alone. Waiting for the exit
    // before looking at the folders ensures that it has finished.
    McpPipe next(env, {"--mcp"}, (bin / "ostralyn").string());
    next.closeInput();
    EXPECT_EQ(next.wait(), 0);
    EXPECT_TRUE(folders().empty());
}

}  // namespace
