/*
 * Checks the shell's stored choices: the country chosen for each app, kept as JSON text, and the
 * keys in the preferences file. The country functions take text and return a value, so their tests
 * need no file. The others work on a PrivatePreferences object and look at the outcome through
 * UserSettings or by reading the file. Two of them cover the upkeep of stored window layouts,
 * namely dropping a stale one and moving old keys to new names.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include <nlohmann/json.hpp>

#include "app/ShellPrefs.h"
#include "settings/UserSettings.h"
#include "app/AppTestSupport.h"

namespace {

using Map = std::map<std::string, std::string>;

// Decoding is all or nothing: the number beside "456" also discards the valid "de" of "123".
// Unreadable text gives an empty map and no error.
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

// Text that cannot be decoded counts as an empty map, so "garbage" is replaced by an object with
// just the new entry.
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

// The bytes ff fe are not valid UTF-8, which the JSON library refuses to write out. The old text
// comes back unchanged, so the choice already stored for "1" survives.
TEST(ShellPrefsTest, AMapThatCannotBeEncodedLeavesTheStoredTextAsItWas) {
    const std::string stored = R"({"1":"de"})";
    EXPECT_EQ(ShellPrefs::setting(stored, "2", std::string("\xff\xfe")), stored);
}

TEST(ShellPrefsTest, ChoicesGoToTheOnePreferencesFile) {
    AppTest::PrivatePreferences prefs;
    EXPECT_EQ(ShellPrefs::read("shell.app"), "");
    ShellPrefs::write("shell.app", "123");
    EXPECT_EQ(ShellPrefs::read("shell.app"), "123");
    // Looks into the file itself, since reading back through ShellPrefs alone would not show where
    // the value is kept.
    EXPECT_NE(TestKit::readFile(prefs.file()).find("shell.app=123"), std::string::npos);
    ShellPrefs::write("shell.app", "");
    EXPECT_EQ(ShellPrefs::read("shell.app"), "");
}

TEST(ShellPrefsTest, ClampDeletesOnlyTheStaleSplitterLayoutsFromTheFile) {
    AppTest::PrivatePreferences preferences;
    const QString wide = "shell.windowPanes";
    const QString narrow = "shell.windowPanesOther";
    {
        // The inner block closes this settings object before the clamp runs, and sync has put the
        // values into the file by then.
        auto settings = UserSettings::open();
        settings->setValue("shell.windowFrame", "0 0 1200 800");
        // The two layouts differ only in the last pane: its right edge is 261 + 1000 = 1261 here
        // and 261 + 900 = 1161 in the next one. With 1440 passed in, the first is deleted and the
        // second stays.
        settings->setValue(wide, QStringList{"0, 0, 260, 800", "261, 0, 1000, 800"});
        settings->setValue(narrow, QStringList{"0, 0, 260, 800", "261, 0, 900, 800"});
        settings->setValue("shell.section", "keywords");
        settings->sync();
    }
    ShellPrefs::clampSplitAutosave(1440);
    // Opened anew after the clamp, to read what is stored now. The frame and the section show that
    // unrelated keys are left alone.
    auto settings = UserSettings::open();
    EXPECT_FALSE(settings->contains(wide));
    EXPECT_EQ(settings->value(narrow).toStringList(), (QStringList{"0, 0, 260, 800", "261, 0, 900, 800"}));
    EXPECT_EQ(settings->value("shell.windowFrame").toString(), "0 0 1200 800");
    EXPECT_EQ(settings->value("shell.section").toString(), "keywords");
}

// The layout keys once named after another desktop's classes are read once
// under their plain names and never written again; a plain key already set wins.
TEST(ShellPrefsTest, OldWindowKeysMoveToPlainNamesOnce) {
    const QStringList panes{"0, 0, 240, 782", "241, 0, 1039, 782"};
    for (bool plainSet : {false, true}) {
        SCOPED_TRACE(plainSet);
        AppTest::PrivatePreferences preferences;
        // The file is written by hand before any settings object has been opened, so its folder
        // has to be created first.
        std::filesystem::create_directories(preferences.file().parent_path());
        // This is the INI form in which QSettings stores keys and lists: %20 and %2C stand for the
        // space and comma in a key, and a list is a row of quoted texts separated by commas.
        TestKit::writeFile(preferences.file(),
                           "[General]\nNSSplitView%20Subview%20Frames%20main%2C%20root=\"0, 0, 240, 782\", \"241, 0, "
                           "1039, 782\"\nNSSplitView%20Subview%20Frames%20main%2C%20other=\"0, 0, 1, 1\"\n"
                           "NSWindow%20Frame%20main=100 217 1280 800\nshell.section=Ratings\n" +
                               std::string(plainSet ? "shell.windowFrame=5 6 700 500\n" : ""));
        ShellPrefs::renameOldWindowKeys();
        auto settings = UserSettings::open();
        EXPECT_EQ(settings->value("shell.windowFrame").toString(), plainSet ? "5 6 700 500" : "100 217 1280 800");
        EXPECT_EQ(settings->value("shell.windowPanes").toStringList(), panes);
        EXPECT_EQ(settings->value("shell.section").toString(), "Ratings");
        // Searches the raw file, so the old names must be gone from disk when the call returns,
        // including the frame key whose value lost to the plain one.
        EXPECT_EQ(TestKit::readFile(preferences.file()).find("NS"), std::string::npos);
        // Once only: a later run finds nothing of the old names to read.
        settings->setValue("shell.windowFrame", "1 2 300 200");
        settings->sync();
        // The value set just before has to survive this second run; a move that repeated itself
        // would bring the old frame back.
        ShellPrefs::renameOldWindowKeys();
        EXPECT_EQ(UserSettings::open()->value("shell.windowFrame").toString(), "1 2 300 200");
    }
}

}  // namespace
