#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace Files {

WriteFailure::WriteFailure(const std::filesystem::path& path, int error)
    : std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error)), error_(error) {}

int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

void writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode) {
    std::filesystem::path folder = path.parent_path().empty() ? "." : path.parent_path();
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw WriteFailure(path, errno);

    auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw WriteFailure(path, error);
    };
    if (::fchmod(fd, mode) != 0) fail(errno);
    if (int error = writeAll(fd, bytes)) fail(error);
    if (::fsync(fd) != 0) fail(errno);
    int closed = ::close(fd);
    fd = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);

    // The rename lasts through a crash only once the folder is on disk too.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) throw WriteFailure(path, errno);
    int synced = ::fsync(dir) == 0 || errno == EINVAL ? 0 : errno;  // EINVAL: the file system cannot
    ::close(dir);
    if (synced != 0) throw WriteFailure(path, synced);
}

}  // namespace Files
