#pragma once
// Start-up checks on remembered state: which saved splitter layouts of the
// main window no longer fit it, and whether the program runs from a place
// that goes away (an AppImage mount, the temporary folder, removable media),
// where the login agent and updates cannot find it again.

#include <optional>
#include <string>
#include <vector>

#include <QVariant>

namespace ShellRestore {

// Preference keys by prefix: the saved frame of the main window ("x y w h")
// and the saved pane frames of its splitter (a list of "x, y, w, h").
inline constexpr const char* kWindowFramePrefix = "shell.windowFrame";
inline constexpr const char* kSplitFramesPrefix = "shell.windowPanes";

// The splitter keys whose panes no longer fit the widest saved window (or
// the screen when no window width is saved), sorted; a pure function of a
// snapshot of the preferences.
std::vector<std::string> staleSplitKeys(const QVariantMap& defaults, double screenWidth);
// A pane frame's width: the third of at least four comma-separated fields,
// each trimmed of spaces and tabs; none when it cannot be read.
std::optional<double> paneWidth(const QString& frame);

// Where the running program lives: its executable and, when it runs from
// an AppImage, the AppImage file ($APPIMAGE).
struct Location {
    std::string path;
    std::optional<std::string> appImage;
    // Folders whose contents are temporary ("/tmp", the session's temp folder).
    std::vector<std::string> tempFolders;
};

enum class Place { stable, appImage, temporary, removable };

Place place(const Location& location);
bool unstable(const Location& location);
// The text under which a place is remembered as asked: the AppImage file for
// an AppImage (its mount changes at every launch), else the path itself.
std::string moveAskKey(const Location& location);
// The file the user should move: the AppImage file, else the executable.
std::string movable(const Location& location);

// This process's location.
Location current();

}  // namespace ShellRestore
