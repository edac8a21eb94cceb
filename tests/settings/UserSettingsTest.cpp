#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "settings/UserSettings.h"
#include "support/TestKit.h"

namespace {

class UserSettingsTest : public ::testing::Test {
protected:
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

}  // namespace
