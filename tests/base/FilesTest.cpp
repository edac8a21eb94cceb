/*
 * Checks writing to an open descriptor and replacing a file as a whole, against real files in a
 * temporary folder. Success is judged by contents, permission bits and the number of entries left
 * in the folder. Failures are provoked by a missing folder, a folder in the target's place and a
 * lowered file size limit, and the old file must survive them unchanged.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>

#include "base/Files.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

std::size_t entries(const fs::path& folder) {
    std::size_t count = 0;
    // Counts direct children only; what lies inside a subfolder is not counted.
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
    return count;
}

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    // Drops the file type bits and keeps the permissions with the set-id and sticky bits.
    return info.st_mode & 07777;
}

TEST(Files, WriteAllWritesEverythingOrSaysWhy) {
    TestKit::TempDir dir;
    const auto file = dir / "out";
    const std::string bytes(3 << 20, 'b');  // several writes' worth on most systems
    int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(Files::writeAll(fd, bytes), 0);
    ::close(fd);
    EXPECT_EQ(TestKit::readFile(file), bytes);

    EXPECT_EQ(Files::writeAll(fd, "x"), EBADF);  // closed above
    // A descriptor that is open but not for writing gives the same error as a closed one.
    int readOnly = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_EQ(Files::writeAll(readOnly, "x"), EBADF);
    ::close(readOnly);
}

TEST(Files, WriteAtomicallyReplacesTheFileInTheGivenMode) {
    TestKit::TempDir dir;
    const auto file = dir / "result.json";
    struct Case {
        mode_t mode;
        std::string bytes;
    } cases[] = {{0600, "first"}, {0644, ""}, {0640, std::string(100000, 'z')}};
    // A tight umask must not narrow the mode asked for.
    mode_t previous = ::umask(077);
    // The rows share one file, so the first creates it and the later two replace what the row
    // before left, once with nothing at all.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Files::writeAtomically(file, c.bytes, c.mode);
        EXPECT_EQ(TestKit::readFile(file), c.bytes);
        EXPECT_EQ(modeOf(file), c.mode);
        EXPECT_EQ(entries(dir.path()), 1u);  // no temporary file left beside it
    }
    ::umask(previous);
}

// Lowers the largest file this process may write, so a write fails part way.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // Past the limit the system sends SIGXFSZ, which ends the process by default. Ignored, it
        // lets the write fail with EFBIG instead.
        previous_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        // Only the soft limit drops. The hard one stays, so the destructor may raise the soft one
        // again.
        lower.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    sighandler_t previous_;
};

TEST(Files, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    TestKit::TempDir dir;
    const auto file = dir / "keep.csv";
    struct Case {
        const char* name;
        fs::path target;
        int error;
    } cases[] = {
        {"folder missing", dir / "missing" / "keep.csv", ENOENT},
        {"a folder in the way", dir / "busy", EISDIR},
        {"the write fails part way", file, EFBIG},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::writeFile(file, "old contents");
        ::chmod(file.c_str(), 0644);
        // The folder is not empty, so it can't be mistaken for something a file may replace.
        fs::create_directories(dir / "busy" / "inside");
        try {
            // Lives inside the try block, so unwinding restores the limit before the handler runs
            // and before the next row writes its files.
            std::optional<FileSizeLimit> limit;
            // With 1000 bytes allowed and 5000 to write, the failure comes after some bytes may
            // already be out.
            if (c.error == EFBIG) limit.emplace(1000);
            Files::writeAtomically(c.target, std::string(5000, 'n'), 0600);
            ADD_FAILURE() << "no failure";
        } catch (const Files::WriteFailure& failure) {
            EXPECT_EQ(failure.error(), c.error);
            EXPECT_NE(std::string(failure.what()).find("cannot write " + c.target.string() + ": "), std::string::npos)
                << failure.what();
        }
        EXPECT_EQ(TestKit::readFile(file), "old contents");
        // The failed call asked for 0600, so 0644 shows that the old file's mode was left alone
        // too.
        EXPECT_EQ(modeOf(file), 0644u);
        EXPECT_TRUE(fs::is_directory(dir / "busy" / "inside"));
        EXPECT_EQ(entries(dir.path()), 2u);  // keep.csv and busy
    }
}

}  // namespace
