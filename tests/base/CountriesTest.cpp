/*
 * Checks the list of country codes, the English name found for a code, and the match of a code
 * against a typed query. The three lean on each other: a code without a name falls back to itself
 * in upper case, and matching looks into that same name. One test depends on call order, asking
 * for a name before anything asks for the list.
 */
#include "base/Countries.h"

#include <algorithm>

#include <gtest/gtest.h>

TEST(CountriesTest, CodesAreTheLowerCaseTwoLetterIsoList) {
    const auto& codes = Countries::codes();
    // A lower bound, so that a country added or dropped by the data does not fail the test.
    EXPECT_GT(codes.size(), 240u);
    for (const std::string& code : codes) {
        ASSERT_EQ(code.size(), 2u) << code;
        // The casts matter because std::islower is undefined for a negative char.
        EXPECT_TRUE(std::islower(static_cast<unsigned char>(code[0])) && std::islower(static_cast<unsigned char>(code[1])))
            << code;
    }
    for (const char* known : {"us", "de", "gb", "jp", "ae"})
        EXPECT_NE(std::find(codes.begin(), codes.end(), known), codes.end()) << known;
    // Compares addresses, not contents: a list rebuilt or copied per call would fail here.
    EXPECT_EQ(&codes, &Countries::codes()) << "the list is built once";
}

TEST(CountriesTest, NamesAreEnglishWithTheUpperCasedCodeAsFallback) {
    struct Case {
        const char* code;
        const char* name;
    };
    for (const Case& c : std::initializer_list<Case>{{"de", "Germany"},
                                                     {"DE", "Germany"},
                                                     {"us", "United States"},
                                                     {"gb", "United Kingdom"},
                                                     {"jp", "Japan"},
                                                     {"qq", "QQ"},
                                                     {"zz", "ZZ"},  // ICU's "Unknown Region" is no name
                                                     {"ZZ", "ZZ"},
                                                     {"x", "X"},
                                                     {"d1", "D1"}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Countries::name(c.code), c.name);
    }
}

// Each test runs in its own process, so the first name asked here is the one
// looked up alone, before the table exists.
TEST(CountriesTest, TheFirstNameAskedIsTheTablesName) {
    // Must stay the first call of this test. Asking for the codes earlier would lose the case of a
    // lone lookup.
    const std::string first = Countries::name("GB");
    EXPECT_EQ(first, "United Kingdom");
    EXPECT_FALSE(Countries::codes().empty());
    EXPECT_EQ(Countries::name("GB"), first);
    EXPECT_EQ(Countries::name("gb"), first);
}

// The code must be equal, while the name may match in part. So "de" finds "bd" through
// "bangladesh", and "q" finds "qq" only through its fallback name. An empty query matches.
TEST(CountriesTest, MatchesByEqualCodeOrPartOfTheLowerCasedName) {
    struct Case {
        const char* code;
        const char* query;
        bool match;
    };
    for (const Case& c : std::initializer_list<Case>{{"de", "", true},
                                                     {"de", "de", true},
                                                     {"de", "germ", true},
                                                     {"bd", "de", true},   // Bangladesh
                                                     {"se", "de", true},   // Sweden
                                                     {"us", "united", true},
                                                     {"ae", "united", true},
                                                     {"fr", "de", false},
                                                     {"de", "Germ", false},  // the caller lower-cases
                                                     {"qq", "qq", true},
                                                     {"qq", "q", true},
                                                     {"zz", "unknown", false},
                                                     {"ax", "åland", true}}) {  // lower-cased beyond ASCII
        SCOPED_TRACE(std::string(c.code) + " / " + c.query);
        EXPECT_EQ(Countries::matches(c.code, c.query), c.match);
    }
}
