/*
 * Checks that named moments are appended to a file given by an environment variable, one line each
 * with a name and a time. The variable must be set before the first mark, because later changes to
 * it have no effect.
 */
#include <gtest/gtest.h>

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Marks.h"
#include "support/TestKit.h"

namespace {

// The file is named once, at the first mark of the process.
TEST(Marks, MomentsAppendAsNamedLinesInTheOrderTheyHappened) {
    TestKit::TempDir folder;
    const std::string path = (folder.path() / "marks").string();
    ::setenv("OSTRALYN_MARKS", path.c_str(), 1);
    Marks::note("first-paint");
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    Marks::note("rows");
    ::unsetenv("OSTRALYN_MARKS");
    Marks::note("after");  // the file stays the one named at first

    std::ifstream in(path);
    std::vector<std::pair<std::string, long long>> lines;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string moment;
        long long at = 0;
        ASSERT_TRUE(fields >> moment >> at) << line;
        lines.emplace_back(moment, at);
    }
    // Three lines, so the mark made after the variable was removed still reached the file.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].first, "first-paint");
    EXPECT_EQ(lines[1].first, "rows");
    EXPECT_EQ(lines[2].first, "after");
    EXPECT_GT(lines[0].second, 0);
    // The two milliseconds slept are 2,000,000 units here, so times are in nanoseconds.
    EXPECT_GE(lines[1].second - lines[0].second, 2'000'000);
    EXPECT_LE(lines[1].second, lines[2].second);
}

}  // namespace
