/*
 * Saves files so that a reader finds either the old content or the new, never half of it.
 * saveTarget settles which file a path really means, keptMode picks its permissions, and
 * writeAtomically fills a temporary file and renames it into place. Refusals by saveTarget are
 * worded for a reply, while errors during writing carry the errno in a WriteFailure.
 */
#include "base/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "base/Failure.h"

namespace Files {
namespace {

[[noreturn]] void unsaved(const std::filesystem::path& path, const std::string& why) {
    throw Engine::Failure("The file “" + path.filename().string() + "” couldn’t be saved: " + why + ".");
}

}  // namespace

WriteFailure::WriteFailure(const std::filesystem::path& path, int error)
    : std::runtime_error("cannot write " + path.string() + ": " + std::strerror(error)), error_(error) {}

// Works upwards to the first folder that exists, then creates the missing ones on the way back.
// Existing folders keep their permissions.
void makePrivateFolders(const std::filesystem::path& folder) {
    std::error_code error;
    if (folder.empty() || std::filesystem::exists(folder, error)) return;
    makePrivateFolders(folder.parent_path());
    ::mkdir(folder.c_str(), 0700);
}

std::filesystem::path saveTarget(const std::filesystem::path& path) {
    struct stat info {};
    // lstat looks at the link itself, so links can be told apart and resolved below. A path that
    // does not exist yet is a valid target.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return path;
        unsaved(path, std::strerror(errno));
    }
    if (S_ISREG(info.st_mode)) return path;
    if (S_ISDIR(info.st_mode)) unsaved(path, std::strerror(EISDIR));
    if (!S_ISLNK(info.st_mode)) unsaved(path, "it is not a regular file");
    std::error_code error;
    std::filesystem::path target = std::filesystem::canonical(path, error);
    if (error == std::errc::no_such_file_or_directory) unsaved(path, "its link leads to no file");
    if (error) unsaved(path, std::strerror(error.value()));
    if (::stat(target.c_str(), &info) != 0) unsaved(path, std::strerror(errno));
    if (!S_ISREG(info.st_mode)) unsaved(path, "its link leads to something that is not a regular file");
    // The resolved file is returned because renaming onto the link would replace the link and
    // leave its file untouched.
    return target;
}

mode_t keptMode(const std::filesystem::path& path, mode_t fresh) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : fresh;
}

int writeAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        // A write may take only part of the bytes, so the loop continues from what was accepted;
        // an interrupted call is repeated.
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
    // The temporary file sits in the target's own folder because rename cannot cross file systems.
    std::string temporary = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    int fd = ::mkstemp(temporary.data());
    if (fd < 0) throw WriteFailure(path, errno);

    // Takes the error by value, since close and unlink may change errno before the throw.
    auto fail = [&](int error) {
        if (fd >= 0) ::close(fd);
        ::unlink(temporary.c_str());
        throw WriteFailure(path, error);
    };
    // mkstemp creates the file for its owner only; fchmod sets the exact mode, unaffected by the
    // umask.
    if (::fchmod(fd, mode) != 0) fail(errno);
    if (int error = writeAll(fd, bytes)) fail(error);
    // The content reaches the disk before the rename, or a crash could leave the new name on an
    // empty file.
    if (::fsync(fd) != 0) fail(errno);
    int closed = ::close(fd);
    // Cleared before the check so fail() does not close the descriptor twice.
    fd = -1;
    if (closed != 0) fail(errno);
    if (::rename(temporary.c_str(), path.c_str()) != 0) fail(errno);

    // The rename lasts through a crash only once the folder is on disk too.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // From here on a failure is reported although the new content is already in place.
    if (dir < 0) throw WriteFailure(path, errno);
    int synced = ::fsync(dir) == 0 || errno == EINVAL ? 0 : errno;  // EINVAL: the file system cannot
    ::close(dir);
    if (synced != 0) throw WriteFailure(path, synced);
}

}  // namespace Files
