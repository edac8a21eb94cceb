#pragma once
// Whether this process runs one of the headless modes, where no background
// catch-up or login-agent work belongs. The entry point says so at start.

namespace KeepAlive {

// Set by the entry point before any work starts; false (windowed) until then.
void setHeadless(bool headless);
bool headless();

}  // namespace KeepAlive
