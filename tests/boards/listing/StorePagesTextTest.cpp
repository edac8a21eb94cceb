/*
 * Checks the functions that turn store page data into short texts and answers: the locale of a
 * storefront, the latest version state, and the cells for experiments and lab tests. They work on
 * plain values, so the tests need no setup and mostly run through tables. Many inputs may be
 * absent, and the cases pin down what then appears: a dash, blank text, a default locale or no
 * value.
 */
#include "boards/listing/StorePagesText.h"

#include <gtest/gtest.h>

namespace {

using namespace StorePagesText;

// A storefront can borrow a related locale, as nz does with en-AU and at with de-DE. An unknown
// code and the empty one both end at en-US, so the caller gets a usable locale for them too.
TEST(StorePagesText, StorefrontLocales) {
    struct Case {
        std::string cc, locale;
    } cases[] = {{"us", "en-US"}, {"nz", "en-AU"}, {"in", "en-US"}, {"sg", "en-US"}, {"xx", "en-US"},
                 {"ae", "ar-SA"}, {"at", "de-DE"}, {"pt", "pt-PT"}, {"br", "pt-BR"}, {"jp", "ja"},
                 {"ie", "en-GB"}, {"US", "en-US"}, {"", "en-US"},  {"kr", "ko"},    {"se", "sv"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        EXPECT_EQ(ccLocale(c.cc), c.locale);
    }
}

// The last entry that is present wins, so {"A", "B"} gives "B" and a trailing absent entry is
// passed over. A missing list, an empty one and one with nothing but absent entries all give no
// value.
TEST(StorePagesText, LatestVersionSkipsAbsentEntries) {
    using States = std::vector<std::optional<std::string>>;
    struct Case {
        std::optional<States> versions;
        std::optional<std::string> latest;
    } cases[] = {
        {States{std::nullopt, "READY_FOR_SALE", std::nullopt}, "READY_FOR_SALE"},
        {States{"A", "B"}, "B"},
        {States{std::nullopt}, std::nullopt},
        {States{}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latest.value_or("<none>"));
        EXPECT_EQ(latestVersion(c.versions), c.latest);
    }
}

TEST(StorePagesText, ExperimentCells) {
    // The date is the first ten characters of the timestamp; a shorter text such as "2025-03" is
    // kept whole.
    EXPECT_EQ(dateCell("2025-03-01T08:00:00Z"), "2025-03-01");
    EXPECT_EQ(dateCell("2025-03"), "2025-03");
    EXPECT_EQ(dateCell(std::nullopt), "–");
    EXPECT_EQ(trafficCell(50), "50%");
    EXPECT_EQ(trafficCell(std::nullopt), "–");
    ASCExperiment experiment;
    EXPECT_EQ(experimentTitle(experiment), "–");
    // The fields are set from the weakest to the strongest: the error replaces the dash, and then
    // the name replaces the error although that is still set.
    experiment.error = "Not allowed";
    EXPECT_EQ(experimentTitle(experiment), "Not allowed");
    experiment.name = "Icon test";
    EXPECT_EQ(experimentTitle(experiment), "Icon test");
}

TEST(StorePagesText, AppleResultCell) {
    struct Case {
        std::optional<AppleResult> result;
        std::string text;
    } cases[] = {
        {std::nullopt, "–"},
        {AppleResult{}, "– ·  · conf –"},
        {AppleResult{"winner", std::nullopt, 0.953, 1.124}, "winner · +12% · conf 95%"},
        {AppleResult{"loser", std::nullopt, 0.5, 0.95}, "loser · -5% · conf 50%"},
        {AppleResult{std::nullopt, std::nullopt, std::nullopt, 1.0}, "– · +0% · conf –"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(appleResultCell(c.result), c.text);
    }
}

TEST(StorePagesText, LabDatesStatusAndLinks) {
    LabTest test{"t1"};
    EXPECT_EQ(datesCell(test), " → ");
    test.start = "2025-01-02";
    EXPECT_EQ(datesCell(test), "2025-01-02 → ");
    EXPECT_TRUE(running(std::string("running")));
    EXPECT_FALSE(running(std::string("Running")));
    EXPECT_FALSE(running(std::nullopt));
    struct Case {
        std::optional<std::string> url;
        bool openable;
    } cases[] = {{"https://apps.example.com/cpp?id=1", true}, {"http://example.com", true},
                 {"file:///etc/passwd", false},               {"javascript:alert(1)", false},
                 {"not a url", false},                        {std::nullopt, false},
                 {"", false},                                 {"https://", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.value_or("<absent>"));
        EXPECT_EQ(openable(c.url), c.openable);
    }
}

}  // namespace
