#pragma once
// The settings window's tabs, in order, and the one kept in the preferences
// under "settings.tab" so the window reopens on it, also after a restart.

#include <optional>
#include <string>

enum class SettingsTab { ads, updates, general };

namespace SettingsTabs {

// "ads", "updates", "general".
const char* rawValue(SettingsTab tab);
std::optional<SettingsTab> fromRaw(const std::string& text);
// "Apple Ads", "Updates", "General".
const char* label(SettingsTab tab);

// The kept tab; Apple Ads when none is kept or the kept text names no tab.
SettingsTab stored();
void store(SettingsTab tab);

}  // namespace SettingsTabs
