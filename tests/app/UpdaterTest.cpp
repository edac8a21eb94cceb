#include <gtest/gtest.h>

#include "app/Updater.h"

namespace {

TEST(UpdaterTest, ThePackageManagerUpdaterNeverChecksAndSaysWhy) {
    Updater& updater = Updater::shared();
    EXPECT_FALSE(updater.canCheck());
    std::optional<std::string> reason = updater.checkNow();
    ASSERT_TRUE(reason.has_value());
    EXPECT_NE(reason->find("package manager"), std::string::npos);
    EXPECT_EQ(updater.cannotCheck(), reason);
    // The setting cannot be turned on where nothing checks, and nothing was ever checked.
    updater.setAutomaticChecks(true);
    EXPECT_FALSE(updater.automaticChecks());
    EXPECT_FALSE(updater.lastChecked().has_value());
}

}  // namespace
