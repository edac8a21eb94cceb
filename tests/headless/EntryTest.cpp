#include <gtest/gtest.h>

#include <filesystem>

#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;

TEST(Entry, EngineCommandModeRepliesOnOneLine) {
    TestKit::TempDir dir;
    auto run = TestKit::ostralyn({"--engine"}, {{"VT_DB", (dir / "k.sqlite").string()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"error\":\"IndexError: list index out of range\",\"ok\":false}\n");
}

// Without a display the desktop executable says so (under a display the
// window opens: tests/app/widgets/WindowedRunTest.cpp).
TEST(Entry, TheWindowedModeIsHandedToTheDesktopExecutable) {
    for (const char* arguments : {"", "--sign-in"}) {
        SCOPED_TRACE(arguments);
        std::vector<std::string> argv;
        if (*arguments) argv.push_back(arguments);
        auto run = TestKit::ostralyn(argv, {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "ostralyn: there is no display to open the window on (DISPLAY is not set).\n"
                           "Run an engine command instead: ostralyn --engine COMMAND [ARGUMENT ...] [--db PATH]\n");
    }
}

// The light modes need nothing beside the executable; the others say plainly what is missing.
TEST(Entry, WithoutTheDesktopExecutableOnlyTheLightModesRun) {
    TestKit::TempDir dir;
    fs::copy_file(TestKit::ostralynBin(), dir / "ostralyn");
    const std::string run = "cd '" + dir.path().string() + "' && HOME=. XDG_CONFIG_HOME=. ./ostralyn ";
    EXPECT_EQ(TestKit::shellOutput(run + "--engine added-apps --db k.sqlite 2>&1; echo \"status $?\""),
              "{\"apps\":[],\"ok\":true}\nstatus 0\n");
    EXPECT_EQ(TestKit::shellOutput(run + "--keep-alive 2>&1; echo \"status $?\""),
              "ostralyn: cannot start " + (dir / "ostralyn-desktop").string() +
                  ": No such file or directory.\nThe windowed application, the snapshot renderer and the Apple Ads "
                  "modes live in ostralyn-desktop, which is installed beside ostralyn.\nstatus 1\n");
}

// What makes the one-shot modes start fast: no desktop library is loaded at all.
TEST(Entry, TheCommandLinksNoDesktopLibrary) {
    std::string libraries = TestKit::shellOutput(std::string("ldd '") + TestKit::ostralynBin() + "'");
    ASSERT_NE(libraries.find("libQt6Core"), std::string::npos) << libraries;
    for (const char* desktop : {"libQt6Widgets", "libQt6Gui", "libQt6WebEngine", "libQt6Network", "librlottie"})
        EXPECT_EQ(libraries.find(desktop), std::string::npos) << desktop << " in\n" << libraries;
}

}  // namespace
