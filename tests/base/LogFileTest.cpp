/*
 * Checks the log's time stamp, the permissions of what it creates, and its rotation by size.
 * Appending takes a choice between making the folder and requiring it, and an optional limit
 * beyond which the current file moves to a ".1" name before the new line is written.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "base/LogFile.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

mode_t modeOf(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

TEST(LogFile, TimeStampIsUtcToTheSecond) {
    struct Case {
        const char* at;
        const char* stamp;
    } cases[] = {{"2026-03-02T05:40:07", "2026-03-02T05:40:07Z"}, {"1999-12-31T23:59:59", "1999-12-31T23:59:59Z"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        // The added 999 milliseconds must be cut off, not rounded up to the next second.
        EXPECT_EQ(LogFile::timeStamp(TestKit::utc(c.at) + std::chrono::milliseconds(999)), c.stamp);
    }
}

TEST(LogFile, MadePrivateOnlyWhereAskedTo) {
    TestKit::TempDir dir;
    const auto made = dir / "state" / "Ostralyn" / "app.log";
    LogFile::append(made, "one", LogFile::Folder::create);
    LogFile::append(made, "two", LogFile::Folder::create);
    EXPECT_EQ(TestKit::readFile(made), "one\ntwo\n");
    EXPECT_EQ(modeOf(made), 0600u);
    EXPECT_EQ(modeOf(made.parent_path()), 0700u);
    // Both missing levels were created, so both must be private, not just the innermost.
    EXPECT_EQ(modeOf(made.parent_path().parent_path()), 0700u);

    const auto missing = dir / "gone" / "app.log";
    // A missing folder makes the append do nothing: no exception, no folder.
    LogFile::append(missing, "three", LogFile::Folder::mustExist);
    EXPECT_FALSE(fs::exists(missing.parent_path()));
}

TEST(LogFile, RotatesOnceTheFileIsPastTheLimit) {
    TestKit::TempDir dir;
    const auto file = dir / "app.log";
    const fs::path rotated = file.string() + ".1";
    struct Case {
        std::size_t size;
        bool rotates;
    } cases[] = {{0, false}, {99, false}, {100, false}, {101, true}, {5000, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        TestKit::writeFile(rotated, "older");
        TestKit::writeFile(file, std::string(c.size, 'x'));
        // The size before the append decides. At 100 bytes the file still grows to 105, while 101
        // bytes move to the rotated file and replace "older".
        LogFile::append(file, "line", LogFile::Folder::mustExist, 100);
        EXPECT_EQ(TestKit::readFile(file), c.rotates ? "line\n" : std::string(c.size, 'x') + "line\n");
        EXPECT_EQ(TestKit::readFile(rotated), c.rotates ? std::string(c.size, 'x') : "older");
    }

    // Without a limit the file only grows.
    TestKit::writeFile(file, std::string(1 << 20, 'x'));
    LogFile::append(file, "line", LogFile::Folder::mustExist);
    // The line adds five bytes: four letters and the line break.
    EXPECT_EQ(fs::file_size(file), (1u << 20) + 5);
}

}  // namespace
