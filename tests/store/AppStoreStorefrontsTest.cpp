/*
 * Checks the table from country codes to storefront ids, its smaller hint table and the lookup by
 * code. The full table is compared as text with a golden file, so a deliberate change to it has to
 * update that file too.
 */
#include <gtest/gtest.h>

#include <set>

#include "store/AppStore.h"
#include "support/TestKit.h"

namespace {

// "code id" lines, sorted by code.
std::string tableText(const std::map<std::string, std::string>& table) {
    std::string out;
    for (const auto& [code, id] : table) out += code + " " + id + "\n";
    return out;
}

TEST(AppStoreStorefronts, FullTableMatchesGolden) {
    EXPECT_EQ(tableText(Engine::storefronts()), TestKit::readSourceFile("tests/store/storefronts.golden"));
    std::set<std::string> ids;
    for (const auto& [code, id] : Engine::storefronts()) ids.insert(id);
    EXPECT_EQ(Engine::storefronts().size(), 175u);
    // As many distinct ids as entries, so no two countries share one.
    EXPECT_EQ(ids.size(), 175u);
}

TEST(AppStoreStorefronts, HintTableIsTheDeclaredSubsetWithTheSameIds) {
    const std::set<std::string> codes = {"us", "gb", "ca", "au", "ie", "de", "at", "ch", "fr", "be",
                                         "nl", "lu", "es", "it", "pt", "pl", "cz", "no", "se", "dk",
                                         "fi", "is", "sa", "ae", "qa", "kw", "il", "si"};
    std::set<std::string> keys;
    for (const auto& [code, id] : Engine::hintStorefronts()) {
        keys.insert(code);
        // Reading with at throws for a code absent from the full table.
        EXPECT_EQ(Engine::storefronts().at(code), id) << code;
    }
    // Comparing whole sets reports missing codes as well as extra ones.
    EXPECT_EQ(keys, codes);
}

TEST(AppStoreStorefronts, LooksUpAnyLetterCaseAndRefusesUnknownCodes) {
    struct Case {
        std::string code;
        std::string result;  // the id, or the failure message
    };
    // Lookup ignores case, and the message shows the code in capitals. An empty code leaves two
    // spaces in a row.
    const Case cases[] = {
        {"US", "143441"},
        {"us", "143441"},
        {"gb", "143444"},
        {"xk", "143624"},
        {"jp", "143462"},
        {"zz", "Ostralyn doesn't support the ZZ App Store yet (no storefront id)."},
        {"", "Ostralyn doesn't support the  App Store yet (no storefront id)."},
        {"usa", "Ostralyn doesn't support the USA App Store yet (no storefront id)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        try {
            EXPECT_EQ(Engine::storefront(c.code), c.result);
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), c.result);
        }
    }
}

}  // namespace
