#include "base/Files.h"
#include "headless/Entry.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "base/Preferences.h"
#include "connect/AIDraft.h"
#include "connect/ASC.h"
#include "engine/Engine.h"
#include "engine/EngineCommandMode.h"
#include "engine/KeepAlive.h"
#include "headless/MCPServer.h"
#include "headless/PopRequestChild.h"
#include "import/AstroImport.h"

namespace Entry {
namespace {

// Until an executable says otherwise, QtCore's calls come from the library
// beside it when first needed. A preference that cannot be read fails its
// command; a failure that cannot be worded plainly says what is missing.
CoreCalls::Calls& core() {
    static CoreCalls::Calls calls{
        [](const std::string& key) { return CoreCalls::besideProgram().preference(key); },
        [](std::exception_ptr error) {
            try {
                return CoreCalls::besideProgram().plain(error);
            } catch (const std::runtime_error& missing) {
                return std::string(missing.what());
            }
        }};
    return calls;
}

bool has(const std::vector<std::string>& arguments, const std::string& name) {
    return std::find(arguments.begin(), arguments.end(), name) != arguments.end();
}

// The tool server fetches missing popularity through the desktop executable's
// "--pop-request" mode, one child process per fetch.
MCPServer::Ads toolConsole() {
    MCPServer::Ads ads;
    ads.fetch = [](const std::string& cc, const std::vector<std::string>& terms) {
        MCPServer::AdsOutcome outcome = PopRequestChild::fetch(desktopExecutable(), cc, terms);
        if (outcome.kind == MCPServer::AdsOutcome::Kind::failed)
            outcome.failure = core().plain(std::make_exception_ptr(std::runtime_error(outcome.failure)));
        return outcome;
    };
    ads.plain = [](std::exception_ptr error) { return core().plain(error); };
    return ads;
}

// Replaces this process with the desktop executable, the same arguments after
// the program name; returns only when that fails.
int handOff(const std::vector<std::string>& arguments) {
    std::string desktop = desktopExecutable().string();
    std::vector<std::string> copy{desktop};
    if (!arguments.empty()) copy.insert(copy.end(), arguments.begin() + 1, arguments.end());
    std::vector<char*> argv;
    for (auto& argument : copy) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execv(desktop.c_str(), argv.data());
    Files::writeAll(STDERR_FILENO, "ostralyn: cannot start " + desktop + ": " + std::strerror(errno) +
                                       ".\nThe windowed application, the snapshot renderer and the Apple Ads modes "
                                       "live in ostralyn-desktop, which is installed beside ostralyn.\n");
    return 1;
}

}  // namespace

void useCore(const CoreCalls::Calls& calls) { core() = calls; }

void prepare(bool headless) {
    // The engine reaches these through hooks; they sit above it.
    Engine::services().importAstro = AstroImport::command;
    Engine::services().asc = ASC::dispatch;
    Engine::services().ascCommands = ASC::commands();
    Engine::services().aiDraft = AIDraft::dispatch;
    // Service hosts and other preferences come from the user's settings file in every mode.
    Preferences::install(core().preference);
    KeepAlive::setHeadless(headless);
}

std::optional<Task> light(const std::vector<std::string>& arguments) {
    if (has(arguments, "--engine"))
        return Task([arguments] { return Engine::commandMain(arguments).value_or(0); });
    if (has(arguments, "--mcp")) {
        return Task([] {
            PopRequestChild::sweep();
            MCPServer::installAds(toolConsole());
            return MCPServer::runAndQuit();
        });
    }
    return std::nullopt;
}

std::filesystem::path desktopExecutable() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    // Never looked up on PATH: without our own folder there is no desktop executable.
    if (error) return {};
    return self.parent_path() / "ostralyn-desktop";
}

int main(const std::vector<std::string>& arguments) {
    auto task = light(arguments);
    if (!task) return handOff(arguments);
    prepare(true);
    return (*task)();
}

}  // namespace Entry
