// The rank commands through the built executable against the fake App Store.

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <algorithm>

#include "engine/RankTrackingFixture.h"

namespace {

// The statement stands between double quotes on a shell command line, so its own strings must use
// single quotes.
std::string sqliteShell(const std::filesystem::path& db, const std::string& sql) {
    return TestKit::shellOutput("sqlite3 '" + db.string() + "' \"" + sql + "\"");
}

class RankCommands : public RankTracking {
protected:
    // Runs the built program with the test's database and the fake store's address in its
    // environment, and returns its output and exit status.
    TestKit::Run engine(const std::vector<std::string>& command) {
        std::vector<std::string> arguments{"--engine"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return TestKit::ostralyn(arguments, {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}});
    }

    // The engine with standard error on a terminal (a pseudo-terminal) and
    // standard output on a pipe, as a person runs it with its reply piped on.
    TestKit::Run engineAtTerminal(const std::vector<std::string>& command) {
        std::vector<std::string> env = TestKit::programEnvironment(
            {{"VT_DB", temp.path().string()}, {"VT_STORE_ENDPOINT", store.endpoint()}, {"TZ", "UTC"}});
        std::vector<std::string> args{TestKit::ostralynBin(), "--engine"};
        args.insert(args.end(), command.begin(), command.end());
        // The argument and environment arrays are built before fork(), so the child has nothing
        // left to do but a few system calls before execve().
        std::vector<char*> argv = TestKit::execList(args), envp = TestKit::execList(env);
        int terminal = -1, side = -1, out[2];
        if (::openpty(&terminal, &side, nullptr, nullptr, nullptr) != 0 || ::pipe(out) != 0) {
            ADD_FAILURE() << "no pseudo-terminal";
            return {};
        }
        // The child moves into a process group of its own so that it can be ended as a group
        // later. If execve() fails it leaves through _exit(127), which skips the exit handlers
        // copied from the test process.
        pid_t child = ::fork();
        if (child == 0) {
            ::setpgid(0, 0);
            ::dup2(side, STDERR_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
        ::close(side);
        ::close(out[1]);
        // The parent has just closed its own copies of the child's ends; while it held them,
        // neither the pipe nor the terminal would report that the last writer had gone.
        TestKit::Run run;
        auto deadline = std::chrono::steady_clock::now() + TestKit::kChildBound;
        // Both outputs are read in one loop, because a child blocked on one full buffer would
        // never finish the other.
        pollfd fds[] = {{out[0], POLLIN, 0}, {terminal, POLLIN, 0}};
        std::string* into[] = {&run.out, &run.err};
        int open = 2;
        while (open > 0 && std::chrono::steady_clock::now() < deadline) {
            // Wakes at least every 100 ms, so the deadline is checked even while the child is
            // silent.
            if (::poll(fds, 2, 100) <= 0) continue;
            for (int i = 0; i < 2; ++i) {
                // A closed entry is set to -1, which poll() skips. A hang-up or error can arrive
                // without POLLIN and must still lead to the read that closes the descriptor.
                if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
                char chunk[4096];
                ssize_t n = ::read(fds[i].fd, chunk, sizeof chunk);
                if (n > 0) {
                    into[i]->append(chunk, std::size_t(n));
                    continue;
                }
                ::close(fds[i].fd);  // a terminal whose last writer left reads EIO
                fds[i].fd = -1;
                --open;
            }
        }
        // Something is left open here just when the deadline ended the loop.
        for (auto& fd : fds)
            if (fd.fd >= 0) ::close(fd.fd);
        // A child that does not exit within 5 seconds is ended with its whole group, and the
        // status of that end is reported.
        auto status = TestKit::waitForExit(child, std::chrono::seconds(5));
        run.status = status ? TestKit::exitStatus(*status) : TestKit::exitStatus(TestKit::endGroup(child));
        // The terminal turns each line feed into carriage return and line feed; removing the
        // former lets the tests compare plain lines.
        run.err.erase(std::remove(run.err.begin(), run.err.end(), '\r'), run.err.end());
        return run;
    }
};

// Progress goes to standard error only when it is a terminal; the reply stays as it is.
TEST_F(RankCommands, LongCommandsTellATerminalHowFarTheyHaveCome) {
    track({"alpha", "beta", "gamma", "delta"});
    results = {{"alpha", {"123"}}};
    const std::string reply = R"({"checked":4,"due":4,"errors":0,"lookups":1,"ok":true,"shallow":0,)"
                              R"("throttle_hits":0,"throttled":false})" "\n";
    auto run = engineAtTerminal({"ranks", "123", "US"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, reply);
    EXPECT_EQ(run.err, "ranks: 123 US 0/4\nranks: 123 US 1/4\nranks: 123 US 2/4\nranks: 123 US 3/4\n"
                       "ranks: 123 US 4/4\n");

    // Clears today's results so that the four terms are due again; otherwise the next run would
    // find them already checked.
    temp.seed("DELETE FROM ranks; DELETE FROM serp;");
    auto piped = engine({"ranks", "123", "US"});
    EXPECT_EQ(piped.out, reply);
    EXPECT_EQ(piped.err, "");

    temp.seed("DELETE FROM ranks; DELETE FROM serp;");
    run = engineAtTerminal({"catchup"});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find(R"("checked":4)"), std::string::npos) << run.out;
    // Just the last progress line is checked for catchup and serp-fill.
    EXPECT_TRUE(run.err.ends_with("catchup: 123 US 4/4\n")) << run.err;

    temp.seed("DELETE FROM ranks; DELETE FROM serp;");
    // The country is given in lower case here, yet progress names it in capitals.
    run = engineAtTerminal({"serp-fill", "123", "us"});
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.err.ends_with("serp-fill: 123 US 4/4\n")) << run.err;
}

TEST_F(RankCommands, RanksRepliesWithItsCountsAndRowsLand) {
    track({"photo", "editor"});
    // Each term lists the app ids the fake store answers with, in rank order: 123 comes second for
    // photo and is absent for editor.
    results = {{"photo", {"9", "123"}}, {"editor", {"9"}}};
    auto run = engine({"ranks", "123", "US", "--max", "25"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, R"({"checked":2,"due":2,"errors":0,"lookups":1,"ok":true,"shallow":0,"throttle_hits":0,)"
                       R"("throttled":false})" "\n");
    // A missing rank is stored as NULL, which the shell prints as nothing: "editor||1" means
    // unranked among one result.
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, rank, results FROM ranks ORDER BY term"), "editor||1\nphoto|2|2\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, json_extract(top, '$[0].name') FROM serp ORDER BY term"),
              "editor|App 9\nphoto|App 9\n");
    EXPECT_EQ(engine({"ranks", "123", "us", "--max", "x"}).out,
              R"({"error":"ValueError: invalid literal for int() with base 10: 'x'","ok":false})" "\n");
}

TEST_F(RankCommands, SerpFillTakesTheTermsAroundItsOption) {
    track({"photo"});
    // "20" has results of its own, so if the value of --max were taken as a term, it would show up
    // in the counts and in serp.
    results = {{"photo", {"123"}}, {"editor", {"5"}}, {"20", {"5"}}};
    auto run = engine({"serp-fill", "123", "us", "photo", "--max", "20", "editor"});
    EXPECT_EQ(run.out, R"({"app_id":"123","cc":"us","due":2,"errors":0,"filled":2,"missing":2,"ok":true})" "\n");
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term FROM serp ORDER BY term"), "editor\nphoto\n");
    // editor is filled into serp but is not tracked, so it gets no row in ranks.
    EXPECT_EQ(sqliteShell(temp.path(), "SELECT term, rank FROM ranks"), "photo|1\n");
    // Without a country the command answers with an error reply.
    EXPECT_EQ(engine({"serp-fill", "123"}).out, R"({"error":"IndexError: list index out of range","ok":false})" "\n");
}

TEST_F(RankCommands, CatchupAndListReadBackTheDay) {
    track({"photo"});
    results = {{"photo", {"123"}}};
    auto catchup = engine({"catchup"});
    Engine::Value reply = Engine::Value::parse(catchup.out);
    EXPECT_EQ(reply["pairs"][0]["checked"], 1);
    // The first catchup has already checked the day's terms, so the second reports a skip.
    EXPECT_EQ(engine({"catchup"}).out.find(R"("skipped":true)") != std::string::npos, true);

    // The country given as "US" comes back in lower case, and the terms carry the rank and leader
    // that catchup stored.
    Engine::Value list = Engine::Value::parse(engine({"list", "123", "US"}).out);
    EXPECT_EQ(list["cc"], "us");
    EXPECT_EQ(list["terms"][0]["rank"], 1);
    EXPECT_EQ(list["terms"][0]["leader"], "App 123");
    EXPECT_EQ(list["stale"]["is_stale"], false);
}

}  // namespace
