#include "base/LogFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "base/Files.h"

namespace LogFile {
namespace {

int open(const std::filesystem::path& file) {
    return ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
}

}  // namespace

std::string timeStamp(std::chrono::system_clock::time_point date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

void append(const std::filesystem::path& file, std::string_view line, Folder folder, std::uintmax_t rotateAbove) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    // rename replaces an older ".1" in one step, so processes racing here keep one copy.
    if (!error && size > rotateAbove) std::filesystem::rename(file, file.string() + ".1", error);

    std::string text(line);
    text.push_back('\n');
    int fd = open(file);
    if (fd < 0 && errno == ENOENT && folder == Folder::create) {
        Files::makePrivateFolders(file.parent_path());
        fd = open(file);
    }
    if (fd < 0) return;
    // One write at the end of the file, so lines of several processes never
    // interleave; a short write (a full disk) loses the line's end, as a log may.
    [[maybe_unused]] ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

}  // namespace LogFile
