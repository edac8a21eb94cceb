#include <gtest/gtest.h>

#include "support/TestKit.h"

namespace {

TEST(Entry, EngineCommandModeRepliesOnOneLine) {
    TestKit::TempDir dir;
    auto run = TestKit::ostralyn({"--engine"}, {{"VT_DB", (dir / "k.sqlite").string()}});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "{\"error\":\"IndexError: list index out of range\",\"ok\":false}\n");
}

}  // namespace
