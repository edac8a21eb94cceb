#pragma once
// A private X server (Xvfb) for tests that run the windowed program: a free
// display number, no TCP listener, a cookie of its own in a temporary
// folder, and the server ended when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>

#include "support/TestKit.h"

namespace TestKit {

class XServer {
public:
    // Starts Xvfb with one screen of the given size and waits (bounded) until
    // it accepts clients; throws with the server's own words when it cannot.
    explicit XServer(int width = 1280, int height = 800);
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":N"
    const std::string& display() const { return display_; }
    const std::filesystem::path& authority() const { return authority_; }
    // For runProgram: DISPLAY, XAUTHORITY, and the xcb platform so that an
    // inherited offscreen choice does not hide the program from the server.
    std::map<std::string, std::string> environment() const;

private:
    TempDir dir_;
    std::filesystem::path authority_;
    std::filesystem::path log_;
    pid_t server_ = -1;
    std::string display_;
};

}  // namespace TestKit
