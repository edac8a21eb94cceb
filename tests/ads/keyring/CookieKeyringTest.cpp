// The cookie vault on the Secret Service of the private session bus that
// with-keyring starts.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ads/CookieVault.h"
#include "ads/FakeAdsPage.h"
#include "connect/SecretStore.h"
#include "support/TestKit.h"

namespace {

// Reads the keyring with a separate program, so the checks do not rely on the store's own reading
// code. Error output is dropped, and a lookup that finds nothing gives an empty string.
std::string secretTool(const std::string& arguments) {
    return TestKit::shellOutput("secret-tool " + arguments + " 2>/dev/null");
}

TEST(CookieKeyring, SavedCookiesAreOneSecretItemThatRestoresAndDeletes) {
    SecretStore& store = SecretStore::system();
    Fakes::MemoryCookieJar jar;
    AdsCookie session{"myacinfo", "token-1", ".apple.com", "/", true, std::nullopt, true, "lax"};
    jar.set(session);
    // This domain ends in the same letters as apple.com but is not a subdomain of it, so save must
    // leave the cookie out.
    jar.set({"other", "x", "notapple.com", "/", true, std::nullopt, false, std::nullopt});
    CookieVault::save(jar, "apple.com", store);
    CookieVault::save(jar, "apple.com", store);  // a second save replaces the item

    // Parsed before comparing, so key order and spacing do not matter. A cookie without an expiry
    // is stored without that key.
    auto stored = nlohmann::json::parse(secretTool("lookup service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads"));
    EXPECT_EQ(stored, nlohmann::json::parse(R"([{"name":"myacinfo","value":"token-1","domain":".apple.com","path":"/",)"
                                            R"("secure":true,"httpOnly":true,"sameSite":"lax"}])"));
    std::string found = secretTool("search --all service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads");
    EXPECT_NE(found.find("secret = "), std::string::npos);
    // The first and the last match are at the same place, so there is exactly one item after two
    // saves.
    EXPECT_EQ(found.find("secret = "), found.rfind("secret = "));

    Fakes::MemoryCookieJar restored;
    CookieVault::restore(restored, store, Clock::system());
    EXPECT_EQ(restored.all(), std::vector<AdsCookie>{session});

    EXPECT_EQ(CookieVault::remove(store), 0);
    // The second removal finds nothing and says so with its own code, which callers can tell from
    // success.
    EXPECT_EQ(CookieVault::remove(store), CookieVault::kNotFound);
    EXPECT_EQ(secretTool("lookup service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads"), "");
}

TEST(CookieKeyring, TheLegacyItemMigratesAndStays) {
    // Has neither httpOnly nor sameSite, so restoring must accept entries that lack them.
    std::string list = R"([{"name":"a","value":"1","domain":"apple.com","path":"/","secure":true}])";
    SecretStore::system().write(CookieVault::kLegacyService, CookieVault::kAccount, "old", list);
    Fakes::MemoryCookieJar jar;
    CookieVault::restore(jar, SecretStore::system(), Clock::system());
    EXPECT_EQ(jar.all().size(), 1u);
    // Compares raw text: migration copies the list as it stands instead of writing it anew, and
    // the old item stays.
    EXPECT_EQ(secretTool("lookup service com.quenfold.ostralyn.ads-cookies.v1 account apple-ads"), list);
    EXPECT_EQ(secretTool("lookup service com.quenfold.vantora.ads-cookies.v2 account apple-ads"), list);
    // Removing must take the legacy item too; if it stayed, the next restore could bring the
    // deleted cookies back.
    EXPECT_EQ(CookieVault::remove(), 0);
    EXPECT_EQ(secretTool("lookup service com.quenfold.vantora.ads-cookies.v2 account apple-ads"), "");
}

}  // namespace
