/*
 * Maps the settings tabs to stored texts and labels, and keeps the chosen one in the user
 * settings. Storing writes the raw text rather than the label, so a label can be reworded without
 * losing the kept choice.
 */
#include "app/SettingsTab.h"

#include "settings/UserSettings.h"

namespace SettingsTabs {

const char* rawValue(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::ads: return "ads";
        case SettingsTab::updates: return "updates";
        case SettingsTab::general: return "general";
    }
    return "ads";
}

std::optional<SettingsTab> fromRaw(const std::string& text) {
    // Compares against rawValue, so both directions share one spelling. A tab missing from this
    // list could be stored but would read back as ads.
    for (SettingsTab tab : {SettingsTab::ads, SettingsTab::updates, SettingsTab::general})
        if (text == rawValue(tab)) return tab;
    return std::nullopt;
}

const char* label(SettingsTab tab) {
    switch (tab) {
        case SettingsTab::ads: return "Apple Ads";
        case SettingsTab::updates: return "Updates";
        case SettingsTab::general: return "General";
    }
    return "Apple Ads";
}

SettingsTab stored() {
    std::optional<std::string> text = UserSettings::text("settings.tab");
    return text ? fromRaw(*text).value_or(SettingsTab::ads) : SettingsTab::ads;
}

void store(SettingsTab tab) { UserSettings::setText("settings.tab", rawValue(tab)); }

}  // namespace SettingsTabs
