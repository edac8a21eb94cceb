#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "support/TestKit.h"

namespace fs = std::filesystem;

namespace {

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> entryKeys(const std::string& text) {
    std::map<std::string, std::string> keys;
    std::istringstream lines(text);
    std::string line, group;
    while (std::getline(lines, line)) {
        if (line.starts_with("[")) group = line;
        auto eq = line.find('=');
        if (group == "[Desktop Entry]" && eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return keys;
}

}  // namespace

// `cmake --install` into a temporary prefix gives a valid desktop entry
// whose command and icon are files the same install put there.
TEST(DesktopEntry, InstallsAnEntryWhoseCommandAndIconAreInstalled) {
    TestKit::TempDir prefix;
    auto install = TestKit::runProgram({TestKit::cmakeCommand(), "--install", TestKit::buildDir(), "--prefix", prefix.path().string()},
                                       {}, std::nullopt, TestKit::kChildBound);
    ASSERT_EQ(install.status, 0) << install.out << install.err;

    // Named after the program's id, its name on the session bus, so that the
    // desktop finds the entry of the program that answers there; the only entry.
    auto entry = prefix / "share/applications/com.quenfold.ostralyn.desktop";
    ASSERT_TRUE(fs::exists(entry));
    std::vector<std::string> entries;
    for (const auto& file : fs::directory_iterator(prefix / "share/applications"))
        entries.push_back(file.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"com.quenfold.ostralyn.desktop"});
    auto keys = entryKeys(TestKit::readFile(entry));
    EXPECT_EQ(keys["Type"], "Application");
    EXPECT_EQ(keys["Name"], "Ostralyn");

    // The command is found on PATH once the prefix's bin is there.
    std::string command = keys["Exec"].substr(0, keys["Exec"].find(' '));
    ASSERT_FALSE(command.empty());
    EXPECT_EQ(command.find('/'), std::string::npos) << command;
    auto program = prefix / "bin" / command;
    EXPECT_TRUE(fs::exists(program)) << program;
    EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);

    std::string icon = keys["Icon"];
    ASSERT_FALSE(icon.empty());
    for (int pixels : {16, 24, 32, 48, 64, 128, 256, 512}) {
        SCOPED_TRACE(pixels);
        std::string size = std::to_string(pixels);
        auto file = prefix / "share/icons/hicolor" / (size + "x" + size) / "apps" / (icon + ".png");
        QImage image(QString::fromStdString(file.string()));
        ASSERT_FALSE(image.isNull()) << file;
        EXPECT_EQ(image.size(), QSize(pixels, pixels));
        // A tile with a margin: clear corners, an opaque middle.
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(image.pixel(pixels - 1, pixels - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(pixels / 2, pixels / 8)), 255);
    }

    // The X11 windows' class (WM_CLASS), which is not the entry's name, ties them to it.
    EXPECT_EQ(keys["StartupWMClass"], "ostralyn");

    // A later start raises the running window, so launchers offer no "New Window".
    EXPECT_EQ(keys["SingleMainWindow"], "true");
    EXPECT_EQ(keys["X-GNOME-SingleWindow"], "true");

    auto validate = TestKit::runProgram({"/bin/sh", "-c", "exec desktop-file-validate \"$0\"", entry.string()}, {},
                                        std::nullopt, TestKit::kChildBound);
    // A validator older than the 1.5 format does not know SingleMainWindow;
    // it then checks everything else.
    if ((validate.out + validate.err).find("key \"SingleMainWindow\"") != std::string::npos) {
        std::string text = TestKit::readFile(entry);
        text.erase(text.find("SingleMainWindow=true\n"), std::string("SingleMainWindow=true\n").size());
        TestKit::writeFile(prefix / "older.desktop", text);
        std::string older = (prefix / "older.desktop").string();
        validate = TestKit::runProgram({"/bin/sh", "-c", "exec desktop-file-validate \"$0\"", older}, {}, std::nullopt,
                                       TestKit::kChildBound);
    }
    EXPECT_EQ(validate.status, 0);
    EXPECT_EQ(validate.out + validate.err, "");
}
