/*
 * Gathers a reply piece by piece and copies it out on request. The first add decides where the
 * pieces go, an unnamed temporary file or memory, so at most one of the two holds data. The file's
 * own position marks the end of what was written, and copyTo reads that position without moving
 * it.
 */
#include "engine/StagedReply.h"

#include <fcntl.h>
#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "base/Failure.h"
#include "base/Files.h"

namespace Engine {
namespace {

// The system temp folder, not the runtime folder, which lives in memory. A
// file without a name from the start; where the file system cannot make one,
// a named file removed at once.
int openUnnamed() {
    std::error_code error;
    std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    if (error) return -1;
    int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) return fd;
    std::string pattern = (folder / "ostralyn-reply-XXXXXX").string();
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    // mkostemp has written the real name into pattern; the open descriptor keeps the file alive
    // once the name is gone.
    if (fd >= 0) ::unlink(pattern.c_str());
    return fd;
}

}  // namespace

StagedReply::~StagedReply() {
    if (file_ >= 0) ::close(file_);
}

void StagedReply::add(const std::string& piece) {
    if (!fileTried_) {
        fileTried_ = true;
        file_ = openUnnamed();
    }
    if (file_ < 0) {
        memory_ += piece;
        return;
    }
    if (int error = Files::writeAll(file_, piece))
        throw Failure(std::string("OSError: cannot stage the reply: ") + std::strerror(error));
}

// fileTried_ stays set, so pieces added after a discard gather in memory.
void StagedReply::discard() {
    if (file_ >= 0) ::close(file_);
    file_ = -1;
    memory_ = {};
}

int StagedReply::copyTo(int fd) {
    if (int error = Files::writeAll(fd, memory_)) return error;
    if (file_ < 0) return 0;
    off_t size = ::lseek(file_, 0, SEEK_CUR);
    off_t offset = 0;
    while (offset < size) {
        ssize_t sent = ::sendfile(fd, file_, &offset, static_cast<std::size_t>(size - offset));
        if (sent < 0 && errno == EINTR) continue;
        // offset counts what was already sent, so the fallback loop continues from there and
        // repeats nothing.
        if (sent < 0 && (errno == EINVAL || errno == ENOSYS)) break;  // read and written below
        if (sent < 0) return errno;
        // The file ended before size was reached; returning an error keeps the loop from spinning.
        if (sent == 0) return EIO;
    }
    char buffer[65536];
    while (offset < size) {
        ssize_t got = ::pread(file_, buffer, sizeof buffer, offset);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return got < 0 ? errno : EIO;
        if (int error = Files::writeAll(fd, std::string_view(buffer, static_cast<std::size_t>(got)))) return error;
        offset += got;
    }
    return 0;
}

}  // namespace Engine
