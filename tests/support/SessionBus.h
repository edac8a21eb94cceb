#pragma once
// A private session bus (dbus-daemon) for tests of programs that meet on
// the bus: its socket in a temporary folder, no services it could start,
// and the daemon ended when the object goes.

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "support/TestKit.h"

namespace TestKit {

class SessionBus {
public:
    // Starts the daemon and waits (bounded) until it accepts clients.
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    // For DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }

private:
    TempDir dir_;
    pid_t daemon_ = -1;
    std::string address_;
};

}  // namespace TestKit
