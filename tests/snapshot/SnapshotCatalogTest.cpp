/*
 * Checks the two things the command line needs before drawing: the printed catalogue of screens
 * and the reading of one job from the arguments. flag() finds the value after a switch, number()
 * accepts a text only as a whole, and the jobFromArguments() cases show how missing or unreadable
 * values end in defaults, in no job, or in a value kept for a later refusal.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "snapshot/SnapshotCatalog.h"

namespace {

TEST(SnapshotCatalog, ListingIsTheTwentyEightItemsInOrder) {
    std::string listing = Snapshot::catalogListing();
    EXPECT_EQ(std::count(listing.begin(), listing.end(), '\n'), 28);
    // rfind() with position 0 can match only at the start, so a result of 0 means that the listing
    // begins with this text.
    EXPECT_EQ(listing.rfind("board\tShell\t*\nboard\tStart\t-\nboard\tKeywords\t*\n", 0), 0u);
    EXPECT_TRUE(listing.ends_with("panel\tOnboarding\tplan\npanel\tOnboarding\tconnect\n"));
    EXPECT_NE(listing.find("panel\tAds lead-in\t-\npanel\tDiscover state\tresults\n"), std::string::npos);
    // The settings window's pictures are named states, drawn by the test suite.
    EXPECT_NE(listing.find("panel\tAstro\tfailed\npanel\tOnboarding\twelcome\n"), std::string::npos);
    EXPECT_EQ(listing.find("Settings"), std::string::npos);
    EXPECT_EQ(Snapshot::catalog(), Snapshot::catalog());
}

TEST(SnapshotCatalog, FlagReadsTheFirstOccurrenceOnly) {
    using Args = std::vector<std::string>;
    struct Case {
        Args args;
        std::optional<std::string> expected;
    };
    // The value is whatever stands next, even another switch, as the second case shows. A switch
    // at the very end has no value, and names must match in full and in case.
    const Case cases[] = {
        {{"ostralyn", "--height", "900"}, "900"},
        {{"ostralyn", "--height", "--height", "5"}, "--height"},
        {{"ostralyn", "x", "--height"}, std::nullopt},
        {{"ostralyn", "--height", "1", "--height", "2"}, "1"},
        {{"ostralyn", "--heightx", "1"}, std::nullopt},
        {{"ostralyn", "--Height", "1"}, std::nullopt},
        {{"ostralyn"}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        EXPECT_EQ(Snapshot::flag("--height", c.args), c.expected);
    }
}

TEST(SnapshotCatalog, JobFromTheCommandLine) {
    using Args = std::vector<std::string>;
    auto job = Snapshot::jobFromArguments({"o", "--snapshot", "Keywords", "*", "out.png"});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->section, "Keywords");
    EXPECT_EQ(job->width, 1400);
    EXPECT_FALSE(job->height);
    EXPECT_EQ(job->appearance, Snapshot::Appearance::dark);
    EXPECT_FALSE(job->wait);

    job = Snapshot::jobFromArguments({"o", "--snapshot", "K", "*", "o.png", "--appearance", "light"});
    EXPECT_EQ(job->width, 1400);  // the fourth element is a switch, not a width
    EXPECT_EQ(job->appearance, Snapshot::Appearance::light);
    // Switches may also stand before --snapshot. "Light" with a capital is not recognised, so the
    // job stays dark.
    job = Snapshot::jobFromArguments({"o", "--appearance", "Light", "--snapshot", "K", "*", "o.png"});
    EXPECT_EQ(job->appearance, Snapshot::Appearance::dark);

    job = Snapshot::jobFromArguments(
        {"o", "--wait", "2.5", "--snapshot", "K", "*", "o.png", "1200", "--height", "900"});
    // The width is the fourth element after --snapshot, here "1200"; the height comes from its
    // switch.
    EXPECT_EQ(job->width, 1200);
    EXPECT_EQ(job->height, 900);
    EXPECT_EQ(job->wait, 2.5);

    // Unreadable sizes do not spoil the job: the width returns to 1400 and the height stays unset.
    job = Snapshot::jobFromArguments({"o", "--snapshot", "K", "*", "o.png", "wide", "--height", "tall"});
    EXPECT_EQ(job->width, 1400);
    EXPECT_FALSE(job->height);
    // A wait that is no number is kept as one, so that the render refuses it.
    job = Snapshot::jobFromArguments({"o", "--snapshot", "K", "*", "o.png", "--wait", "long"});
    ASSERT_TRUE(job->wait);
    // NaN is not equal to itself, so it takes isnan() and not a comparison.
    EXPECT_TRUE(std::isnan(*job->wait));

    // Three elements must follow --snapshot: section, app and output path. Here the path is
    // missing.
    EXPECT_FALSE(Snapshot::jobFromArguments(Args{"o", "--snapshot", "K", "*"}));
    // A later occurrence with enough elements is not looked at.
    EXPECT_FALSE(Snapshot::jobFromArguments(Args{"o", "--snapshot", "K", "--snapshot"}));
}

TEST(SnapshotCatalog, NumbersAreWholeTexts) {
    struct Case {
        std::string text;
        std::optional<double> expected;
    };
    // A sign, a fraction and an exponent are fine, but a space or a unit at either end makes the
    // whole text no number.
    const Case cases[] = {{"900.5", 900.5}, {"-20", -20.0}, {"+3", 3.0}, {"1e3", 1000.0}, {"", std::nullopt},
                          {" 5", std::nullopt}, {"5 ", std::nullopt}, {"12px", std::nullopt}, {"abc", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Snapshot::number(c.text), c.expected);
    }
    // Infinity passes as a number, so code that uses the result has to check the range itself.
    EXPECT_TRUE(std::isinf(*Snapshot::number("inf")));
}

}  // namespace
