// The test kit's own promises: a program that a test waits on is given up
// after a bound, and a test program's day does not change while it runs.

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "support/LockHolder.h"
#include "support/RefusingPort.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono_literals;

TEST(TestKit, ProgramPastItsBoundIsKilledWithItsGroupAndReportedWithItsOutput) {
    TestKit::TempDir dir;
    const auto pidFile = dir / "grandchild";
    ::testing::TestPartResultArray failures;
    TestKit::Run run;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
        run = TestKit::runProgram({"/bin/sh", "-c", "sleep 60 & echo $! > '" + pidFile.string() + "'; echo started; "
                                                    "echo trouble >&2; wait"},
                                  {}, std::nullopt, 500ms);
    }
    ASSERT_EQ(failures.size(), 1);
    std::string message = failures.GetTestPartResult(0).message();
    EXPECT_NE(message.find("/bin/sh did not finish within 500 ms and was killed (status 137)"), std::string::npos)
        << message;
    EXPECT_NE(message.find("standard output so far:\nstarted\n"), std::string::npos) << message;
    EXPECT_NE(message.find("standard error so far:\ntrouble\n"), std::string::npos) << message;
    EXPECT_EQ(run.status, 128 + SIGKILL);
    EXPECT_EQ(run.out, "started\n");
    EXPECT_EQ(run.err, "trouble\n");

    // What the program started went with it: the descriptor of a process that
    // has ended is readable at once (and there is none for one already reaped).
    pid_t grandchild = std::stoi(TestKit::readFile(pidFile));
    int handle = static_cast<int>(syscall(SYS_pidfd_open, grandchild, 0));
    if (handle >= 0) {
        EXPECT_TRUE(TestKit::awaitReadable(handle, std::chrono::steady_clock::now() + 10s)) << "sleep " << grandchild;
        close(handle);
    }
}

TEST(TestKit, LockHolderThatNeverLocksIsEndedAndReported) {
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"sh", "-c", "echo waiting; exec sleep 60"}, "sh did not lock within 300 ms (status 137, output \"waiting\n\")"},
        {{"sh", "-c", "echo busy; exit 3"}, "sh did not lock (status 3, output \"busy\n\")"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.back());
        try {
            TestKit::LockHolder holder(c.arguments, 300ms);
            ADD_FAILURE() << "the holder locked";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), c.message);
        }
    }
}

TEST(TestKit, RefusingPortRefusesAndCannotBeTaken) {
    TestKit::RefusingPort held;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(held.port()));
    auto attempt = [&](auto&& call) {
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        // As a fake's server sets them.
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes);
        int result = call(fd) == 0 ? 0 : errno;
        ::close(fd);
        return result;
    };
    EXPECT_EQ(attempt([&](int fd) { return ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address); }),
              ECONNREFUSED);
    EXPECT_EQ(attempt([&](int fd) { return ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address); }),
              EADDRINUSE);
}

TEST(TestKit, TestProgramsKeepTheirDayAwayFromMidnight) {
    struct Case {
        const char* start;  // UTC; Berlin is an hour ahead in winter, two in summer
        std::chrono::seconds offset;
    };
    const Case cases[] = {
        {"2026-03-01T11:00:00", 0s},     // noon
        {"2026-03-01T22:45:00", 0s},     // a quarter of an hour left
        {"2026-03-01T22:50:00", -300s},  // 23:50
        {"2026-03-01T22:59:59", -899s},  // 23:59:59
        {"2026-03-01T23:00:00", 0s},     // the next day has begun
        {"2026-03-31T21:58:00", -780s},  // 23:58 summer time, at the end of a month
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start);
        EXPECT_EQ(TestKit::dayKeepingOffset(TestKit::utc(c.start)), c.offset);
    }
}

}  // namespace
