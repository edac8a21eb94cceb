#pragma once
// Writing files whole: every byte through short writes and signals, and
// replacing a file so that readers see the old or the new one, never a part.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Files {

// Thrown by writeAtomically: "cannot write <path>: <reason>", with the errno kept.
class WriteFailure : public std::runtime_error {
public:
    WriteFailure(const std::filesystem::path& path, int error);
    int error() const { return error_; }

private:
    int error_;
};

// Where a file the user named as output lands: the path itself when nothing
// or a regular file is there, the regular file a link leads to (so the link
// stays), and nothing else. Anything else throws Engine::Failure: "The file
// “NAME” couldn’t be saved: …", so a FIFO, a device, a folder or a dangling
// link is never replaced or created through.
std::filesystem::path saveTarget(const std::filesystem::path& path);

// Makes `folder` and any missing folder above it, each 0700 (the umask may
// narrow it further). Failures are left to the writer that follows to meet.
void makePrivateFolders(const std::filesystem::path& folder);

// The permission bits of the file at `path` (a link is followed), so that a
// file written over keeps them; `fresh` when nothing is there yet.
mode_t keptMode(const std::filesystem::path& path, mode_t fresh);

// Writes all of `bytes` to `fd`, retrying after signals; 0, or the errno of the failed write.
int writeAll(int fd, std::string_view bytes);

// Replaces `path` with `bytes` in mode `mode`: a temporary file beside it,
// synced, renamed over it, and the folder synced. On any failure the old file
// stays as it was and the temporary file is gone. The folder must exist.
void writeAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode);

}  // namespace Files
