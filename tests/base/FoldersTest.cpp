/*
 * Checks how the user's folders are worked out from environment variables and, failing those, from
 * the home folder. The lookups take the environment as a function, so a table of variables stands
 * in for the real one and the process environment is never changed. Only the account's home folder
 * comes from the running system.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <map>

#include "base/Folders.h"

namespace {

using Variables = std::map<std::string, std::string>;

// The returned function holds its own copy of the map, so it may outlive the argument. A name not
// in the map gives no value, which differs from a variable set to empty text.
Folders::Environment only(const Variables& variables) {
    return [variables](const char* name) -> std::optional<std::string> {
        auto it = variables.find(name);
        if (it == variables.end()) return std::nullopt;
        return it->second;
    };
}

// A variable counts only when it holds an absolute path. "~/s" is relative as well, since only a
// shell expands the tilde. The runtime folder has no default under the home folder, so it stays
// without a value.
TEST(Folders, XdgRules) {
    struct Case {
        const char* name;
        Variables variables;
        std::string config, data, state;
        std::optional<std::string> runtime;
    } cases[] = {
        {"all unset", {{"HOME", "/home/u"}}, "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state",
         std::nullopt},
        {"all given",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", "/c"},
          {"XDG_DATA_HOME", "/d"},
          {"XDG_STATE_HOME", "/s"},
          {"XDG_RUNTIME_DIR", "/run/user/7"}},
         "/c", "/d", "/s", "/run/user/7"},
        {"empty counts as unset",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", ""},
          {"XDG_DATA_HOME", ""},
          {"XDG_STATE_HOME", ""},
          {"XDG_RUNTIME_DIR", ""}},
         "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state", std::nullopt},
        {"relative counts as unset",
         {{"HOME", "/home/u"},
          {"XDG_CONFIG_HOME", "c"},
          {"XDG_DATA_HOME", "./d"},
          {"XDG_STATE_HOME", "~/s"},
          {"XDG_RUNTIME_DIR", "run"}},
         "/home/u/.config", "/home/u/.local/share", "/home/u/.local/state", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto env = only(c.variables);
        EXPECT_EQ(Folders::configHome(env), c.config);
        EXPECT_EQ(Folders::dataHome(env), c.data);
        EXPECT_EQ(Folders::stateHome(env), c.state);
        auto runtime = Folders::runtimeDir(env);
        // Turned into optional text so that both "no folder" and the path itself compare with the
        // table.
        EXPECT_EQ(runtime ? std::optional<std::string>(runtime->string()) : std::nullopt, c.runtime);
        EXPECT_EQ(Folders::dataFolder(env), c.data + "/Ostralyn");
        EXPECT_EQ(Folders::stateFolder(env), c.state + "/Ostralyn");
        EXPECT_EQ(Folders::configFile(env), c.config + "/Ostralyn/Ostralyn.conf");
    }
}

TEST(Folders, HomeFallsBackToTheAccount) {
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    // Copied at once, because a later account lookup may overwrite the record that getpwuid
    // returns.
    const std::string account = entry->pw_dir;
    struct Case {
        const char* name;
        Variables variables;
        std::string home;
    } cases[] = {
        {"set", {{"HOME", "/elsewhere"}}, "/elsewhere"},
        {"unset", {}, account},
        {"empty", {{"HOME", ""}}, account},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Folders::home(only(c.variables)), c.home);
        // Shows that the home folder found by fallback also feeds the folders built on it.
        EXPECT_EQ(Folders::dataHome(only(c.variables)), std::filesystem::path(c.home) / ".local/share");
    }
}

}  // namespace
