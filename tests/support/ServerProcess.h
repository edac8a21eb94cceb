#pragma once
// Starting a server program for a test (an X server, a bus daemon): in a
// process group of its own that ends with the test, its output in a log,
// and ready once it has written its one line of address to a pipe.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace TestKit {

// The program's path on PATH; throws when it is not installed.
std::string onPath(const std::string& name);

struct StartedServer {
    pid_t pid = -1;
    std::string line;  // what it wrote to the pipe, without the line feed
};

// Runs `argv` (argv[0] a path); every "{fd}" in it becomes the number of the
// pipe the server writes its line to once it serves. Waits at most `bound`
// for that line; throws with the end of the log when it does not come.
StartedServer startServer(std::vector<std::string> argv, const std::filesystem::path& log,
                          std::chrono::seconds bound = std::chrono::seconds(30));

// Ends a server that startServer started: SIGTERM, then its whole group.
void stopServer(pid_t server);

}  // namespace TestKit
