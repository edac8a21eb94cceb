#include "catchup/CatchupLog.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>

#include "engine/EngineDatabase.h"

namespace CatchupLog {

std::filesystem::path location() { return EngineDatabase::defaultURL().parent_path() / "rank-catchup.log"; }

std::string timeStamp(std::chrono::system_clock::time_point date) {
    std::time_t seconds = std::chrono::system_clock::to_time_t(date);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char buffer[64];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return buffer;
}

void write(const std::filesystem::path& file, const std::string& message, std::chrono::system_clock::time_point date) {
    std::error_code error;
    auto size = std::filesystem::file_size(file, error);
    if (!error && size > 256000) std::filesystem::remove(file, error);

    std::string line = timeStamp(date) + " " + message + "\n";
    int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return;
    std::size_t done = 0;
    while (done < line.size()) {
        ssize_t n = ::write(fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace CatchupLog
