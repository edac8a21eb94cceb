/*
 * Checks that the chosen settings tab survives a round trip through the preferences file and that
 * an unrecognised text falls back to the ads tab.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/SettingsTab.h"
#include "AppTestSupport.h"
#include "settings/UserSettings.h"

namespace {

TEST(SettingsTabTest, TheKeptTabIsReadBackAndUnknownTextsOpenAppleAds) {
    AppTest::PrivatePreferences preferences;
    // Nothing has been stored at this point, so this is the default.
    EXPECT_EQ(SettingsTabs::stored(), SettingsTab::ads);
    struct Case {
        const char* stored;
        SettingsTab expected;
    };
    const Case cases[] = {
        {"updates", SettingsTab::updates}, {"general", SettingsTab::general}, {"ads", SettingsTab::ads},
        {"General", SettingsTab::ads},     {"privacy", SettingsTab::ads},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // Writes the raw text under the key instead of going through store, which takes an enum
        // and could not produce "General" or "privacy".
        UserSettings::setText("settings.tab", c.stored);
        EXPECT_EQ(SettingsTabs::stored(), c.expected);
    }
    SettingsTabs::store(SettingsTab::general);
    // Another process (a restarted program) reads the same key from the file.
    std::ifstream in(preferences.file());
    // Reads the file itself, so a value held in memory and not yet written when store returns
    // would fail.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("tab=general"), std::string::npos) << text;
    EXPECT_EQ(SettingsTabs::stored(), SettingsTab::general);
}

}  // namespace
