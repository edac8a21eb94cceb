#pragma once
// The main window's navigation and data commands as one record, rebuilt from
// the root model whenever the menus or the toolbar ask, and the reply of the
// engine's "export" command.

#include <functional>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "shell/Section.h"
#include "feeds/FeedRecord.h"

struct ShellActions {
    struct AppEntry {
        std::string id;
        std::string label;
        bool operator==(const AppEntry&) const = default;
    };

    std::vector<Section> sections;   // all eleven, in tab order
    std::optional<Section> section;  // the current board while an app is shown
    std::vector<AppEntry> apps;      // the window's added apps
    std::vector<AppEntry> numbered;  // those owning Ctrl+Alt+1 … Ctrl+Alt+9
    std::optional<std::string> appID;  // the shown app; none on Today or with nothing shown
    bool showsToday = true;            // the Today overview is offered
    bool today = false;                // the Today overview is shown (the menus enable the section items then)
    std::function<void(Section)> goSection;
    std::function<void(int)> stepSection;
    std::function<void(const std::string&)> goApp;
    std::function<void()> goToday;
    std::function<void()> quick;
    std::function<void()> allCountries;
    std::function<void()> addApp;
    std::function<void()> checkRanks;  // empty: no app shown
    std::function<void()> reload;
    std::function<void()> exportKeywords;  // empty: no app shown
    std::function<void()> removeApp;       // empty: no added app shown
    std::string removeLabel;               // the shown app's label while removeApp is set
};

// "kw_engine.py" ["export", app, country, "--out", path]
struct ExportOut {
    bool ok = false;
    std::optional<std::int64_t> rows;
    std::optional<std::string> path;

    static constexpr auto fields() {
        using R = ExportOut;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("rows", &R::rows), field("path", &R::path)};
    }
};

namespace ExportName {

// "<label> <COUNTRY> keywords.csv", without "/" and NUL and with no leading
// dot, since the label is App Store text.
std::string suggested(const std::string& label, const std::string& cc);
// What the window says once the file is written: "Exported 3 keywords to PATH."
std::string written(std::optional<std::int64_t> rows, const std::string& path);

}  // namespace ExportName
