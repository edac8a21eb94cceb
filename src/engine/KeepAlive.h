#pragma once
// Whether this process runs one of the headless modes, where no background
// catch-up or login-agent work belongs.

#include <string>
#include <vector>

namespace KeepAlive {

// True when an argument equals one of the headless switches exactly.
bool headless(const std::vector<std::string>& arguments);
// The same for this process's own argument list.
bool headless();

}  // namespace KeepAlive
