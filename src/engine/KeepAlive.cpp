#include "engine/KeepAlive.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace KeepAlive {

bool headless(const std::vector<std::string>& arguments) {
    static const char* const switches[] = {"--keep-alive", "--refresh-popularity", "--pop-request", "--snapshot",
                                           "--snapshot-batch", "--mcp", "--engine"};
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return std::any_of(std::begin(switches), std::end(switches), [&](const char* name) { return argument == name; });
    });
}

bool headless() {
    // The kernel's copy of the argument vector: NUL-separated, program path first.
    std::ifstream file("/proc/self/cmdline", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> arguments;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        if (end == std::string::npos) end = bytes.size();
        arguments.push_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return headless(arguments);
}

}  // namespace KeepAlive
