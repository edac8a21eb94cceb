/*
 * Checks the text side of snapshot jobs: batch lines turned into jobs, the label that names a job,
 * and the time limit read from a string. The functions are called directly with literal input, and
 * nothing is drawn.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "snapshot/SnapshotBatch.h"

namespace {

TEST(SnapshotBatch, ParsesJobLines) {
    // Nine lines give five jobs. The comment, the blank line and the lines with fewer than three
    // columns drop out; the indented # line fails for its missing tabs.
    std::string text =
        "# a comment\tKeywords\t*\n"
        "\n"
        "Keywords\t*\tout/keywords-dark.png\n"
        "Two\tcolumns\n"
        "   # not a comment but too short\n"
        "Quick\t123\tq.png\t900.5\t820\tlight\textra\tmore\n"
        "Ratings\t*\tr.png\t\t0\tLight\n"
        "Watch\t*\tw.png\twide\t-20\tdark \r\n"
        "Today\t*\tt.png\r\n";
    auto jobs = Snapshot::parseBatch(text);
    ASSERT_EQ(jobs.size(), 5u);
    struct Case {
        std::string section, slug, out;
        double width;
        std::optional<double> height;
        Snapshot::Appearance appearance;
    };
    using A = Snapshot::Appearance;
    // Unusable columns fall back one by one. Ratings has an empty width, a height of 0 and "Light"
    // with a capital, so it gets 1400, no height and dark. Quick's columns after the sixth are
    // ignored.
    const Case expected[] = {{"Keywords", "*", "out/keywords-dark.png", 1400, std::nullopt, A::dark},
                             {"Quick", "123", "q.png", 900.5, 820.0, A::light},
                             {"Ratings", "*", "r.png", 1400, std::nullopt, A::dark},
                             {"Watch", "*", "w.png", 1400, std::nullopt, A::dark},
                             {"Today", "*", "t.png", 1400, std::nullopt, A::dark}};
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(jobs[i].section, expected[i].section);
        EXPECT_EQ(jobs[i].slug, expected[i].slug);
        EXPECT_EQ(jobs[i].out, expected[i].out);  // no carriage return left on the last column
        EXPECT_EQ(jobs[i].width, expected[i].width);
        EXPECT_EQ(jobs[i].height, expected[i].height);
        EXPECT_EQ(jobs[i].appearance, expected[i].appearance);
        EXPECT_FALSE(jobs[i].wait);
    }
    EXPECT_TRUE(Snapshot::parseBatch("").empty());
    EXPECT_TRUE(Snapshot::parseBatch("# only\n#comments\n").empty());
}

TEST(SnapshotBatch, LabelsAndWholeNumbers) {
    Snapshot::Job job{"Keywords", "*", "out/keywords-dark.png"};
    EXPECT_EQ(Snapshot::jobLabel(job), "Keywords dark 1400 out/keywords-dark.png");
    job.width = 900.5;
    job.appearance = Snapshot::Appearance::light;
    // The label cuts the width and does not round it: 900.5 becomes 900.
    EXPECT_EQ(Snapshot::jobLabel(job), "Keywords light 900 out/keywords-dark.png");
    EXPECT_EQ(Snapshot::wholeNumber(2.9), "2");
    // Cutting goes towards zero; rounding down would give -3.
    EXPECT_EQ(Snapshot::wholeNumber(-2.9), "-2");
    // Infinity and 1e300 fit no integer type, and converting them to one is undefined, so they are
    // printed as floating-point text.
    EXPECT_EQ(Snapshot::wholeNumber(INFINITY), "inf");
    EXPECT_EQ(Snapshot::wholeNumber(1e300), "1e+300");
}

TEST(SnapshotBatch, JobTimeout) {
    // A null pointer and a text that is no number both give the default of 90 seconds, but "0" is
    // a number and stays 0.
    EXPECT_EQ(Snapshot::jobTimeoutFrom(nullptr), 90);
    EXPECT_EQ(Snapshot::jobTimeoutFrom("soon"), 90);
    EXPECT_EQ(Snapshot::jobTimeoutFrom("2.9"), 2.9);
    EXPECT_EQ(Snapshot::jobTimeoutFrom("0"), 0);
}

}  // namespace
