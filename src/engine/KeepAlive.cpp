#include "engine/KeepAlive.h"

#include <algorithm>
#include <atomic>
#include <iterator>

namespace KeepAlive {
namespace {

std::atomic<bool> running{false};

}  // namespace

bool headless(const std::vector<std::string>& arguments) {
    static const char* const switches[] = {"--keep-alive", "--refresh-popularity", "--pop-request", "--snapshot",
                                           "--snapshot-batch", "--mcp", "--engine"};
    return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
        return std::any_of(std::begin(switches), std::end(switches), [&](const char* name) { return argument == name; });
    });
}

void setHeadless(bool headless) { running = headless; }

bool headless() { return running; }

}  // namespace KeepAlive
