/*
 * Keeps one reader behind a mutex; a lookup copies it under the lock and calls it after release,
 * so a reader may itself use install() or text().
 */
#include "base/Preferences.h"

#include <mutex>

namespace Preferences {
namespace {

std::mutex mutex;
Reader installed;

}  // namespace

void install(Reader reader) {
    std::lock_guard lock(mutex);
    installed = std::move(reader);
}

std::optional<std::string> text(const std::string& key) {
    Reader reader;
    {
        std::lock_guard lock(mutex);
        reader = installed;
    }
    return reader ? reader(key) : std::nullopt;
}

}  // namespace Preferences
