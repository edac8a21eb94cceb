/*
 * Takes an advisory lock that lasts as long as its object, and tests SQLite's write lock by
 * briefly taking it. The test gives the lock back before it returns, so its answer holds for that
 * moment only.
 */
#include "catchup/CatchupLocks.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include "base/Files.h"

std::unique_ptr<ProcessLock> ProcessLock::take(const std::filesystem::path& file) {
    // The lock lies in the data folder, which is private whoever makes it.
    Files::makePrivateFolders(file.parent_path());
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<ProcessLock>(new ProcessLock(fd));
}

ProcessLock::~ProcessLock() { release(); }

void ProcessLock::release() {
    if (fd_ < 0) return;
    ::flock(fd_, LOCK_UN);
    ::close(fd_);
    // Makes a second call harmless: the destructor would otherwise close a descriptor number that
    // may since belong to another file.
    fd_ = -1;
}

bool WriteLock::held(const std::filesystem::path& database) {
    std::error_code error;
    if (!std::filesystem::exists(database, error)) return false;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(database.c_str(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        // SQLite can hand out a handle even when opening fails, and it must still be closed.
        sqlite3_close(handle);
        return false;
    }
    sqlite3_busy_timeout(handle, 0);
    bool held = false;
    // IMMEDIATE asks for the write lock now; a plain BEGIN would put that off until the first
    // write.
    int rc = sqlite3_exec(handle, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
    } else {
        // Extended codes keep the primary code in the low byte: 517 & 0xff is 5, SQLITE_BUSY.
        int primary = rc & 0xff;
        held = primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
    }
    sqlite3_close(handle);
    return held;
}
