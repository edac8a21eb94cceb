/*
 * Tests how a page's session cookies are kept as one JSON item in a secret store, read back,
 * deleted and logged, and how CookieVault::Keeper decides whether a save may replace that item.
 * The base fixture sends the log to a temporary folder and fixes the clock, so log lines and
 * expiry times can be compared exactly. Tests fill a jar or the store, run an operation, and then
 * look at store, jar and log together. The Keeper tests depend on order: a restore comes before
 * the saves that are measured against it, and after forget nothing is written until saveProven.
 */
#include "ads/CookieVault.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <set>
#include <nlohmann/json.hpp>

#include "ads/FakeAdsPage.h"
#include "connect/MemorySecretStore.h"
#include "fakes/FakeClock.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Saves go to the current key. The legacy key is read by a restore that finds no current item, and
// is cleared by a delete.
constexpr const char* kCurrent = "com.quenfold.ostralyn.ads-cookies.v1";
constexpr const char* kLegacy = "com.quenfold.vantora.ads-cookies.v2";

// Every value starts with "secret-", so one search of the log shows whether a cookie value got
// into it.
AdsCookie cookie(const std::string& name, const std::string& domain) {
    return {name, "secret-" + name, domain, "/", true, std::nullopt, false, std::nullopt};
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

class CookieVaultTest : public ::testing::Test {
protected:
    // The log's path follows from this variable, so it has to be set before anything is logged;
    // otherwise the lines would not land in the test's own folder.
    void SetUp() override { ::setenv("XDG_STATE_HOME", (state / "state").c_str(), 1); }
    void TearDown() override { ::unsetenv("XDG_STATE_HOME"); }

    std::filesystem::path logFile() const { return state / "state" / "Ostralyn" / "Ostralyn-cookies.log"; }
    std::vector<std::string> logLines() const {
        std::error_code error;
        // A log that was never created counts as no lines, which lets tests expect that nothing
        // was written.
        if (!std::filesystem::exists(logFile(), error)) return {};
        return splitLines(TestKit::readFile(logFile()));
    }
    std::vector<std::string> restoreInto(Fakes::MemoryCookieJar& into) {
        CookieVault::restore(into, store, clock);
        return logLines();
    }

    TestKit::TempDir state;
    Fakes::FakeClock clock{TestKit::utc("2026-03-01T09:15:02")};
    // Makes the fake clock the current one for calls that are not given a clock, such as
    // CookieVault::save. It refers to clock, so it has to be declared after it.
    Clock::Scoped scoped{clock};
    MemorySecretStore store;
    Fakes::MemoryCookieJar jar;
};

TEST_F(CookieVaultTest, SavesParentDomainCookiesAsOneItemAndRestoresThem) {
    // The expiry is 1 minute 40 seconds and 500 ms after the start of 2001, which is the 100.5
    // expected in the JSON below.
    AdsCookie full{"myacinfo", "v=1;x", "apple.com", "/", true, TestKit::utc("2001-01-01T00:01:40") + 500ms, true,
                   "lax"};
    jar.set(full);
    jar.set(cookie("dslang", ".apple.com"));
    jar.set(cookie("aa", "x.apple.com"));
    // None of these belongs to apple.com: the match needs a dot before the parent name, the name
    // at the very end, and the same letter case.
    for (std::string other : {"notapple.com", "apple.com.evil.net", "Apple.com", ".xapple.com", ""})
        jar.set(cookie("other" + other, other));

    CookieVault::save(jar, "apple.com", store);

    ASSERT_EQ(store.size(), 1u);
    json stored = json::parse(store.read(kCurrent, "apple-ads").value());
    ASSERT_EQ(stored.size(), 3u);
    // Seconds since 2001-01-01 with the fraction; optional fields left out, httpOnly always written.
    EXPECT_EQ(stored[0], (json{{"name", "myacinfo"}, {"value", "v=1;x"}, {"domain", "apple.com"}, {"path", "/"},
                               {"secure", true}, {"expires", 100.5}, {"httpOnly", true}, {"sameSite", "lax"}}));
    EXPECT_EQ(stored[1], (json{{"name", "dslang"}, {"value", "secret-dslang"}, {"domain", ".apple.com"},
                               {"path", "/"}, {"secure", true}, {"httpOnly", false}}));
    EXPECT_EQ(stored[2]["domain"], "x.apple.com");

    EXPECT_EQ(logLines(), std::vector<std::string>{"2026-03-01T09:15:02Z save 3 cookies: status 0"});
    EXPECT_EQ(TestKit::readFile(logFile()).find("secret-"), std::string::npos);

    // The expired first cookie stays out; the others come back as they were.
    Fakes::MemoryCookieJar fresh;
    restoreInto(fresh);
    EXPECT_EQ(fresh.all(), (std::vector<AdsCookie>{cookie("dslang", ".apple.com"), cookie("aa", "x.apple.com")}));
    // Going back 10950 days from March 2026 lands in March 1996, before the first cookie's expiry.
    // The same item now gives back all three, with the half second intact.
    clock.advance(-std::chrono::hours(24 * 365 * 30));
    Fakes::MemoryCookieJar early;
    restoreInto(early);
    ASSERT_EQ(early.all().size(), 3u);
    EXPECT_EQ(early.all()[0], full);
}

TEST_F(CookieVaultTest, SavingWithNothingToKeepStillWritesTheEmptyList) {
    jar.set(cookie("a", "notapple.com"));
    CookieVault::save(jar, "apple.com", store);
    EXPECT_EQ(store.read(kCurrent, "apple-ads"), "[]");

    // A non-zero argument makes the store refuse writes. The log shows -25291 for this 7 as well
    // as for the 5 used elsewhere, so the argument itself never reaches the log.
    store.refuseWrites(7);
    CookieVault::save(jar, "apple.com", store);
    EXPECT_EQ(logLines(), (std::vector<std::string>{"2026-03-01T09:15:02Z save 0 cookies: status 0",
                                                    "2026-03-01T09:15:02Z save 0 cookies: status -25291"}));

    // A value that is not UTF-8 cannot be stored faithfully: nothing written, nothing logged.
    store.refuseWrites(0);
    jar.set({"bad", "\xff\xfe", "apple.com", "/", false, std::nullopt, false, std::nullopt});
    CookieVault::save(jar, "apple.com", store);
    EXPECT_EQ(store.read(kCurrent, "apple-ads"), "[]");
    EXPECT_EQ(logLines().size(), 2u);
}

TEST_F(CookieVaultTest, RestoreReportsTheStatusAndMigratesTheLegacyItem) {
    const std::string list = CookieVault::encode({{"a", "1", ".apple.com", "/", true}}).value();
    struct Case {
        const char* name;
        std::optional<std::string> current, legacy;
        int refuseReads, refuseWrites;
        std::vector<std::string> lines;
        std::size_t restored;
        std::optional<std::string> currentAfter;
    };
    // A current item wins even when a legacy one exists. If copying the legacy item is refused,
    // its cookies are still restored and the current key stays absent, which is the same starting
    // point for the next restore. A refused read is not taken for a missing item, so no migration
    // is tried then.
    const Case cases[] = {
        {"no item", std::nullopt, std::nullopt, 0, 0, {"restore: status -25300"}, 0, std::nullopt},
        {"current item", list, "[]", 0, 0, {"restore: status 0"}, 1, list},
        {"legacy only",
         std::nullopt,
         list,
         0,
         0,
         {"restore: migrated session from the old item, write status 0", "restore: status 0"},
         1,
         list},
        {"legacy only, write refused",
         std::nullopt,
         list,
         0,
         5,
         {"restore: migrated session from the old item, write status -25291", "restore: status 0"},
         1,
         std::nullopt},
        {"store refuses reads", list, list, 5, 0, {"restore: status -25291"}, 0, list},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases write to the fixture's one log file. Removing it leaves logLines() with the
        // lines of this case alone.
        std::filesystem::remove(logFile());
        MemorySecretStore items;
        if (c.current) items.write(kCurrent, "apple-ads", "x", *c.current);
        if (c.legacy) items.write(kLegacy, "apple-ads", "x", *c.legacy);
        items.refuseReads(c.refuseReads);
        items.refuseWrites(c.refuseWrites);
        Fakes::MemoryCookieJar into;
        CookieVault::restore(into, items, clock);
        std::vector<std::string> expected;
        for (const auto& line : c.lines) expected.push_back("2026-03-01T09:15:02Z " + line);
        EXPECT_EQ(logLines(), expected);
        EXPECT_EQ(into.all().size(), c.restored);
        // Reads are allowed again so that the checks below can look into the store themselves.
        items.refuseReads(0);
        EXPECT_EQ(items.read(kCurrent, "apple-ads"), c.currentAfter);
        EXPECT_EQ(items.read(kLegacy, "apple-ads"), c.legacy);  // never removed by a restore
    }
}

TEST_F(CookieVaultTest, AMalformedListRestoresNothing) {
    const std::string good = R"({"name":"a","value":"1","domain":"apple.com","path":"/","secure":false})";
    struct Case {
        std::string stored;
        std::size_t restored;
    };
    // One bad entry discards the whole list: the good cookie in front is lost too when its
    // neighbour has no path. Types are not converted, so "true" as text or 1 for httpOnly counts
    // as malformed, and a single object outside an array is refused.
    const Case cases[] = {
        {"[" + good + "," + R"({"name":"b","value":"2","domain":"apple.com","secure":false})" + "]", 0},
        {"[" + good + "," + R"({"name":"b","value":"2","domain":"apple.com","path":"/","secure":"true"})" + "]", 0},
        {R"([{"name":"b","value":"2","domain":"apple.com","path":"/","secure":false,"expires":"soon"}])", 0},
        {R"([{"name":"b","value":"2","domain":"apple.com","path":"/","secure":false,"httpOnly":1}])", 0},
        {"[" + good + ",7]", 0},
        {good, 0},
        {"not json", 0},
        // Null optionals and unknown keys are accepted.
        {R"([{"name":"b","value":"2","domain":"apple.com","path":"/","secure":false,"expires":null,)"
         R"("httpOnly":null,"sameSite":null,"comment":"x"}])",
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        std::filesystem::remove(logFile());
        store.write(kCurrent, "apple-ads", "x", c.stored);
        Fakes::MemoryCookieJar into;
        // The status tells whether the item could be read from the store, not whether its text
        // made sense, so it is 0 even for "not json".
        EXPECT_EQ(restoreInto(into), std::vector<std::string>{"2026-03-01T09:15:02Z restore: status 0"});
        EXPECT_EQ(into.all().size(), c.restored);
    }
}

TEST_F(CookieVaultTest, RestoreSkipsExpiredCookiesAndCarriesOnlyTheFlagsThatAreSet) {
    auto now = clock.now();
    // A cookie that expires exactly now already counts as expired, while one second later is kept.
    // The cookie without a name is dropped as well, which leaves three of the six.
    std::vector<CookieVault::Saved> saved = {
        {"expiresNow", "v", "apple.com", "/", true, now, true, "strict"},
        {"expiredBefore", "v", "apple.com", "/", true, now - 1s, true, "strict"},
        {"expiresLater", "v", "apple.com", "/p", true, now + 1s, true, "strict"},
        {"session", "v", "apple.com", "/", false, std::nullopt, false, std::nullopt},
        {"noHttpOnly", "v", ".apple.com", "/", false, std::nullopt, std::nullopt, "none"},
        {"", "nameless", "apple.com", "/", false},
    };
    store.write(kCurrent, "apple-ads", "x", CookieVault::encode(saved).value());
    restoreInto(jar);
    EXPECT_EQ(jar.all(), (std::vector<AdsCookie>{
                             {"expiresLater", "v", "apple.com", "/p", true, now + 1s, true, "strict"},
                             {"session", "v", "apple.com", "/", false, std::nullopt, false, std::nullopt},
                             {"noHttpOnly", "v", ".apple.com", "/", false, std::nullopt, false, "none"},
                         }));
}

TEST_F(CookieVaultTest, DeleteReportsTheCurrentItemAndClearsBoth) {
    struct Case {
        const char* name;
        bool current, legacy;
        int refuse;
        int status;
    };
    // The status describes the current item alone: with only a legacy item it is -25300, the same
    // as with none, yet the legacy item is gone afterwards. A refused delete leaves both in place.
    const Case cases[] = {
        {"none", false, false, 0, -25300},
        {"both", true, true, 0, 0},
        {"legacy only", false, true, 0, -25300},
        {"refused", true, true, 3, -25291},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore items;
        if (c.current) items.write(kCurrent, "apple-ads", "x", "[]");
        if (c.legacy) items.write(kLegacy, "apple-ads", "x", "[]");
        items.refuseRemoves(c.refuse);
        EXPECT_EQ(CookieVault::remove(items), c.status);
        EXPECT_EQ(items.size(), c.refuse ? 2u : 0u);
    }
}

TEST_F(CookieVaultTest, TheLogIsCreatedPrivateAndRotatesOnlyPastTheLimit) {
    CookieVault::log("first");
    struct stat info{};
    ASSERT_EQ(::stat(logFile().parent_path().c_str(), &info), 0);
    // The mask includes the setuid, setgid and sticky bits, so extra bits would fail the check
    // along with wider permissions.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    ASSERT_EQ(::stat(logFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(TestKit::readFile(logFile()), "2026-03-01T09:15:02Z first\n");

    const std::filesystem::path rotated = logFile().string() + ".1";
    // The size is checked before the new line is added. A file of exactly 262144 bytes is still
    // appended to and grows past that; one byte more and it is moved to ".1", replacing the older
    // file there, and the line starts a new log.
    for (std::size_t size : {262144u, 262145u}) {
        SCOPED_TRACE(size);
        TestKit::writeFile(rotated, "older");
        TestKit::writeFile(logFile(), std::string(size, 'x'));
        CookieVault::log(logFile(), "next ü", TestKit::utc("2026-12-16T10:00:00"));
        if (size == 262144u) {
            EXPECT_EQ(TestKit::readFile(logFile()), std::string(size, 'x') + "2026-12-16T10:00:00Z next ü\n");
            EXPECT_EQ(TestKit::readFile(rotated), "older");
        } else {
            EXPECT_EQ(TestKit::readFile(logFile()), "2026-12-16T10:00:00Z next ü\n");
            EXPECT_EQ(std::filesystem::file_size(rotated), size);
        }
    }
}

}  // namespace

namespace {

// A page's cookie store that refuses some names, and that the test edits as a page would.
class PageJar : public CookieJar {
public:
    std::vector<AdsCookie> all() override { return cookies; }
    void set(const AdsCookie& cookie) override {
        // A refused cookie disappears without an error, so a caller can find out only by reading
        // the jar again.
        if (refused.count(cookie.name)) return;
        // Name and domain together identify a cookie. Setting one again removes the old entry and
        // adds the new one at the end, so its position changes; later checks by index depend on
        // this.
        std::erase_if(cookies, [&](const AdsCookie& c) { return c.name == cookie.name && c.domain == cookie.domain; });
        cookies.push_back(cookie);
    }
    std::vector<AdsCookie> cookies;
    std::set<std::string> refused;
};

class CookieKeeperTest : public CookieVaultTest {
protected:
    std::optional<std::string> item() { return store.read(kCurrent, "apple-ads"); }
    std::vector<CookieVault::Saved> stored() {
        // A missing item and one that doesn't decode can both show up as an empty list. Tests that
        // need to tell them apart look at item().
        return CookieVault::decode(item().value_or("")).value_or(std::vector<CookieVault::Saved>{});
    }
    std::size_t saveLines() {
        std::size_t n = 0;
        // The spaces around the word keep restore lines out, but "save skipped" lines are counted
        // along with real writes.
        for (const auto& line : logLines()) n += line.find(" save ") != std::string::npos;
        return n;
    }

    CookieVault::Keeper keeper{"apple.com", store, clock};
    PageJar page;
};

TEST_F(CookieKeeperTest, ARunThatOnlyReadsTheSessionLeavesTheItemAsItWas) {
    // Written by hand, so that any save would change the bytes (key order, spacing, httpOnly).
    const std::string session =
        R"([ {"secure": true, "name": "myacinfo", "value": "v1", "domain": ".apple.com", "path": "/"} ])";
    struct Case {
        const char* name;
        std::optional<std::string> item;
        bool signedOut;
    };
    // Being signed out is no reason to write when the page has shown nothing new: "[ ]" keeps its
    // space, and a missing item is not created as an empty list.
    const Case cases[] = {
        {"a session, offline", session, false},
        {"a session, signed out", session, true},
        {"an empty list, signed out", "[ ]", true},
        {"no item", std::nullopt, false},
        {"no item, signed out", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySecretStore items;
        if (c.item) items.write(kCurrent, "apple-ads", "x", *c.item);
        CookieVault::Keeper reader("apple.com", items, clock);
        PageJar jar;
        reader.save(jar, c.signedOut);  // before the restore the page holds part of the session at most
        reader.restore(jar);
        EXPECT_EQ(jar.cookies.size(), c.item == session ? 1u : 0u);
        reader.save(jar, c.signedOut);  // the echo of the restored cookies
        reader.save(jar, c.signedOut);  // at exit
        EXPECT_EQ(items.read(kCurrent, "apple-ads"), c.item);
        EXPECT_EQ(items.size(), c.item ? 1u : 0u);
    }
}

// A proof of the session is saved every time, also when the page holds what
// the vault holds; an empty page is still no proof worth writing over a session.
TEST_F(CookieKeeperTest, AProvenCheckSavesEvenWhenNothingChanged) {
    // Written by hand, so a write shows in the bytes.
    const std::string session =
        R"([ {"secure": true, "name": "myacinfo", "value": "v1", "domain": ".apple.com", "path": "/"} ])";
    store.write(kCurrent, "apple-ads", "x", session);
    keeper.restore(page);
    ASSERT_EQ(page.cookies.size(), 1u);

    keeper.save(page, false);  // between checks: nothing changed, nothing written
    EXPECT_EQ(item(), session);
    EXPECT_EQ(saveLines(), 0u);

    keeper.saveProven(page);
    EXPECT_NE(item(), session);
    // The cookies are the same as before; the encoder has written out httpOnly as false, which the
    // handmade item left out.
    EXPECT_EQ(stored(), (std::vector<CookieVault::Saved>{{"myacinfo", "v1", ".apple.com", "/", true, std::nullopt, false}}));
    EXPECT_EQ(logLines().back(), "2026-03-01T09:15:02Z save 1 cookies: status 0");
    keeper.saveProven(page);
    // The second proven save is logged as well, although the item already held exactly these
    // cookies.
    EXPECT_EQ(saveLines(), 2u);

    const std::string written = item().value();
    page.cookies.clear();
    keeper.saveProven(page);
    EXPECT_EQ(item(), written);
    EXPECT_EQ(logLines().back(),
              "2026-03-01T09:15:02Z save skipped: the page holds no cookies and the session was not proven signed out");
}

TEST_F(CookieKeeperTest, ACookieThePageRefusesStaysInTheVault) {
    using Saved = CookieVault::Saved;
    store.write(kCurrent, "apple-ads", "x",
                CookieVault::encode({{"myacinfo", "v1", ".apple.com", "/", true},
                                     {"dqsid", "big", ".apple.com", "/", true, std::nullopt, true},
                                     {"old", "gone", ".apple.com", "/", true, clock.now()}})
                    .value());
    page.refused = {"dqsid"};
    keeper.restore(page);
    // Of the three stored cookies one reaches the page: dqsid was refused, and old expires exactly
    // now.
    ASSERT_EQ(page.cookies.size(), 1u);

    // The console sets a cookie of its own: the save keeps the refused one, not the expired one.
    page.set({"acn01", "v2", ".apple.com", "/", true, std::nullopt, false, std::nullopt});
    keeper.save(page, false);
    const Saved dqsid{"dqsid", "big", ".apple.com", "/", true, std::nullopt, true};
    // Cookies held by the page come first, in its order, and the one carried over from the vault
    // follows.
    EXPECT_EQ(stored(), (std::vector<Saved>{{"myacinfo", "v1", ".apple.com", "/", true, std::nullopt, false},
                                            {"acn01", "v2", ".apple.com", "/", true, std::nullopt, false},
                                            dqsid}));
    keeper.save(page, false);
    EXPECT_EQ(saveLines(), 1u);  // nothing changed since the write

    // A write the store refuses is made at the next save, even without a further change.
    store.refuseWrites(5);
    page.set({"myacinfo", "v3", ".apple.com", "/", true, std::nullopt, false, std::nullopt});
    keeper.save(page, false);
    store.refuseWrites(0);
    keeper.save(page, false);
    // The three lines are the first write, the refused one and its repeat. A refused write must
    // not be remembered as done, or the last save would see no change and v3 would be lost.
    EXPECT_EQ(saveLines(), 3u);
    ASSERT_EQ(stored().size(), 3u);
    // Setting myacinfo again moved it behind acn01 in the page, hence index 1.
    EXPECT_EQ(stored()[1].value, "v3");
    EXPECT_EQ(stored()[2], dqsid);

    // A fresh session that sets the refused cookie itself replaces it.
    page.refused.clear();
    page.set({"dqsid", "small", ".apple.com", "/", true, std::nullopt, true, std::nullopt});
    keeper.save(page, false);
    // The count stays at three: the page's own dqsid takes the place of the copy carried over,
    // instead of being saved beside it.
    ASSERT_EQ(stored().size(), 3u);
    EXPECT_EQ(stored()[2].value, "small");
}

TEST_F(CookieKeeperTest, AnEmptyPageBlanksTheStoredSessionOnlyOnceSignedOutIsProven) {
    const std::string session = CookieVault::encode({{"myacinfo", "v1", ".apple.com", "/", true},
                                                     {"dqsid", "big", ".apple.com", "/", true}})
                                    .value();
    store.write(kCurrent, "apple-ads", "x", session);
    page.refused = {"dqsid"};
    keeper.restore(page);
    page.cookies.clear();  // the page lost its session: offline, or a failed load

    keeper.save(page, false);
    EXPECT_EQ(item(), session);
    EXPECT_EQ(logLines().back(),
              "2026-03-01T09:15:02Z save skipped: the page holds no cookies and the session was not proven signed out");

    // Proven signed out, the session is over: the refused cookie goes with it.
    keeper.save(page, true);
    // The item stays in the store with an empty list; it is not deleted.
    EXPECT_EQ(item(), "[]");
}

TEST_F(CookieKeeperTest, AfterSignOutNothingIsSavedUntilACheckProvesANewSession) {
    store.write(kCurrent, "apple-ads", "x",
                CookieVault::encode({{"myacinfo", "v1", ".apple.com", "/", true},
                                     {"dqsid", "big", ".apple.com", "/", true}})
                    .value());
    page.refused = {"dqsid"};
    keeper.restore(page);

    // Sign-out: the vault lets go, the item is deleted, the page's cookies are removed
    // and the console is marked signed out; then the page's debounced change and the exit save.
    keeper.forget();
    CookieVault::remove(store);
    page.cookies.clear();
    // In the test above, this same call on an empty page wrote an empty list. After forget it must
    // not bring back the item that was just deleted.
    keeper.save(page, true);
    keeper.release();
    // A sign-in page sets a cookie of its own: still no proof of a session.
    page.set({"aasp", "x", ".apple.com", "/", true, std::nullopt, false, std::nullopt});
    // release() does not lift the block, and neither value of the flag does. The page holds a
    // cookie by now, so an ordinary save would have something to write.
    keeper.save(page, true);
    keeper.save(page, false);
    EXPECT_FALSE(item());
    EXPECT_EQ(saveLines(), 0u);

    // A new sign-in proven by a check is saved, without the old session's refused cookie.
    page.set({"myacinfo", "v2", ".apple.com", "/", true, std::nullopt, false, std::nullopt});
    keeper.saveProven(page);
    // The page's own two cookies are all that is saved. If the keeper still carried the old
    // session's dqsid, there would be three.
    ASSERT_EQ(stored().size(), 2u);
    EXPECT_EQ(stored()[0].name, "aasp");
    EXPECT_EQ(stored()[1].value, "v2");
}

}  // namespace
