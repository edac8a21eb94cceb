/*
 * Runs a dbus-daemon for as long as the object lives. The constructor writes a configuration into
 * the temporary folder, starts the daemon from it and keeps its pid and address. The destructor
 * stops the daemon before the members go, so the folder outlasts it.
 */
#include "support/SessionBus.h"

#include "base/Files.h"
#include "support/ServerProcess.h"

namespace TestKit {

SessionBus::SessionBus() {
    // The session bus's rules without its service folders: nothing is
    // started on a test's behalf.
    Files::writeAtomically(dir_ / "bus.conf",
                           "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                           "<busconfig>\n"
                           "  <type>session</type>\n"
                           "  <listen>unix:dir=" + dir_.path().string() + "</listen>\n"
                           "  <auth>EXTERNAL</auth>\n"
                           "  <policy context=\"default\">\n"
                           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                           "    <allow eavesdrop=\"true\"/>\n"
                           "    <allow own=\"*\"/>\n"
                           "  </policy>\n"
                           "</busconfig>\n",
                           0600);
    // Without --nofork the daemon could move to another process, and the pid kept for stopServer
    // would be the wrong one.
    StartedServer started = startServer({onPath("dbus-daemon"), "--config-file=" + (dir_ / "bus.conf").string(),
                                         "--nofork", "--nopidfile", "--print-address={fd}"},
                                        dir_ / "dbus.log");
    daemon_ = started.pid;
    // The configuration names only a folder for the socket, so the full address is known from this
    // line alone.
    address_ = started.line;
}

SessionBus::~SessionBus() { stopServer(daemon_); }

}  // namespace TestKit
