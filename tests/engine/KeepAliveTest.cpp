#include <gtest/gtest.h>

#include "engine/KeepAlive.h"

namespace {

TEST(KeepAlive, TheModeIsWhatTheEntryPointSaid) {
    // Nothing said: windowed, whatever this process's own arguments are.
    EXPECT_FALSE(KeepAlive::headless());
    KeepAlive::setHeadless(true);
    EXPECT_TRUE(KeepAlive::headless());
    KeepAlive::setHeadless(false);
    EXPECT_FALSE(KeepAlive::headless());
}

}  // namespace
