#pragma once
// What the Help menu's items do: open a web page or the feedback mail
// through the desktop's opener, or copy the diagnostics report. The opener,
// the clipboard and the report's facts are given, so tests open nothing.

#include <functional>
#include <optional>
#include <string>

#include "app/ShellCommands.h"
#include "app/ShellLinks.h"

namespace HelpCommands {

struct Deps {
    // Hands an https or mailto address to the desktop; the window shows
    // `failure` when nothing could open it.
    std::function<void(const std::string& address, const std::string& failure)> open;
    std::function<void(const std::string&)> copy;
    // The report's facts for the window's number of apps.
    std::function<ShellLinks::Report(std::optional<int>)> report;
    ShellLinks::About about = ShellLinks::About::current();
};

void perform(AppCommands::Link link, std::optional<int> appCount, const Deps& deps);

}  // namespace HelpCommands
