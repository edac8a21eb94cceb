#pragma once
// Whether this process runs one of the headless modes, where no background
// catch-up or login-agent work belongs. The entry point says so at start.

#include <string>
#include <vector>

namespace KeepAlive {

// True when an argument equals one of the headless switches exactly.
bool headless(const std::vector<std::string>& arguments);
// Set by the entry point before any work starts; false (windowed) until then.
void setHeadless(bool headless);
bool headless();

}  // namespace KeepAlive
