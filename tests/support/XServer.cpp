#include "support/XServer.h"

#include <fcntl.h>
#include <unistd.h>

#include <stdexcept>

#include "base/Files.h"
#include "support/ServerProcess.h"

namespace TestKit {
namespace {

std::string randomCookie() {
    std::string cookie(16, '\0');
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool read16 = fd >= 0 && read(fd, cookie.data(), cookie.size()) == static_cast<ssize_t>(cookie.size());
    if (fd >= 0) close(fd);
    if (!read16) throw std::runtime_error("cannot read /dev/urandom");
    return cookie;
}

// One Xauthority entry for any host (FamilyWild) and, with no display number,
// for whichever display the server picks.
std::string authorityEntry(const std::string& cookie) {
    auto field = [](const std::string& bytes) {
        return std::string{static_cast<char>(bytes.size() >> 8), static_cast<char>(bytes.size() & 0xff)} + bytes;
    };
    return std::string("\xff\xff", 2) + field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
}

}  // namespace

XServer::XServer(int width, int height) : authority_(dir_ / "Xauthority"), log_(dir_ / "Xvfb.log") {
    Files::writeAtomically(authority_, authorityEntry(randomCookie()), 0600);

    // Xvfb picks the first free display itself and says its number once it accepts clients.
    StartedServer started = startServer({onPath("Xvfb"), "-displayfd", "{fd}", "-nolisten", "tcp", "-noreset", "-auth",
                                         authority_.string(), "-screen", "0",
                                         std::to_string(width) + "x" + std::to_string(height) + "x24"},
                                        log_);
    server_ = started.pid;
    display_ = ":" + started.line;
}

XServer::~XServer() { stopServer(server_); }

std::map<std::string, std::string> XServer::environment() const {
    return {{"DISPLAY", display_}, {"XAUTHORITY", authority_.string()}, {"QT_QPA_PLATFORM", "xcb"}};
}

}  // namespace TestKit
