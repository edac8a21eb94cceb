#pragma once
// The windowed application, as `ostralyn` with no mode switch starts it: the
// main window, the settings window and the Apple Ads sign-in window, with
// the application's own commands behind the menus.

#include <string>
#include <vector>

namespace DesktopApp {

// Whether a display is named (DISPLAY, WAYLAND_DISPLAY or a Qt platform).
bool hasDisplay();
// Runs the application until it quits; its exit status. Without a display it
// says so and returns 1.
int run(const std::vector<std::string>& arguments);

}  // namespace DesktopApp
