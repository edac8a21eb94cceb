/*
 * Resolves each path from the lookup it is given, in layers: a base folder comes from its variable
 * or from the home folder, and the program's own names are appended to it. Nothing is cached,
 * created or checked on disk, so a changed variable shows in the next call.
 */
#include "base/Folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace Folders {
namespace {

std::optional<std::filesystem::path> absolute(const Environment& env, const char* name) {
    auto value = env(name);
    if (!value || value->empty() || (*value)[0] != '/') return std::nullopt;
    return std::filesystem::path(*value);
}

std::filesystem::path xdg(const Environment& env, const char* name, const char* fallback) {
    // With HOME=/home/u, XDG_DATA_HOME=data is relative and gives /home/u/.local/share, while
    // /srv/data is used as it stands.
    if (auto given = absolute(env, name)) return *given;
    return home(env) / fallback;
}

}  // namespace

std::optional<std::string> processEnvironment(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

std::filesystem::path home(const Environment& env) {
    if (auto value = env("HOME"); value && !value->empty()) return *value;
    // The entry lives in storage that a later getpwuid call may overwrite; the return copies the
    // folder into a path at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) return entry->pw_dir;
    return "/";
}

std::filesystem::path configHome(const Environment& env) { return xdg(env, "XDG_CONFIG_HOME", ".config"); }
std::filesystem::path dataHome(const Environment& env) { return xdg(env, "XDG_DATA_HOME", ".local/share"); }
std::filesystem::path stateHome(const Environment& env) { return xdg(env, "XDG_STATE_HOME", ".local/state"); }
std::optional<std::filesystem::path> runtimeDir(const Environment& env) { return absolute(env, "XDG_RUNTIME_DIR"); }

std::filesystem::path dataFolder(const Environment& env) { return dataHome(env) / "Ostralyn"; }
std::filesystem::path database(const Environment& env) {
    // Unlike the XDG variables, a relative VT_DB is accepted, and then resolves against the
    // working directory.
    if (auto path = env("VT_DB"); path && !path->empty()) return std::filesystem::path(*path);
    return dataFolder(env) / "keywords.sqlite";
}
std::filesystem::path stateFolder(const Environment& env) { return stateHome(env) / "Ostralyn"; }
std::filesystem::path configFile(const Environment& env) { return configHome(env) / "Ostralyn" / "Ostralyn.conf"; }

}  // namespace Folders
