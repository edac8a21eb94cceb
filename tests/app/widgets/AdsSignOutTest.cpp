/*
 * Signs out of the ads console against fake stores and a temporary folder, then checks what is
 * left. AdsSignOut::steps supplies the steps, the tests replace those for web data and the
 * signed-out mark, and AdsSession::signOut runs them and reports the outcome. The order matters:
 * the vault has to forget the session before its item is deleted, or a late save would bring it
 * back, and it is released at the end so that it can store a new one. If the item cannot be
 * deleted, the other data stays too.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#include "ads/CookieVault.h"
#include "ads/FakeAdsPage.h"
#include "app/widgets/AdsSignOut.h"
#include "connect/MemorySecretStore.h"
#include "settings/UserSettings.h"
#include "support/TestKit.h"

namespace {

// Preferences and the ads session log inside a temporary folder.
class AdsSignOutTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            const char* value = std::getenv(name);
            // The value is copied into a string because setenv may invalidate the pointer from
            // getenv. nullopt records that the variable was not set, so TearDown can remove it
            // again instead of leaving it empty.
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("XDG_CONFIG_HOME", (dir_.path() / "config").c_str(), 1);
        setenv("XDG_STATE_HOME", (dir_.path() / "state").c_str(), 1);
    }
    void TearDown() override {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    // Returns an empty text while the log does not exist yet, since a stream that failed to open
    // yields no characters. Callers can therefore take its size before anything is logged.
    std::string cookieLog() const {
        std::ifstream in(dir_.path() / "state" / "Ostralyn" / "Ostralyn-cookies.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestKit::TempDir dir_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The console's cookie store: cookies by domain, optionally refusing to let go.
struct FakeCookies {
    std::vector<std::string> domains;
    bool refuse = false;
    // Drops the cookies of a domain and its subdomains. When set to refuse, it throws before
    // erasing, so the list stays whole. Entries must not be empty, because front() is called on
    // each.
    void remove(const std::string& domain) {
        if (refuse) throw std::runtime_error("cookies stayed");
        std::erase_if(domains, [&](const std::string& d) {
            // The leading dot goes first, so ".apple.com" equals "apple.com". The suffix is
            // compared with a dot in front, which takes "idmsa.apple.com" but spares
            // "notapple.com".
            std::string host = d.front() == '.' ? d.substr(1) : d;
            return host == domain || (host.size() > domain.size() && host.ends_with("." + domain));
        });
    }
};

TEST_F(AdsSignOutTest, RemovalsDecideWhetherTheUserIsSignedOut) {
    enum class Saved { session, nothing, lockedStore };
    struct Case {
        const char* name;
        Saved saved;
        bool cookiesRefused;
        bool signedOut;
        const char* logged;
        const char* problemPart;
    };
    // Two statuses let the sign-out go on: 0 when the session was deleted and -25300 when there
    // was none to delete. The refused delete stops it, and so does a failure to remove the web
    // data, each with a text for the user.
    const Case cases[] = {
        {"a saved session", Saved::session, false, true, "sign-out: delete session, secret store status 0", ""},
        {"no saved session counts as done", Saved::nothing, false, true, "sign-out: delete session, secret store status -25300", ""},
        {"the store refuses", Saved::lockedStore, false, false, "sign-out: delete session, secret store status -25291",
         "could not be deleted from the keyring"},
        {"cookies stay", Saved::session, true, false, "sign-out: web data not removed: cookies stayed",
         "cookies stayed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore store;
        if (c.saved != Saved::nothing) store.write(CookieVault::kService, CookieVault::kAccount, "session", "[]");
        if (c.saved == Saved::lockedStore) store.refuseRemoves(-2);
        // Set anew for each case, because a successful sign-out clears it. It shows whether the
        // sign-out went past the secret store: after a refused delete it is still "123".
        UserSettings::setText("adsProbeApp", "123");
        FakeCookies cookies{{".apple.com", "idmsa.apple.com", "apple.com", "example.com", "notapple.com"},
                            c.cookiesRefused};
        bool marked = false;

        AdsSession::Steps steps = AdsSignOut::steps(store);
        // The step for deleting the session stays as supplied and works on the store above. These
        // replacements capture locals by reference, so they are valid only within this round of
        // the loop.
        steps.removeWebData = [&](const std::string& domain) { cookies.remove(domain); };
        steps.markSignedOut = [&] { marked = true; };
        // The vault takes proofs again after a failed sign-out too: the session stays.
        int finished = 0;
        steps.finish = [&] { ++finished; };
        AdsSession::Outcome outcome = AdsSession::signOut(steps, "apple.com");

        EXPECT_EQ(outcome.signedOut, c.signedOut);
        EXPECT_EQ(marked, c.signedOut);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(outcome.problem.empty(), c.signedOut);
        // An empty part is found in any text, so for the signed-out cases it is the check for an
        // empty problem above that counts.
        EXPECT_NE(outcome.problem.find(c.problemPart), std::string::npos) << outcome.problem;
        // The cases share one folder, so the log grows from case to case and the whole of it is
        // searched.
        EXPECT_NE(cookieLog().find(c.logged), std::string::npos) << cookieLog();
        if (c.signedOut) {
            EXPECT_EQ(store.size(), 0u);
            EXPECT_FALSE(UserSettings::text("adsProbeApp").has_value());
            EXPECT_EQ(cookies.domains, (std::vector<std::string>{"example.com", "notapple.com"}));
        }
        if (c.saved == Saved::lockedStore) {
            // Nothing else was removed while the session stays in the store.
            EXPECT_EQ(store.size(), 1u);
            EXPECT_EQ(UserSettings::text("adsProbeApp"), "123");
            EXPECT_EQ(cookies.domains.size(), 5u);
        }
    }
}

// The page's cookies are saved from another thread, so a save may land at
// any moment of a sign-out: here just after the session item is deleted.
class SavingStore : public MemorySecretStore {
public:
    std::function<void()> afterRemove;
    // The item is deleted first, so the hook runs at the moment when a save would bring the
    // session back. It runs on the calling thread inside signOut, which makes that moment the same
    // on every run. Deletes for other services do not start it.
    void remove(const std::string& service, const std::string& account) override {
        MemorySecretStore::remove(service, account);
        if (afterRemove && service == CookieVault::kService) afterRemove();
    }
};

TEST_F(AdsSignOutTest, TheVaultLetsGoOfTheSessionBeforeItsItemIsDeleted) {
    enum class Came { renewedCookie, cookiesDropped, oldSessionProven };
    struct Case {
        const char* name;
        Came came;
    };
    const Case cases[] = {
        {"a renewed cookie", Came::renewedCookie},
        {"the cookies dropped, signed out proven", Came::cookiesDropped},
        // A check that began before the sign-out proves the old session.
        {"a check under way", Came::oldSessionProven},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log lasts across the cases, so its length is kept here and the search below starts
        // from it. Otherwise the write of the new session at the end of one case would fail the
        // next.
        const std::size_t logged = cookieLog().size();
        SavingStore store;
        store.write(CookieVault::kService, CookieVault::kAccount, "session",
                    CookieVault::encode({{"myacinfo", "v1", ".apple.com", "/", true}}).value());
        CookieVault::Keeper vault("apple.com", store, Clock::system());
        Fakes::MemoryCookieJar restored, dropped;
        // Restoring hands the stored "v1" to the jar. The "v2" set afterwards differs from it, so
        // a save during the sign-out has something new to write.
        vault.restore(restored);
        restored.set({"myacinfo", "v2", ".apple.com", "/", true, std::nullopt, true, std::nullopt});
        store.afterRemove = [&] {
            switch (c.came) {
                case Came::renewedCookie: vault.save(restored, false); break;
                case Came::cookiesDropped: vault.save(dropped, true); break;
                case Came::oldSessionProven: vault.saveProven(restored); break;
            }
        };

        // The first callback has to take effect before the item is deleted, or the save started by
        // afterRemove would put the session back. The second lets the vault store again; without
        // it the proven "v3" below would not be kept.
        AdsSession::Steps steps = AdsSignOut::steps(store, [&] { vault.forget(); }, [&] { vault.release(); });
        steps.removeWebData = [](const std::string&) {};
        steps.markSignedOut = [] {};
        ASSERT_TRUE(AdsSession::signOut(steps, "apple.com").signedOut);

        EXPECT_EQ(store.read(CookieVault::kService, CookieVault::kAccount), std::nullopt);
        // Only a write logs its count and status.
        EXPECT_EQ(cookieLog().find(" cookies: status ", logged), std::string::npos) << cookieLog();

        // Once signed out, a new session that a check proves is kept.
        Fakes::MemoryCookieJar signedIn;
        signedIn.set({"myacinfo", "v3", ".apple.com", "/", true, std::nullopt, true, std::nullopt});
        vault.saveProven(signedIn);
        auto kept = CookieVault::decode(store.read(CookieVault::kService, CookieVault::kAccount).value_or(""));
        ASSERT_TRUE(kept && kept->size() == 1u);
        EXPECT_EQ(kept->front().value, "v3");
    }
}

TEST_F(AdsSignOutTest, NothingHappensUnlessTheUserConfirms) {
    for (bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        std::string asked;
        int runs = 0;
        // The first callback is asked in both rounds and its answer decides whether the second,
        // the sign-out itself, runs.
        AdsSession::signOutConfirmed(
            [&](const std::string& question, const std::string& explanation) {
                asked = question + " / " + explanation;
                return yes;
            },
            [&] { ++runs; });
        EXPECT_EQ(runs, yes ? 1 : 0);
        // The question has 22 characters, and the 23rd is the space before the slash that joins it
        // to the explanation, so this also checks that the question ends there.
        EXPECT_EQ(asked.substr(0, 23), "Sign out of Apple Ads? ");
        EXPECT_NE(asked.find("saved on this computer"), std::string::npos);
    }
}

}  // namespace
