#pragma once
// Where the program's files live: the home folder, the XDG base folders
// and the program's own folders in them. The environment is read through a
// lookup so tests can give their own.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace Folders {

// A variable's value, or nothing when it is unset.
using Environment = std::function<std::optional<std::string>(const char* name)>;
// The process's own environment.
std::optional<std::string> processEnvironment(const char* name);

// $HOME; when unset or empty, the home folder of the user's account.
std::filesystem::path home(const Environment& env = processEnvironment);

// The XDG rules: a variable that is unset, empty or relative counts as unset,
// and the folder is then ~/.config, ~/.local/share or ~/.local/state.
std::filesystem::path configHome(const Environment& env = processEnvironment);
std::filesystem::path dataHome(const Environment& env = processEnvironment);
std::filesystem::path stateHome(const Environment& env = processEnvironment);
// $XDG_RUNTIME_DIR under the same rules; without it, callers use the system temp folder.
std::optional<std::filesystem::path> runtimeDir(const Environment& env = processEnvironment);

// $XDG_DATA_HOME/Ostralyn: the database, icons, markers.
std::filesystem::path dataFolder(const Environment& env = processEnvironment);
// The keyword database: $VT_DB when set, else keywords.sqlite in the data folder.
std::filesystem::path database(const Environment& env = processEnvironment);
// $XDG_STATE_HOME/Ostralyn: the logs; made 0700 by the log writer when first needed.
std::filesystem::path stateFolder(const Environment& env = processEnvironment);
// $XDG_CONFIG_HOME/Ostralyn/Ostralyn.conf: the preferences.
std::filesystem::path configFile(const Environment& env = processEnvironment);

}  // namespace Folders
