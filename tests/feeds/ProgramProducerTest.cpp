/*
 * Runs a real shell script as the feed producer and checks what it receives, how its answer comes
 * back and how it is stopped. The fixture writes the script and a preferences file naming it into
 * temporary directories, and points environment variables at them before a producer is used. A
 * test then calls `produce`, directly or through the runner, with a command word that selects the
 * script's behaviour. Long-running commands leave their pid in a marker file, which the clocks,
 * cancel callbacks and watchdog use to tell that the program is running.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "feeds/DecisionRecords.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedTestSupport.h"
#include "feeds/ProgramProducer.h"
#include "feeds/TodayRecords.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono;

// The producer stand-in: $1 is the script name, $2 the command word.
const char* kScript = R"(#!/bin/sh
printf '%s\0' "$@" > "$FEED_ARGS_FILE"
mark() { echo $$ > "$1.tmp"; mv "$1.tmp" "$1"; }
case "$2" in
  today) printf '{"ok":true,"day":"2026-03-04","apps":[{"app_id":"1","slug":"s","name":"Sleep","cc":"us","top10":2,"tracked":9}]}' ;;
  decide) echo "first line" >&2; echo "producer: the ads token expired" >&2; echo "" >&2; exit 3 ;;
  stall) echo "producer: still waiting for the ads console" >&2; mark "$3"; exec sleep 30 ;;
  cut) echo "producer: still waiting for the ads console" >&2; printf 'producer: the ads' >&2
       mark "$3"; exec sleep 30 ;;
  shots) head -c 5000 /dev/zero | tr '\0' 'x' ;;
  flood) mark "$3"; exec yes 'producer: flooding' ;;
  chatter) mark "$3"; exec yes 'producer: still busy' >&2 ;;
  silent) mark "$3"; exec sleep 30 ;;
  cpp) exit 4 ;;
  *) echo "unknown feed $2" >&2; exit 2 ;;
esac
)";

// Reads as the start time until the program has left its marker, then a
// minute and a second later: the time limit passes exactly then.
class MarkerClock : public Clock {
public:
    explicit MarkerClock(std::filesystem::path marker) : marker_(std::move(marker)) {}
    system_clock::time_point now() const override {
        // Time jumps instead of flowing: the elapsed time is either 0 or 61 seconds, just past the
        // default limit of 60, so no test has to wait a real minute.
        return start_ + (std::filesystem::exists(marker_) ? seconds(61) : seconds(0));
    }
    bool sleep(milliseconds, std::stop_token) const override { return false; }

private:
    std::filesystem::path marker_;
    system_clock::time_point start_ = system_clock::now();
};

// Reads the start time until it has been read `readings` times, then a
// minute and a second later.
class CountingClock : public Clock {
public:
    explicit CountingClock(int readings) : left_(readings) {}
    // With `readings` 2, the first two calls bring the counter to 1 and 0 and give the start time;
    // the third brings it to -1 and gives 61 seconds more.
    system_clock::time_point now() const override { return start_ + (--left_ < 0 ? seconds(61) : seconds(0)); }
    bool sleep(milliseconds, std::stop_token) const override { return false; }

private:
    // Mutable because `now()` is const yet has to count its calls.
    mutable std::atomic<int> left_;
    system_clock::time_point start_ = system_clock::now();
};

// A figure of this process from /proc/self/status, in bytes.
std::size_t processBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    // A line such as "VmRSS:   2048 kB" matches the key plus colon; `stoull` skips the blanks and
    // stops at the unit, giving 2048 * 1024 = 2097152. An absent key gives 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(key + ":", 0) == 0) return std::stoull(line.substr(key.size() + 1)) * 1024;
    return 0;
}

// Stops the producer's group (its pid is in the marker) once this process has
// grown by `growth` bytes or `bound` has passed, so that a producer the
// program fails to stop ends the test instead of filling the machine's memory.
class Watchdog {
public:
    // The limit is worked out in the lambda's capture, on the constructing thread, so the baseline
    // is taken before the constructor returns and the program starts.
    Watchdog(std::filesystem::path marker, std::size_t growth, milliseconds bound)
        : thread_([this, marker = std::move(marker), limit = processBytes("VmRSS") + growth, bound] {
              auto until = steady_clock::now() + bound;
              std::unique_lock lock(mutex_);
              while (!done_) {
                  // Waiting releases the mutex, which lets `stop()` set `done_`. An early wakeup
                  // does no harm, as all conditions are checked again.
                  wake_.wait_for(lock, milliseconds(5));
                  if (done_ || (processBytes("VmRSS") < limit && steady_clock::now() < until)) continue;
                  // A negative pid signals the whole process group, so children of the script go
                  // too. Without a marker there is no pid to signal, but the watchdog still counts
                  // as fired.
                  if (std::filesystem::exists(marker)) kill(-std::stoi(TestKit::readFile(marker)), SIGKILL);
                  fired_ = true;
                  return;
              }
          }) {}
    ~Watchdog() { stop(); }

    // True when it had to step in.
    bool stop() {
        {
            // The lock is held only while setting the flag: joining with it held would deadlock,
            // because the thread needs the mutex to return from its wait.
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_all();
        // Tests call `stop()` and the destructor calls it again; the second call finds nothing to
        // join. After the join `fired_` can be read without the lock.
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false;
    bool fired_ = false;
    // Declared last so that the mutex, condition variable and flags exist before the thread starts
    // using them.
    std::thread thread_;
};

class ProgramProducerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied because a later `setenv` may invalidate the pointer. An empty
        // optional records that the variable was unset, so that `TearDown` removes it instead of
        // leaving it empty.
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        previousConfig_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        script_ = dir_ / "producer.sh";
        TestKit::writeFile(script_, kScript);
        chmod(script_.c_str(), 0700);
        argsFile_ = dir_ / "args";
        setenv("FEED_ARGS_FILE", argsFile_.c_str(), 1);
        setProgram(script_.string());
    }
    void TearDown() override {
        unsetenv("FEED_ARGS_FILE");
        if (previousConfig_) setenv("XDG_CONFIG_HOME", previousConfig_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    // Written by hand, so the test also pins where the preferences file lives.
    void setProgram(const std::string& path) const {
        std::filesystem::create_directories(config_.path() / "Ostralyn");
        TestKit::writeFile(config_.path() / "Ostralyn" / "Ostralyn.conf", "[General]\nfeeds.producer=" + path + "\n");
    }

    std::vector<std::string> receivedArgs() const {
        std::string bytes = TestKit::readFile(argsFile_);
        std::vector<std::string> out;
        std::size_t start = 0;
        // Each argument ends in a NUL, so empty ones and those with line breaks survive:
        // "today\0\0" gives "today" and "".
        for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
            out.push_back(bytes.substr(start, end - start));
        return out;
    }

    // A call that succeeds yields "(no failure)", which shows up as a plain mismatch in the
    // caller's comparison. Exceptions of other types pass through and fail the test.
    static std::string failureOf(ProgramProducer& producer, const std::string& script, const Engine::Command& args,
                                 const FeedProducer::Cancelled& cancelled = {}) {
        try {
            producer.produce(script, args, cancelled);
        } catch (const Feed::Failure& failure) {
            return failure.message();
        }
        return "(no failure)";
    }

    TestKit::TempDir config_;
    std::optional<std::string> previousConfig_;
    TestKit::TempDir dir_;
    std::filesystem::path script_;
    std::filesystem::path argsFile_;
};

TEST_F(ProgramProducerTest, ArgumentsArriveAsGivenWithoutAShell) {
    ProgramProducer producer;
    // A shell would expand, split or drop several of these; the list must arrive unchanged,
    // including the empty last argument.
    Engine::Command args{"today", "two words", "$(touch pwned)", "*", "quote\"d", "line\nbreak", ""};
    std::string reply = producer.produce("today.py", args, {});
    EXPECT_EQ(reply.substr(0, 12), R"({"ok":true,")");
    std::vector<std::string> expected{"today.py"};
    expected.insert(expected.end(), args.begin(), args.end());
    EXPECT_EQ(receivedArgs(), expected);
    EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ProgramProducerTest, RunnerDecodesTheProgramsReply) {
    FeedErrors ring;
    // The engine callback throws, so a decoded reply can only have come from the producer program.
    FeedRunner runner([](const Engine::Command&) -> std::string { throw Engine::Failure("not the engine"); },
                      std::make_shared<ProgramProducer>(), ring);
    auto future = runner.run<TodayFeed>({"today"}, "today.py");
    future.waitForFinished();
    ASSERT_EQ(future.resultCount(), 1);
    TodayFeed feed = future.takeResult();
    EXPECT_EQ(feed.day, "2026-03-04");
    ASSERT_EQ(feed.apps->size(), 1u);
    EXPECT_EQ((*feed.apps)[0].tracked, 9);

    auto failed = runner.run<DecideResult>({"decide", "d1", "approve"}, "team.py");
    EXPECT_THROW(failed.waitForFinished(), Feed::Failure);
    // One line after two runs: the successful one left nothing in the ring. The comparison below
    // skips the line's first eight characters.
    ASSERT_EQ(ring.lines().size(), 1u);
    EXPECT_EQ(ring.lines()[0].substr(8), " team.py decide: producer: the ads token expired");
}

TEST_F(ProgramProducerTest, FailuresCarryTheLastLineOfStandardError) {
    ProgramProducer producer;
    // The script ends with an empty line, which is passed over for the last one with text. `cpp`
    // prints nothing, so the exit status is reported instead; the unknown command exits with 2,
    // but its text takes precedence.
    EXPECT_EQ(failureOf(producer, "team.py", {"decide", "d1", "approve"}), "producer: the ads token expired");
    EXPECT_EQ(failureOf(producer, "feed.py", {"cpp", "12"}), "The feed producer stopped with exit status 4.");
    EXPECT_EQ(failureOf(producer, "feed.py", {"nothing"}), "unknown feed nothing");
}

TEST_F(ProgramProducerTest, TimeLimitStopsTheProgram) {
    struct Case {
        const char* command;
        std::string failure;
    };
    // A line still unfinished when the program is stopped may be cut short: the whole one before it counts.
    const Case cases[] = {
        {"stall", "producer: still waiting for the ads console"},
        {"cut", "producer: still waiting for the ads console"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Each case needs its own marker: with a shared one, the second clock would find it
        // already there and start past the limit.
        auto marker = dir_ / (std::string(c.command) + ".pid");
        MarkerClock clock(marker);
        ProgramProducer producer(ProgramProducer::Limits{}, &clock);
        EXPECT_EQ(failureOf(producer, "feed.py", {c.command, marker.string()}), c.failure);
        // The script writes its pid before `exec`, which keeps it, so this is also the pid of
        // `sleep`. Signal 0 only tests for existence and would still succeed on a zombie, so ESRCH
        // shows that the child was reaped.
        pid_t child = std::stoi(TestKit::readFile(marker));
        EXPECT_EQ(kill(child, 0), -1);  // stopped and reaped
        EXPECT_EQ(errno, ESRCH);
    }
}

TEST_F(ProgramProducerTest, SilentProgramIsStoppedAtTheLimitOnTheFakeClock) {
    auto marker = dir_ / "marker";
    Fakes::FakeClock clock;
    ProgramProducer producer(ProgramProducer::Limits{}, &clock);
    // Once the program runs, time moves to a second before the limit, and
    // after a few more looks to the limit itself.
    int looks = 0;
    // The producer polls this callback, which serves here to move the clock and never cancels. The
    // first look after the marker adds 59 seconds, the third adds 1, making exactly 60.
    auto cancelled = [&] {
        if (!std::filesystem::exists(marker)) return false;
        if (looks == 0) clock.advance(seconds(59));
        if (++looks == 3) clock.advance(seconds(1));
        return false;
    };
    EXPECT_EQ(failureOf(producer, "feed.py", {"silent", marker.string()}, cancelled),
              "The feed producer did not answer within 60 seconds.");
    // The program survived the looks at 59 seconds, and no further look followed once the limit
    // was reached.
    EXPECT_EQ(looks, 3);
    pid_t child = std::stoi(TestKit::readFile(marker));
    EXPECT_EQ(kill(child, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

// A program that writes without end is stopped while it writes, and what is
// kept of its output stays bounded: standard output up to the cap, standard
// error its last lines.
TEST_F(ProgramProducerTest, EndlessWritersAreStoppedWithBoundedMemory) {
    const std::size_t cap = std::size_t{16} << 20;
    struct Case {
        const char* command;
        int clockReadings;  // before the time limit passes; 0: the system clock
        std::size_t growth; // at most, of the process's peak memory
        std::string failure;
    };
    // `flood` overruns standard output and may grow by 24 MiB for a 16 MiB cap. `chatter` fills
    // only standard error, so it runs until the clock's 2000 readings are used up and may grow by
    // just 4 MiB.
    const Case cases[] = {
        {"flood", 0, cap + cap / 2, "The feed producer's answer is larger than 16 MiB."},
        {"chatter", 2000, 4u << 20, "producer: still busy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        auto marker = dir_ / (std::string(c.command) + ".pid");
        std::optional<CountingClock> clock;
        if (c.clockReadings) clock.emplace(c.clockReadings);
        ProgramProducer producer(ProgramProducer::Limits{}, clock ? &*clock : nullptr);

        // Peak memory from here on (writing 5 resets the high-water mark).
        std::ofstream("/proc/self/clear_refs") << "5";
        // The baseline is the current size, because the reset brings the peak down to it. The
        // temporary stream above has already been flushed and closed.
        std::size_t before = processBytes("VmRSS");
        // Its bounds, 32 MiB and 5 seconds, are wider than the growth allowed to either case, so a
        // moderate excess fails the comparison below without the watchdog stepping in.
        Watchdog watchdog(marker, 2 * cap, seconds(5));
        auto started = steady_clock::now();
        std::string failure = failureOf(producer, "feed.py", {c.command, marker.string()});
        auto took = duration_cast<milliseconds>(steady_clock::now() - started);
        EXPECT_FALSE(watchdog.stop()) << "not stopped within 5 s or 32 MiB";
        std::size_t growth = processBytes("VmHWM") - before;

        EXPECT_EQ(failure, c.failure);
        EXPECT_LT(growth, c.growth);
        pid_t child = std::stoi(TestKit::readFile(marker));
        EXPECT_EQ(kill(child, 0), -1);
        EXPECT_EQ(errno, ESRCH);
        RecordProperty(std::string(c.command) + "_ms", static_cast<int>(took.count()));
        RecordProperty(std::string(c.command) + "_growth_kib", static_cast<int>(growth >> 10));
    }
}

TEST_F(ProgramProducerTest, CancellationStopsTheProgram) {
    auto marker = dir_ / "marker";
    ProgramProducer producer;
    // `stall` writes to standard error before its marker, so a line is already there when this
    // turns true; the cancellation message must still win over it.
    auto cancelled = [&] { return std::filesystem::exists(marker); };
    EXPECT_EQ(failureOf(producer, "feed.py", {"stall", marker.string()}, cancelled), "The feed request was cancelled.");
    pid_t child = std::stoi(TestKit::readFile(marker));
    EXPECT_EQ(kill(child, 0), -1);
}

TEST_F(ProgramProducerTest, OutputIsCapped) {
    ProgramProducer small(ProgramProducer::Limits{seconds(60), 1000});
    EXPECT_EQ(failureOf(small, "feed.py", {"shots", "12", "en-US"}),
              "The feed producer's answer is larger than 1000 bytes.");
    // The cap is inclusive: `shots` writes 5000 bytes, which a limit of 5000 lets through whole.
    ProgramProducer roomy(ProgramProducer::Limits{seconds(60), 5000});
    EXPECT_EQ(roomy.produce("feed.py", {"shots", "12", "en-US"}, {}).size(), 5000u);
}

TEST_F(ProgramProducerTest, WithoutAUsableProgramItFailsAtOnce) {
    setProgram("");
    ProgramProducer producer;
    EXPECT_EQ(failureOf(producer, "today.py", {"today"}), "No feed producer is set up for the today feed.");
    // Without a command word the message falls back to the script name.
    EXPECT_EQ(failureOf(producer, "team.py", {}), "No feed producer is set up for the team.py feed.");
    // The same producer object is kept while the preference changes, so the setting must be read
    // afresh for each request, not just at construction.
    setProgram("producer.sh");
    EXPECT_EQ(failureOf(producer, "today.py", {"today"}), "The feed producer must be set as an absolute path.");
    setProgram((dir_ / "missing.sh").string());
    EXPECT_EQ(failureOf(producer, "today.py", {"today"}),
              "The feed producer " + (dir_ / "missing.sh").string() + " couldn't be started: No such file or directory.");
}

}  // namespace
