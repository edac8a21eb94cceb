// The real program off screen over a private home without a stored Apple Ads
// session: its window paints with none of the web engine in the process (Qt
// WebEngine, Qt Quick, QML, the web page library), and the sign-in window
// opens the web page library beside the program when it needs the console.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/widgets/WindowedHome.h"
#include "support/TestKit.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// What only the ads console's page needs, by the start of the file name.
const std::vector<std::string> kWebLibraries = {"libQt6WebEngine", "libQt6Quick", "libQt6Qml", "libostralyn-web"};

// The file names of the files mapped into a running process.
std::set<std::string> mappedFiles(pid_t pid) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::set<std::string> names;
    for (std::string line; std::getline(maps, line);)
        if (auto slash = line.find('/'); slash != std::string::npos)
            names.insert(fs::path(line.substr(slash)).filename().string());
    return names;
}

std::vector<std::string> startingWith(const std::set<std::string>& names, const std::vector<std::string>& starts) {
    std::vector<std::string> found;
    for (const std::string& name : names)
        for (const std::string& start : starts)
            if (name.starts_with(start)) found.push_back(name);
    return found;
}

class DesktopStart : public ::testing::Test {
protected:
    void SetUp() override {
        WindowedHome::make(fixture.path());
        env = WindowedHome::environment(fixture.path(), database.path());
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["DISPLAY"] = "";
        env["WAYLAND_DISPLAY"] = "";
        env["OSTRALYN_MARKS"] = (fixture / "marks").string();
        env["QTWEBENGINE_DISABLE_SANDBOX"] = "1";  // CI runs as root
        // The console's hosts refuse at once; nothing reaches outside.
        TestKit::writeFile(fixture / "config/Ostralyn/Ostralyn.conf",
                           "[General]\nonboarding.done=true\n" + WindowedHome::askedLine() +
                               "[services]\nadsConsole=console.localhost:9\nadsSignIn=signin.localhost:9\n"
                               "adsSignUp=signup.localhost:9\nadsParentDomain=localhost\n");
    }

    void TearDown() override {
        if (program > 0) TestKit::endGroup(program);
    }

    // Starts build/ostralyn-desktop in a process group of its own, its output in a log.
    void start(const std::vector<std::string>& arguments) {
        std::vector<std::string> argv = {(fs::path(TestKit::buildDir()) / "ostralyn-desktop").string()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment = TestKit::programEnvironment(env);
        std::vector<char*> args = TestKit::execList(argv);
        std::vector<char*> envp = TestKit::execList(environment);
        const std::string log = (fixture / "program.log").string();
        program = ::fork();
        ASSERT_GE(program, 0);
        if (program == 0) {
            ::setpgid(0, 0);
            int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            ::execve(args[0], args.data(), envp.data());
            ::_exit(127);
        }
    }

    // Polls until `done` holds while the program runs; false when it ended or the bound passed.
    bool whileRunning(const std::function<bool()>& done, std::chrono::seconds bound = 60s) {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (std::chrono::steady_clock::now() < end) {
            if (TestKit::waitForExit(program, 0ms)) {
                program = -1;
                return false;
            }
            if (done()) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    bool painted() {
        return whileRunning([this] {
            return TestKit::readFile(fixture / "marks").find("first-paint ") != std::string::npos;
        });
    }

    std::string log() const { return TestKit::tail(TestKit::readFile(fixture / "program.log")); }

    TestKit::TempDir fixture;
    TestKit::TempDatabase database;
    std::map<std::string, std::string> env;
    pid_t program = -1;
};

TEST_F(DesktopStart, TheWindowPaintsWithoutTheWebEngine) {
    start({});
    ASSERT_TRUE(painted()) << log();
    const std::set<std::string> mapped = mappedFiles(program);
    ASSERT_FALSE(startingWith(mapped, {"libQt6Widgets"}).empty()) << "the maps were not read";
    EXPECT_EQ(startingWith(mapped, kWebLibraries), std::vector<std::string>{});
}

TEST_F(DesktopStart, TheSignInWindowOpensTheWebEngineWhenItNeedsTheConsole) {
    start({"--sign-in"});
    ASSERT_TRUE(painted()) << log();
    const bool opened = whileRunning([this] {
        const std::set<std::string> mapped = mappedFiles(program);
        return mapped.contains("libostralyn-web.so") && !startingWith(mapped, {"libQt6WebEngineCore"}).empty();
    });
    EXPECT_TRUE(opened) << log();
}

}  // namespace
