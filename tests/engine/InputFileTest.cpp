/*
 * Tests how the engine reads files named by the user: regular files up to a size cap are read,
 * also through symbolic links, and anything else is refused with a message instead of being waited
 * on. The cases go through readInputFile itself, then through the put-pop command, and last
 * through the built executable. Fifo supplies the input that could block a careless reader, and
 * its watchdog turns such a hang into a failed check at finish(). Sparse files test the size
 * limits without filling the disk.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "engine/InputFile.h"
#include "support/TestKit.h"

using Engine::Value;

namespace {

// A FIFO nobody writes to. A reader still waiting for a writer when the
// bound passes gets one (opened and closed at once, so it reads an end of
// file): a reader that blocks fails the test instead of hanging it.
class Fifo {
public:
    explicit Fifo(std::filesystem::path path) : path_(std::move(path)) {
        // Fails before the watchdog starts, so no running thread is left behind by a constructor
        // that throws.
        if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
        watchdog_ = std::thread([this] {
            std::unique_lock lock(mutex_);
            // Waits up to 30 seconds. The condition is also checked before waiting, so a finish()
            // that comes before this thread has taken the lock is not missed.
            if (changed_.wait_for(lock, std::chrono::seconds(30), [this] { return finished_; })) return;
            released_ = true;
            // Opening a FIFO for writing with O_NONBLOCK fails at once when no reader has it open,
            // so the watchdog cannot hang itself. With a reader waiting in open(), it succeeds and
            // lets that reader go on.
            int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) ::close(fd);
        });
    }
    ~Fifo() {
        // Wakes the watchdog first; otherwise join() would last until its 30 seconds are over. The
        // test has often called finish() already, and a second call does no harm.
        finish();
        watchdog_.join();
    }
    const std::filesystem::path& path() const { return path_; }
    // Ends the watch; true when a writer had to release a blocked reader.
    bool finish() {
        std::lock_guard lock(mutex_);
        finished_ = true;
        changed_.notify_all();
        return released_;
    }

private:
    std::filesystem::path path_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool finished_ = false, released_ = false;
    std::thread watchdog_;
};

// A file of `size` zero bytes that takes no room on disk.
void sparseFile(const std::filesystem::path& path, std::uintmax_t size) {
    TestKit::writeFile(path, "");
    // Resizing needs an existing file, hence the empty one written first; the added bytes read as
    // zeros.
    std::filesystem::resize_file(path, size);
}

std::string opened(const std::filesystem::path& path, const std::string& why) {
    // The curly quotes and the apostrophe belong to the message and are compared byte for byte.
    return "The file “" + path.string() + "” couldn’t be opened: " + why + ".";
}

TEST(InputFile, ReadsOnlyRegularFilesUpToTheCap) {
    TestKit::TempDir dir;
    constexpr std::uintmax_t kMiB = 1024 * 1024;
    TestKit::writeFile(dir / "regular", "abc");
    std::filesystem::create_symlink(dir / "regular", dir / "link");
    std::filesystem::create_directory(dir / "folder");
    // The cap is inclusive: exactly 1 MiB is read, one byte more is refused.
    sparseFile(dir / "exact", kMiB);
    sparseFile(dir / "oversize", kMiB + 1);
    Fifo fifo(dir / "fifo");
    std::filesystem::create_symlink(dir / "fifo", dir / "link-to-fifo");
    std::filesystem::create_symlink(dir / "absent", dir / "dangling");

    struct Case {
        std::filesystem::path path;
        std::string bytes;    // when read
        std::string failure;  // when refused
    };
    // Links are judged by what they point to, so a link to a FIFO is refused like the FIFO and a
    // dangling one is reported as missing. A directory gets the system's own error text instead of
    // the one for special files.
    const Case cases[] = {
        {dir / "regular", "abc", ""},
        {dir / "link", "abc", ""},
        {dir / "exact", std::string(kMiB, '\0'), ""},
        {dir / "absent", "", opened(dir / "absent", "No such file or directory")},
        {dir / "dangling", "", opened(dir / "dangling", "No such file or directory")},
        {dir / "fifo", "", opened(dir / "fifo", "it is not a regular file")},
        {dir / "link-to-fifo", "", opened(dir / "link-to-fifo", "it is not a regular file")},
        {"/dev/null", "", opened("/dev/null", "it is not a regular file")},
        {dir / "folder", "", opened(dir / "folder", "Is a directory")},
        {dir / "oversize", "", "The file “" + (dir / "oversize").string() + "” couldn’t be read: it is larger than 1 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        // New for each case, so a refused read must leave it empty.
        std::string bytes;
        EXPECT_EQ(TestKit::failureOf([&] { bytes = Engine::readInputFile(c.path, 1); }),
                  c.failure.empty() ? "(no failure)" : c.failure);
        EXPECT_EQ(bytes, c.bytes);
    }
    // False means that no reader had to be freed: the FIFO was refused without waiting for a
    // writer.
    EXPECT_FALSE(fifo.finish());
}

TEST(InputFile, PutPopTakesARowsFileOfUpTo64MiB) {
    TestKit::TempDir dir;
    TestKit::TempDatabase temp;
    auto db = temp.open();
    TestKit::writeFile(dir / "rows.json", R"([{"term":"cat","pop":7}])");
    std::filesystem::create_symlink(dir / "rows.json", dir / "link.json");
    sparseFile(dir / "huge.json", 64 * 1024 * 1024 + 1);
    Fifo fifo(dir / "rows.fifo");

    struct Case {
        std::filesystem::path path;
        std::string failure;
    };
    // The readable link comes first, so the refusals after it run against a table that already
    // holds its row.
    const Case cases[] = {
        {dir / "link.json", ""},
        {fifo.path(), opened(fifo.path(), "it is not a regular file")},
        {"/dev/null", opened("/dev/null", "it is not a regular file")},
        {dir / "huge.json", "The file “" + (dir / "huge.json").string() + "” couldn’t be read: it is larger than 64 MiB."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        EXPECT_EQ(TestKit::failureOf([&] { Engine::dispatch({"put-pop", "us", c.path.string()}, db.get()); }),
                  c.failure.empty() ? "(no failure)" : c.failure);
    }
    EXPECT_FALSE(fifo.finish());
    // The row from the link is still there alone: the refused files neither added to it nor
    // cleared it.
    EXPECT_EQ(temp.rows("SELECT term, pop FROM console_pop"), std::vector<std::string>{"cat|7"});
}

TEST(InputFile, EndToEndPutPopRefusesAFifoWithoutWaiting) {
    TestKit::TempDir dir;
    TestKit::TempDatabase temp;
    Fifo fifo(dir / "rows.fifo");
    auto run = TestKit::ostralyn({"--engine", "put-pop", "us", fifo.path().string()}, {{"VT_DB", temp.path().string()}});
    EXPECT_FALSE(fifo.finish());
    // A refusal is told in the reply, with "ok" false, and not in the exit status.
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(Value::parse(run.out), (Value{{"error", opened(fifo.path(), "it is not a regular file")}, {"ok", false}}));
}

}  // namespace
