#include "feeds/ShellErrors.h"

#include <deque>
#include <mutex>

#include "base/Clock.h"
#include "base/Text.h"
#include "feeds/FeedErrors.h"

namespace {

// Screens write on the GUI thread; the lock only keeps a stray writer safe.
std::mutex lock;
std::deque<std::string> ring;

}  // namespace

namespace ShellErrors {

void note(const std::string& text) {
    std::string line = FeedErrors::timeOfDay(Clock::current().now()) + " " + Text::prefixGraphemes(text, 300);
    std::lock_guard guard(lock);
    ring.push_back(std::move(line));
    while (ring.size() > FeedErrors::kCapacity) ring.pop_front();
}

std::vector<std::string> recent() {
    std::lock_guard guard(lock);
    return {ring.begin(), ring.end()};
}

}  // namespace ShellErrors
