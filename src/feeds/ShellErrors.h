#pragma once
// The shell error ring: the last 20 failures that screens reported, stored
// unscrubbed as the screens worded them, for the diagnostics text.

#include <string>
#include <vector>

namespace ShellErrors {

// "HH:mm:ss " (UTC, from the engine clock) and the first 300 characters.
void note(const std::string& text);
// A copy of the lines, oldest first.
std::vector<std::string> recent();

}  // namespace ShellErrors
