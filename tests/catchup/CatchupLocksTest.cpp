#include <gtest/gtest.h>

#include <sys/stat.h>

#include "catchup/CatchupLocks.h"
#include "support/LockHolder.h"
#include "support/TestKit.h"

namespace {

TEST(ProcessLock, OneHolderAtATime) {
    TestKit::TempDir dir;
    const auto file = dir / "sub" / "rank-catchup.lock";
    {
        auto first = ProcessLock::take(file);
        ASSERT_TRUE(first);
        struct stat info {};
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644u);
        // flock locks belong to the open file, so a second open in this process is refused too.
        EXPECT_FALSE(ProcessLock::take(file));
        first->release();
        EXPECT_EQ(first->fd(), -1);
        EXPECT_TRUE(ProcessLock::take(file));
    }
    {
        TestKit::LockHolder other({"flock", "-n", "-o", file.string(), "sh", "-c", "echo locked; exec sleep 60"});
        EXPECT_FALSE(ProcessLock::take(file));
    }
    // The holder is gone (as after a crash): the lock is free again.
    EXPECT_TRUE(ProcessLock::take(file));
    // A lock file that cannot be made is a lock not taken.
    TestKit::writeFile(dir / "plain", "x");
    EXPECT_FALSE(ProcessLock::take(dir / "plain" / "x.lock"));
}

TEST(WriteLock, HeldOnlyWhileAnotherConnectionWrites) {
    TestKit::TempDatabase temp;
    EXPECT_FALSE(WriteLock::held(temp.path()));  // no file yet
    temp.seed("INSERT INTO tracked VALUES ('1','us','a','d','manual');");
    EXPECT_FALSE(WriteLock::held(temp.path()));
    {
        auto reader = temp.open();
        reader->transaction(false, [&] {
            reader->query("SELECT * FROM tracked");
            EXPECT_FALSE(WriteLock::held(temp.path()));
        });
    }
    {
        TestKit::LockHolder writer({"sqlite3", temp.path().string(), "BEGIN IMMEDIATE", ".shell echo locked; exec sleep 60"});
        EXPECT_TRUE(WriteLock::held(temp.path()));
    }
    EXPECT_FALSE(WriteLock::held(temp.path()));
    // Not a database at all: not counted as held.
    TestKit::writeFile(temp.path(), "this is not a database, and it is long enough to have a header");
    EXPECT_FALSE(WriteLock::held(temp.path()));
}

}  // namespace
