#pragma once
// The once-per-place question, at the windowed start, to move the program
// out of a place that goes away (ShellRestore::place). It only asks and can
// show the file in the file manager: it never moves or relaunches itself,
// and a headless run never asks.

#include <functional>
#include <string>
#include <vector>

#include "app/ShellRestore.h"

namespace MoveToApplications {

inline constexpr const char* kAskedKey = "shell.moveToApplicationsAskedPaths";
inline constexpr std::size_t kKept = 20;

struct Prompt {
    std::string message;
    std::string informative;
};

struct Deps {
    ShellRestore::Location location;
    bool headless = false;
    // The places already asked about, oldest first, and storing them back.
    std::function<std::vector<std::string>()> readAsked;
    std::function<void(const std::vector<std::string>&)> writeAsked;
    // Runs work on a later turn of the GUI thread's loop.
    std::function<void(std::function<void()>)> queue;
    // The modal alert; true when "Show in File Manager" was chosen.
    std::function<bool(const Prompt&)> ask;
    // Shows a file, selected, in the file manager.
    std::function<void(const std::string&)> reveal;
};

// The alert's words for an unstable place.
Prompt prompt(ShellRestore::Place place);

// Asks when the place is unstable and was not asked about before; true
// when the question was queued.
bool checkOnce(const Deps& deps);

// The asked places as stored in the preferences file.
std::vector<std::string> readAsked();
void writeAsked(const std::vector<std::string>& asked);

}  // namespace MoveToApplications
