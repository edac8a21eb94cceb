#pragma once
// User preferences as the Qt-free engine sees them: a reader that a higher
// layer installs at start-up (QSettings in the windowed application). With
// no reader every key reads as absent, and callers use their defaults.

#include <functional>
#include <optional>
#include <string>

namespace Preferences {

// Reads a key such as "services/appStoreSearch"; nothing when it is not set.
using Reader = std::function<std::optional<std::string>(const std::string& key)>;

// Replaces the reader (an empty one clears it). Safe from any thread.
void install(Reader reader);
// The value of a key through the installed reader, or nothing.
std::optional<std::string> text(const std::string& key);

}  // namespace Preferences
