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

// Each mode needs only its own executable beside the launcher; a missing one is named plainly.
TEST(Entry, EachModeNeedsOnlyItsOwnExecutableBesideTheLauncher) {
    TestKit::TempDir dir;
    const fs::path built = fs::path(TestKit::ostralynBin()).parent_path();
    fs::copy_file(TestKit::ostralynBin(), dir / "ostralyn");
    const std::string run = "cd '" + dir.path().string() + "' && HOME=. XDG_CONFIG_HOME=. ./ostralyn ";
    EXPECT_EQ(TestKit::shellOutput(run + "--engine added-apps --db k.sqlite 2>&1; echo \"status $?\""),
              "ostralyn: cannot start " + (dir / "ostralyn-engine").string() +
                  ": No such file or directory.\nThe engine command mode and the tool server live in ostralyn-engine, "
                  "which is installed beside ostralyn.\nstatus 1\n");

    // One that cannot be run is named with the system's words for why.
    TestKit::writeFile(dir / "ostralyn-engine", "not a program");
    fs::permissions(dir / "ostralyn-engine", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(TestKit::shellOutput(run + "--mcp 2>&1; echo \"status $?\""),
              "ostralyn: cannot start " + (dir / "ostralyn-engine").string() +
                  ": Permission denied.\nThe engine command mode and the tool server live in ostralyn-engine, "
                  "which is installed beside ostralyn.\nstatus 1\n");
    fs::remove(dir / "ostralyn-engine");

    fs::copy_file(built / "ostralyn-engine", dir / "ostralyn-engine");
    EXPECT_EQ(TestKit::shellOutput(run + "--engine added-apps --db k.sqlite 2>&1; echo \"status $?\""),
              "{\"apps\":[],\"ok\":true}\nstatus 0\n");
    EXPECT_EQ(TestKit::shellOutput(run + "--keep-alive 2>&1; echo \"status $?\""),
              "ostralyn: cannot start " + (dir / "ostralyn-desktop").string() +
                  ": No such file or directory.\nThe windowed application, the snapshot renderer and the Apple Ads "
                  "modes live in ostralyn-desktop, which is installed beside ostralyn.\nstatus 1\n");
    // Started on its own, the engine executable hands the other modes on in the same way.
    EXPECT_EQ(TestKit::shellOutput("cd '" + dir.path().string() +
                                   "' && HOME=. XDG_CONFIG_HOME=. ./ostralyn-engine --keep-alive 2>&1; echo \"status $?\""),
              "ostralyn: cannot start " + (dir / "ostralyn-desktop").string() +
                  ": No such file or directory.\nThe windowed application, the snapshot renderer and the Apple Ads "
                  "modes live in ostralyn-desktop, which is installed beside ostralyn.\nstatus 1\n");
}

// The engine executable opens the library of the preferences file only for a
// command that reads a preference: without the library beside it, a
// bookkeeping command still answers and a store command says what is missing.
TEST(Entry, TheEngineOpensThePreferencesLibraryOnlyWhenACommandReadsOne) {
    TestKit::TempDir dir;
    const fs::path built = fs::path(TestKit::ostralynBin()).parent_path();
    fs::create_directories(dir / "alone");
    fs::copy_file(built / "ostralyn-engine", dir / "alone" / "ostralyn-engine");
    fs::create_directories(dir / "Ostralyn");
    TestKit::writeFile(dir / "Ostralyn" / "Ostralyn.conf", "[services]\nappStoreSearch=not a host\n");
    const std::string lookup = "--engine lookup us best apps --app 42 --db k.sqlite";
    struct Case {
        fs::path engine;
        std::string arguments, out;
    } cases[] = {
        {dir / "alone" / "ostralyn-engine", "--engine added-apps --db k.sqlite", R"({"apps":[],"ok":true})"},
        {dir / "alone" / "ostralyn-engine", lookup,
         R"({"error":"The preferences and messages library could not be loaded ()" + (dir / "alone").string() +
             R"(/libostralyn-core.so: cannot open shared object file: No such file or directory).","ok":false})"},
        {built / "ostralyn-engine", lookup,
         R"({"error":"ValueError: the preference services/appStoreSearch is not a host name","ok":false})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.engine.string() + " " + c.arguments);
        EXPECT_EQ(TestKit::shellOutput("cd '" + dir.path().string() + "' && HOME=\"$PWD\" XDG_CONFIG_HOME=\"$PWD\" '" +
                                       c.engine.string() + "' " + c.arguments + " 2>&1; echo \"status $?\""),
                  c.out + "\nstatus 0\n");
    }
}

// What makes the one-shot modes and the window start fast: the launcher loads
// no library at all, the engine executable no desktop library, and
// none that only some commands use (QtCore for the preferences file,
// libcrypto, libplist, ICU's i18n come when a command first needs them).
// SQLite, ICU's common library and the C++ runtime are inside the engine.
TEST(Entry, TheLauncherAndTheEngineLinkNoDesktopLibrary) {
    const fs::path built = fs::path(TestKit::ostralynBin()).parent_path();
    // The launcher names no library to load and holds none either, not even the C library.
    std::string launcher = TestKit::shellOutput(std::string("readelf -l -d '") + TestKit::ostralynBin() + "'");
    EXPECT_EQ(launcher.find("NEEDED"), std::string::npos) << launcher;
    EXPECT_EQ(launcher.find("INTERP"), std::string::npos) << launcher;
    std::string symbols = TestKit::shellOutput(std::string("nm '") + TestKit::ostralynBin() + "'");
    ASSERT_NE(symbols.find(" launch\n"), std::string::npos) << symbols;
    EXPECT_EQ(symbols.find("__libc_start_main"), std::string::npos);

    std::string engine = TestKit::shellOutput("ldd '" + (built / "ostralyn-engine").string() + "'");
    ASSERT_NE(engine.find("libc.so"), std::string::npos) << engine;
    for (const char* library : {"libQt6Widgets", "libQt6Gui", "libQt6WebEngine", "libQt6Network", "librlottie",
                                "libQt6Core", "libcrypto", "libplist", "libcurl", "libicui18n", "libsqlite3",
                                "libicuuc", "libstdc++"})
        EXPECT_EQ(engine.find(library), std::string::npos) << library << " in\n" << engine;
}

}  // namespace
