#pragma once
// The two locks the background catch-up respects: an advisory file lock that
// lets one process at a time catch up, and a probe of the database's write
// lock that never waits.

#include <filesystem>
#include <memory>

// Held from construction until release() or destruction; the system drops
// it when the process ends, so a crash never leaves it held.
class ProcessLock {
public:
    // Opens (creating, mode 0644) and locks the file without waiting; nothing
    // when another process holds it or the file cannot be opened.
    static std::unique_ptr<ProcessLock> take(const std::filesystem::path& file);
    ~ProcessLock();
    ProcessLock(const ProcessLock&) = delete;
    ProcessLock& operator=(const ProcessLock&) = delete;

    void release();
    int fd() const { return fd_; }

private:
    explicit ProcessLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

namespace WriteLock {
// True when another connection holds the write lock of the database file
// right now; a missing or unopenable file is not held.
bool held(const std::filesystem::path& database);
}  // namespace WriteLock
