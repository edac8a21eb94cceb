#pragma once
// A console wired to fakes: a scripted page, a fake clock, a recording log,
// an in-memory remembered probe app, recorded timers and background work,
// an engine that answers "added-apps" and "need-pop", and a recording
// popularity store.

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ads/AdsConsole.h"
#include "ads/FakeAdsPage.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"

struct ConsoleRig {
    struct Timer {
        std::chrono::milliseconds delay;
        std::function<void()> work;
    };

    AdsHosts hosts;  // the real hosts unless a test sets loopback ones
    Fakes::FakeAdsPage page;
    Fakes::FakeClock clock;

    std::vector<std::string> logs;
    std::optional<std::string> remembered;
    int cookieSaves = 0;
    int restores = 0;
    std::optional<std::string> restoreFailure;  // the vault throws this when set
    int registrations = 0;
    std::vector<Timer> timers;
    std::vector<std::function<void()>> background;
    std::vector<Engine::Command> commands;
    std::vector<std::string> storedCountries;  // what the popularity store got, chunk by chunk
    std::vector<Engine::Value> storedRows;
    std::vector<std::string> addedApps;
    std::optional<std::string> addedAppsFailure;
    std::optional<Engine::Value> needPopReply;
    // When set, answers every command in place of the built-in engine.
    std::function<Engine::Value(const Engine::Command&)> engine;
    // When set, runs after each store is recorded (a test's failing store) and
    // gives how many rows it kept; else every row counts as kept.
    std::function<long long(const std::string&, const std::vector<Engine::Value>&)> store;

    std::unique_ptr<AdsConsole> console;

    std::string home() const { return hosts.home(); }

    AdsConsole& make() {
        AdsConsole::Deps deps;
        deps.page = &page;
        deps.hosts = hosts;
        deps.clock = &clock;
        deps.engine = [this](const Engine::Command& command) { return answer(command); };
        deps.saveCookies = [this](CookieJar&) { ++cookieSaves; };
        deps.restoreCookies = [this](CookieJar&) {
            ++restores;
            if (restoreFailure) throw std::runtime_error(*restoreFailure);
        };
        deps.log = [this](const std::string& line) { logs.push_back(line); };
        deps.ensureRegistered = [this] { ++registrations; };
        deps.readProbeApp = [this] { return remembered; };
        deps.writeProbeApp = [this](const std::string& id) {
            if (id.empty())
                remembered.reset();
            else
                remembered = id;
        };
        deps.schedule = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            timers.push_back({delay, std::move(work)});
        };
        deps.background = [this](std::function<void()> work) { background.push_back(std::move(work)); };
        deps.storePopularity = [this](const std::string& cc, const std::vector<Engine::Value>& rows) {
            storedCountries.push_back(cc);
            storedRows.push_back(Engine::Value(rows));
            return store ? store(cc, rows) : static_cast<long long>(rows.size());
        };
        console = std::make_unique<AdsConsole>(std::move(deps));
        return *console;
    }

    // The console page has loaded, so checks start probing at once.
    AdsConsole& onConsole() {
        AdsConsole& made = console ? *console : make();
        page.setUrl(home());
        made.loadFinished();
        background.clear();
        return made;
    }

    std::vector<std::string> askedApps() const {
        std::vector<std::string> ids;
        for (const auto& call : page.calls()) ids.push_back(call.arguments.value("adamId", ""));
        return ids;
    }

    std::size_t count(const std::string& commandName) const {
        std::size_t n = 0;
        for (const auto& command : commands) n += !command.empty() && command[0] == commandName;
        return n;
    }

private:
    Engine::Value answer(const Engine::Command& command) {
        commands.push_back(command);
        if (engine) return engine(command);
        if (command.at(0) == "added-apps") {
            if (addedAppsFailure) throw std::runtime_error(*addedAppsFailure);
            Engine::Value apps = Engine::Value::array();
            for (const auto& id : addedApps) apps.push_back({{"id", id}, {"name", "App " + id}});
            return {{"ok", true}, {"apps", apps}};
        }
        if (command.at(0) == "need-pop") return needPopReply.value_or(Engine::Value{{"ok", true}});
        throw std::runtime_error("unexpected command " + command.at(0));
    }
};
