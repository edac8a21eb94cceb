#include "engine/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "engine/Engine.h"

namespace Engine {
namespace {

// Reads `fd` to its end, failing once more than `capMiB` MiB arrive.
std::string readCapped(int fd, std::size_t capMiB, std::size_t expected, const std::string& name) {
    auto unread = [&](const std::string& why) {
        return Failure("The file “" + name + "” couldn’t be read: " + why + ".");
    };
    const std::size_t cap = capMiB * 1024 * 1024;
    auto tooLarge = [&] { return unread("it is larger than " + std::to_string(capMiB) + " MiB"); };
    if (expected > cap) throw tooLarge();
    std::string bytes;
    bytes.reserve(expected);
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw unread(std::strerror(errno));
        if (n == 0) return bytes;
        if (bytes.size() + static_cast<std::size_t>(n) > cap) throw tooLarge();
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace

std::string readStandardInput(std::size_t capMiB) { return readCapped(STDIN_FILENO, capMiB, 0, "-"); }

std::string readInputFile(const std::string& path, std::size_t capMiB) {
    auto refused = [&](const std::string& why) {
        return Failure("The file “" + path + "” couldn’t be opened: " + why + ".");
    };
    struct stat info {};
    auto checkKind = [&] {
        if (S_ISDIR(info.st_mode)) throw refused(std::strerror(EISDIR));
        if (!S_ISREG(info.st_mode)) throw refused("it is not a regular file");
    };
    // A device is refused before it is ever opened, since opening one can act.
    if (::stat(path.c_str(), &info) != 0) throw refused(std::strerror(errno));
    checkKind();
    // Should the file be swapped meanwhile, O_NONBLOCK keeps a FIFO from waiting
    // for a writer, and the open descriptor is checked once more.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw refused(std::strerror(errno));
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::fstat(fd, &info) != 0) throw refused(std::strerror(errno));
    checkKind();

    // The size is checked again while reading: a file may grow, and some report none.
    return readCapped(fd, capMiB, info.st_size > 0 ? static_cast<std::size_t>(info.st_size) : 0, path);
}

}  // namespace Engine
