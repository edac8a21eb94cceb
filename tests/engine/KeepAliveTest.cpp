#include <gtest/gtest.h>

#include "engine/KeepAlive.h"

namespace {

TEST(KeepAlive, HeadlessSwitchesMatchExactly) {
    struct Case {
        std::vector<std::string> arguments;
        bool headless;
    } cases[] = {
        {{"/usr/bin/ostralyn"}, false},
        {{"/usr/bin/ostralyn", "--snapshot-sections"}, false},
        {{"/usr/bin/ostralyn", "x", "--engine"}, true},
        {{"/usr/bin/ostralyn", "--engine=1", "--MCP"}, false},
        {{"--mcp"}, true},
        {{"ostralyn", "--keep-alive"}, true},
        {{"ostralyn", "--refresh-popularity"}, true},
        {{"ostralyn", "--pop-request", "f"}, true},
        {{"ostralyn", "--snapshot", "a", "b", "c"}, true},
        {{"ostralyn", "--snapshot-batch", "f"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_EQ(KeepAlive::headless(c.arguments), c.headless);
    }
}

TEST(KeepAlive, TheModeIsWhatTheEntryPointSaid) {
    // Nothing said: windowed, whatever this process's own arguments are.
    EXPECT_FALSE(KeepAlive::headless());
    KeepAlive::setHeadless(true);
    EXPECT_TRUE(KeepAlive::headless());
    KeepAlive::setHeadless(false);
    EXPECT_FALSE(KeepAlive::headless());
}

}  // namespace
