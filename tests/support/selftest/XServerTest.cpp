/*
 * Starts real Xvfb servers and checks from outside, through child processes and a plain socket,
 * that each one is private: it answers clients that hold its cookie, refuses others, stays off TCP
 * and takes its socket and folder with it when its object goes. The X client tools run through one
 * shell helper and are judged by exit status and printed text, and the last test runs the windowed
 * program in the same way. Where a test holds the server in a unique_ptr, it can end the server
 * midway and repeat a run with the environment saved while the server lived.
 */
#include "support/XServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <optional>

using namespace TestKit;

namespace {

// exec replaces the shell with the tool, so the status comes from the tool itself. A tool that is
// not installed also gives a nonzero status, so only the printed text tells that apart from a
// refusal.
TestKit::Run x11Tool(const std::string& command, const std::map<std::string, std::string>& env) {
    return runProgram({"/bin/sh", "-c", "exec " + command}, env, std::nullopt, kChildBound);
}

}  // namespace

TEST(XServer, servesItsDisplayOnlyToClientsHoldingItsCookie) {
    XServer server(800, 600);
    TempDir elsewhere;
    // An empty authority file, not an unset variable: without XAUTHORITY an X client falls back to
    // .Xauthority in the home folder.
    writeFile(elsewhere / "empty", "");
    auto withCookie = server.environment();
    auto withoutCookie = withCookie;
    withoutCookie["XAUTHORITY"] = (elsewhere / "empty").string();

    struct Case {
        const char* name;
        std::string command;
        std::map<std::string, std::string> env;
        bool answers;
        std::string shows;
    };
    const Case cases[] = {
        {"xdpyinfo with the cookie", "xdpyinfo", withCookie, true, "800x600 pixels"},
        {"xwininfo with the cookie", "xwininfo -root", withCookie, true, "Width: 800"},
        {"xdpyinfo without it", "xdpyinfo", withoutCookie, false, "unable to open display"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestKit::Run run = x11Tool(c.command, c.env);
        EXPECT_EQ(run.status == 0, c.answers) << run.out << run.err;
        EXPECT_NE((run.out + run.err).find(c.shows), std::string::npos) << run.out << run.err;
    }
    EXPECT_EQ(withCookie.at("DISPLAY"), server.display());
    EXPECT_EQ(withCookie.at("QT_QPA_PLATFORM"), "xcb");
}

TEST(XServer, listensOnNoTcpPort) {
    XServer server;
    // Dropping the colon of ":N" leaves N; an X server on TCP listens on port 6000 + N, so ":5"
    // would mean 6005.
    int number = std::stoi(server.display().substr(1));
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(6000 + number));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Saved before close(), which may overwrite errno.
    int error = errno;
    close(fd);
    EXPECT_EQ(connected, -1);
    EXPECT_EQ(error, ECONNREFUSED);
    // The server is there all the same, on its local socket.
    EXPECT_EQ(x11Tool("xdpyinfo", server.environment()).status, 0);
}

TEST(XServer, twoAtOnceGetTheirOwnDisplaysAndEndWithTheirObjects) {
    auto first = std::make_unique<XServer>();
    auto second = std::make_unique<XServer>();
    ASSERT_NE(first->display(), second->display());
    // The environment, socket path and folder are copied out while the first server lives; after
    // reset() there is no object left to ask.
    auto env = first->environment();
    auto socket = std::filesystem::path("/tmp/.X11-unix") / ("X" + first->display().substr(1));
    auto folder = first->authority().parent_path();
    ASSERT_TRUE(std::filesystem::exists(socket));

    first.reset();
    EXPECT_FALSE(std::filesystem::exists(socket));
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_NE(x11Tool("xdpyinfo", env).status, 0);
    // Ending one server must leave the other one answering.
    EXPECT_EQ(x11Tool("xdpyinfo", second->environment()).status, 0);
}

// The windowed program's toolkit reaches the server through the xcb plugin
// with the server's cookie; once the server has gone the same run fails, so
// the plugin is really in use. (A batch of one small picture starts the
// toolkit and ends soon.)
TEST(XServer, QtProgramsReachItThroughTheXcbPlugin) {
    TempDir home;
    writeFile(home / "batch", "Start\t-\t" + (home / "start.png").string() + "\t300\n");
    std::filesystem::create_directory(home / "runtime");
    // An XDG runtime folder has to be closed to other users; Qt complains about one that is not.
    std::filesystem::permissions(home / "runtime", std::filesystem::perms::owner_all);
    std::map<std::string, std::string> env{{"HOME", home.path().string()},
                                           {"XDG_CONFIG_HOME", (home / "config").string()},
                                           {"XDG_DATA_HOME", (home / "data").string()},
                                           {"XDG_STATE_HOME", (home / "state").string()},
                                           {"XDG_CACHE_HOME", (home / "cache").string()},
                                           {"XDG_RUNTIME_DIR", (home / "runtime").string()}};
    const std::vector<std::string> arguments{"--snapshot-batch", (home / "batch").string()};
    auto server = std::make_unique<XServer>();
    // merge() keeps the entries env already has, so the server's values arrive only because none
    // of the keys set above is among them.
    env.merge(server->environment());
    TestKit::Run reached = ostralyn(arguments, env);
    EXPECT_EQ(reached.status, 0) << reached.err;

    server.reset();
    TestKit::Run refused = ostralyn(arguments, env);
    EXPECT_NE(refused.status, 0);
    EXPECT_NE(refused.err.find("could not connect to display"), std::string::npos) << refused.err;
}
