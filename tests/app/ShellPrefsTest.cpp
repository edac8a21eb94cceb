#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ShellPrefs.h"
#include "settings/UserSettings.h"
#include "app/AppTestSupport.h"

namespace {

using Map = std::map<std::string, std::string>;

TEST(ShellPrefsTest, CountriesDecodeAnObjectOfTextsAndNothingElse) {
    struct Case {
        const char* json;
        Map expected;
    };
    const Case cases[] = {
        {R"({})", {}},
        {R"({"123":"de","456":"us"})", {{"123", "de"}, {"456", "us"}}},
        {"", {}},
        {"not json", {}},
        {R"(["de"])", {}},
        {R"("de")", {}},
        {R"({"123":"de","456":7})", {}},
        {R"({"123":null})", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(ShellPrefs::countries(c.json), c.expected);
    }
}

TEST(ShellPrefsTest, SettingAddsOrReplacesOneEntryAndKeepsTheRest) {
    struct Case {
        const char* json;
        const char* app;
        const char* cc;
        Map expected;
    };
    const Case cases[] = {
        {R"({})", "123", "de", {{"123", "de"}}},
        {R"({"123":"de","9":"fr"})", "123", "gb", {{"123", "gb"}, {"9", "fr"}}},
        {"garbage", "5", "jp", {{"5", "jp"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        std::string text = ShellPrefs::setting(c.json, c.app, c.cc);
        EXPECT_TRUE(nlohmann::json::parse(text).is_object()) << text;
        EXPECT_EQ(ShellPrefs::countries(text), c.expected);
    }
}

TEST(ShellPrefsTest, AMapThatCannotBeEncodedLeavesTheStoredTextAsItWas) {
    const std::string stored = R"({"1":"de"})";
    EXPECT_EQ(ShellPrefs::setting(stored, "2", std::string("\xff\xfe")), stored);
}

TEST(ShellPrefsTest, ChoicesGoToTheOnePreferencesFile) {
    AppTest::PrivatePreferences prefs;
    EXPECT_EQ(ShellPrefs::read("shell.app"), "");
    ShellPrefs::write("shell.app", "123");
    EXPECT_EQ(ShellPrefs::read("shell.app"), "123");
    EXPECT_NE(TestKit::readFile(prefs.file()).find("shell.app=123"), std::string::npos);
    ShellPrefs::write("shell.app", "");
    EXPECT_EQ(ShellPrefs::read("shell.app"), "");
}

TEST(ShellPrefsTest, ClampDeletesOnlyTheStaleSplitterLayoutsFromTheFile) {
    AppTest::PrivatePreferences preferences;
    const QString wide = "NSSplitView Subview Frames main, root";
    const QString narrow = "NSSplitView Subview Frames main, other";
    {
        auto settings = UserSettings::open();
        settings->setValue("NSWindow Frame main", "0 0 1200 800");
        settings->setValue(wide, QStringList{"0, 0, 260, 800", "261, 0, 1000, 800"});
        settings->setValue(narrow, QStringList{"0, 0, 260, 800", "261, 0, 900, 800"});
        settings->setValue("shell.section", "keywords");
        settings->sync();
    }
    ShellPrefs::clampSplitAutosave(1440);
    auto settings = UserSettings::open();
    EXPECT_FALSE(settings->contains(wide));
    EXPECT_EQ(settings->value(narrow).toStringList(), (QStringList{"0, 0, 260, 800", "261, 0, 900, 800"}));
    EXPECT_EQ(settings->value("NSWindow Frame main").toString(), "0 0 1200 800");
    EXPECT_EQ(settings->value("shell.section").toString(), "keywords");
}

}  // namespace
