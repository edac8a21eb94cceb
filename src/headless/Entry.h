#pragma once
// The process entry of `ostralyn`: runs the engine command mode and the tool
// server itself, and hands every other mode to the desktop executable beside
// it, so these two never load the desktop libraries.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "headless/CoreCalls.h"

namespace Entry {

using Task = std::function<int()>;

// Where the light modes' QtCore calls come from: by default the library
// beside the executable, opened on first use; the desktop executable, which
// links QtCore anyway, passes its own.
void useCore(const CoreCalls::Calls& calls);
// Installs what the engine reaches from above (the import, App Store Connect,
// reply drafts, the preferences reader) and tells it whether a headless
// mode runs (one of the tasks chosen here) or the windowed application; both
// executables do this first.
void prepare(bool headless);
// The light task that the arguments ask for ("--engine", "--mcp"), or none; it only chooses.
std::optional<Task> light(const std::vector<std::string>& arguments);
// "ostralyn-desktop" in this executable's own folder.
std::filesystem::path desktopExecutable();
int main(const std::vector<std::string>& arguments);

}  // namespace Entry
