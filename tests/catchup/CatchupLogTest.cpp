/*
 * Writes to a log in a temporary folder with a fixed time and compares the file's whole text, so
 * an expected line is the UTC stamp, a space, the message and a newline. Oversized files are made
 * directly with `writeFile`; a single write then shows whether the log was appended to or
 * restarted.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "base/LogFile.h"
#include "catchup/CatchupLog.h"
#include "support/TestKit.h"

namespace {

TEST(CatchupLog, LinesAndTheSizeLimit) {
    TestKit::TempDir dir;
    const auto file = dir / "rank-catchup.log";
    const auto date = TestKit::utc("2026-03-02T05:40:07");
    EXPECT_EQ(LogFile::timeStamp(date), "2026-03-02T05:40:07Z");

    CatchupLog::write(file, "pass 4: done(checked: 12, filled: 3)", date);
    CatchupLog::write(file, "pass 5: fresh", date);
    EXPECT_EQ(TestKit::readFile(file),
              "2026-03-02T05:40:07Z pass 4: done(checked: 12, filled: 3)\n2026-03-02T05:40:07Z pass 5: fresh\n");

    // The size is judged before the write: at 256000 bytes the 35-byte line is appended and gives
    // 256035, while at 256001 the new line is all the file holds.
    struct Case {
        std::size_t size;
        bool restarted;
    } cases[] = {{256000, false}, {256001, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TestKit::writeFile(file, std::string(c.size, 'x'));
        CatchupLog::write(file, "pass 6: fresh", date);
        std::string text = TestKit::readFile(file);
        const std::string line = "2026-03-02T05:40:07Z pass 6: fresh\n";
        EXPECT_EQ(text.size(), c.restarted ? line.size() : c.size + line.size());
        EXPECT_EQ(text.substr(text.size() - line.size()), line);
    }

    // A folder that cannot hold the log: nothing happens, nothing throws.
    CatchupLog::write(dir / "missing" / "rank-catchup.log", "pass 7: fresh", date);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(CatchupLog, PrivateAndThePreviousPassesKeptOnRestart) {
    TestKit::TempDir dir;
    const auto file = dir / "rank-catchup.log";
    const auto date = TestKit::utc("2026-03-02T05:40:07");
    CatchupLog::write(file, "pass 1: fresh", date);
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask 07777 takes in the set-id and sticky bits too, so these must also be clear.
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    TestKit::writeFile(file, std::string(256001, 'x'));
    CatchupLog::write(file, "pass 2: fresh", date);
    // A restart keeps the old text whole under `.1`.
    EXPECT_EQ(TestKit::readFile(file.string() + ".1"), std::string(256001, 'x'));
}

TEST(CatchupLog, LivesBesideTheDatabase) {
    setenv("VT_DB", "/tmp/somewhere/else/keywords.sqlite", 1);
    EXPECT_EQ(CatchupLog::location(), "/tmp/somewhere/else/rank-catchup.log");
    unsetenv("VT_DB");
}

}  // namespace
