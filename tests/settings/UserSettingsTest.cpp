/*
 * Checks how text preferences are read from, written to and protected in one file below
 * XDG_CONFIG_HOME. Each test points that variable at its own temporary folder, then changes the
 * file both through UserSettings and directly on disk, as another process would. Reads must follow
 * the disk, unchanged values must not cause a write, and a file that is too large or not a regular
 * file is moved away under a new name.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QStringList>

#include "settings/UserSettings.h"
#include "support/TestKit.h"

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
    // The old value is copied into a string because the pointer from getenv() may become invalid
    // once setenv() runs. An unset variable is kept apart from an empty one, so TearDown() can
    // restore either. The folder is created here since tests write the file themselves.
    void SetUp() override {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        previous_ = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
        std::filesystem::create_directories(file().parent_path());
    }
    void TearDown() override {
        if (previous_) setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }
    std::filesystem::path file() const { return config_.path() / "Ostralyn" / "Ostralyn.conf"; }

    TestKit::TempDir config_;
    std::optional<std::string> previous_;
};

// Another process writes the file between two reads; the second read must see it.
TEST_F(UserSettingsTest, ReadsFollowTheFileAsOthersChangeIt) {
    EXPECT_EQ(UserSettings::path().toStdString(), file().string());
    EXPECT_EQ(UserSettings::text("services/adsConsole"), std::nullopt);

    TestKit::writeFile(file(), "[services]\nadsConsole=console.localhost:1\n");
    EXPECT_EQ(UserSettings::text("services/adsConsole"), "console.localhost:1");

    TestKit::writeFile(file(), "[services]\nadsConsole=console.localhost:22\nadsSignIn=signin.localhost:22\n");
    EXPECT_EQ(UserSettings::text("services/adsConsole"), "console.localhost:22");
    EXPECT_EQ(UserSettings::text("services/adsSignIn"), "signin.localhost:22");

    // Two values have been read by now, so a remembered one would show up after the file is gone.
    std::filesystem::remove(file());
    EXPECT_EQ(UserSettings::text("services/adsConsole"), std::nullopt);
}

TEST_F(UserSettingsTest, WritesAreReadBackAndAnEmptyValueRemovesTheKey) {
    UserSettings::setText("adsProbeApp", "123456789");
    EXPECT_EQ(UserSettings::text("adsProbeApp"), "123456789");
    UserSettings::setText("adsProbeApp", "987");
    EXPECT_EQ(UserSettings::text("adsProbeApp"), "987");
    UserSettings::setText("adsProbeApp", "");
    EXPECT_EQ(UserSettings::text("adsProbeApp"), std::nullopt);
}

// Lists the files that were moved away; rfind() with position 0 matches at the start of the name
// and nowhere else.
std::vector<std::filesystem::path> setAside(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind("Ostralyn.conf.set-aside-", 0) == 0) found.push_back(entry.path());
    return found;
}

// Gives 0 when the file cannot be examined, for example because it does not exist.
ino_t inode(const std::filesystem::path& file) {
    struct stat info {};
    return ::stat(file.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A write that changes nothing leaves the very same file. A second link holds
// the old file, so a rewrite always shows as a new inode at the path.
TEST_F(UserSettingsTest, AWriteThatChangesNothingLeavesTheFileAlone) {
    const std::filesystem::path held = file().string() + ".held";
    auto hold = [&] {
        // create_hard_link() fails if the name is taken, so the earlier link goes first.
        std::filesystem::remove(held);
        std::filesystem::create_hard_link(file(), held);
    };
    auto rewritten = [&] { return inode(file()) != inode(held); };

    UserSettings::setText("settings.tab", "general");
    hold();
    UserSettings::setText("settings.tab", "general");
    // Removing a key that was never there is no change either.
    UserSettings::setText("never.set", "");
    EXPECT_FALSE(rewritten());

    auto settings = UserSettings::open();
    // update() reports whether the value differs from the stored one. Both changes are collected
    // in the open settings and written by sync().
    EXPECT_TRUE(UserSettings::update(*settings, "panes", QStringList{"1, 2, 3, 4"}));
    EXPECT_TRUE(UserSettings::update(*settings, "frames", QStringList{"a"}));
    settings->sync();
    EXPECT_TRUE(rewritten());
    hold();
    settings = UserSettings::open();
    // Opening again makes the comparison run against values read from the file. QSettings stores a
    // list of one element like a plain string, so {"a"} comes back as "a" and must still count as
    // equal; the commas inside the single "panes" element must not split it.
    EXPECT_FALSE(UserSettings::update(*settings, "panes", QStringList{"1, 2, 3, 4"}));
    EXPECT_FALSE(UserSettings::update(*settings, "frames", QStringList{"a"}));
    EXPECT_FALSE(UserSettings::update(*settings, "settings.tab", QString("general")));
    settings->sync();
    EXPECT_FALSE(rewritten());
    EXPECT_TRUE(UserSettings::update(*settings, "frames", QStringList{"a", "c"}));
    // Destroying a QSettings object writes its pending changes, so "frames" is on disk before
    // setText() below changes another key. Both must be there at the end.
    settings.reset();

    UserSettings::setText("settings.tab", "updates");
    EXPECT_TRUE(rewritten());
    EXPECT_EQ(UserSettings::text("settings.tab"), "updates");
    EXPECT_EQ(UserSettings::open()->value("frames").toStringList(), (QStringList{"a", "c"}));
}

// A file far larger than preferences (or not a file at all) is set aside
// unread, and the next write starts a fresh one.
TEST_F(UserSettingsTest, AnOversizedOrStrangeFileIsSetAsideUnread) {
    // The 31 bytes of valid text in front put the file just over the cap, and they hold the very
    // key that is then read as missing.
    const std::string big = "[General]\nsettings.tab=general\n" + std::string(UserSettings::kCapBytes, '\\');
    TestKit::writeFile(file(), big);
    EXPECT_EQ(UserSettings::text("settings.tab"), std::nullopt);
    EXPECT_FALSE(std::filesystem::exists(file()));
    auto aside = setAside(file().parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(TestKit::readFile(aside.front()), big);
    UserSettings::setText("settings.tab", "updates");
    // The small size shows that nothing from the old file was carried over.
    EXPECT_LT(std::filesystem::file_size(file()), 100u);
    EXPECT_EQ(TestKit::readFile(aside.front()), big);
    std::filesystem::remove(aside.front());

    // Exactly at the cap it is still read.
    std::string atCap = "[General]\nsettings.tab=general\n#";
    // The text so far has 32 bytes, so the filler makes up the cap minus 32 and the total is
    // exactly the cap.
    atCap += std::string(UserSettings::kCapBytes - atCap.size(), 'x');
    TestKit::writeFile(file(), atCap);
    EXPECT_EQ(UserSettings::text("settings.tab"), "general");
    EXPECT_TRUE(setAside(file().parent_path()).empty());

    std::filesystem::remove(file());
    // Opening a pipe for reading normally waits for a writer, and there is none, so code that
    // tried to read it would hang here.
    ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0);
    EXPECT_EQ(UserSettings::open()->allKeys(), QStringList());
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(setAside(file().parent_path()).size(), 1u);
}

// The engine reads service hosts from the same file: a huge one costs no time
// and is never rewritten.
TEST_F(UserSettingsTest, TheEngineSetsAHugeFileAsideWithANote) {
    // 1 MiB is four times the 256 KiB limit named in the expected note.
    TestKit::writeFile(file(), std::string(1024 * 1024, '\\'));
    auto run = TestKit::ostralyn({"--engine", "ai-draft", "--app", "Mine", "--body", "Fine", "--rating", "5"},
                                 {{"XDG_CONFIG_HOME", config_.path().string()},
                                  {"VT_DB", (config_.path() / "k.sqlite").string()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("\"ok\":false"), std::string::npos) << run.out;  // no draft service is set up
    EXPECT_NE(run.err.find("Ostralyn: the preferences file " + file().string() +
                           " is larger than 256 KiB; it was set aside as "),
              std::string::npos)
        << run.err;
    auto aside = setAside(file().parent_path());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(aside.front()), 1024u * 1024u);
}

}  // namespace
