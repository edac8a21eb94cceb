/*
 * Follows the App Store Connect API key from validation through the secret store to the signed
 * token that requests carry. Saving checks the three parts and replaces the single stored record.
 * The token is signed from that record and cached for a limited time, yet the store is still
 * consulted, so a key removed or swapped elsewhere takes effect at once. The fixture gives each
 * test a store with a valid key, and a clock moved by hand makes the cache times exact.
 */
#include <atomic>
#include <future>
#include <set>

#include "ConnectFixture.h"
#include "base/Clock.h"

namespace {

using Fakes::FakeAppStoreConnect;

// A clock that a test moves forward by hand.
class StepClock : public Clock {
public:
    // The time is atomic, so code on other threads may read it while the test moves it.
    std::chrono::system_clock::time_point now() const override { return now_.load(); }
    // Returns at once without moving the time, and reports whether a stop was requested.
    bool sleep(std::chrono::milliseconds, std::stop_token stop) const override { return stop.stop_requested(); }
    // Load and store are two steps, so a single thread should do the advancing.
    void advance(std::chrono::seconds by) { now_.store(now_.load() + by); }

private:
    std::atomic<std::chrono::system_clock::time_point> now_{TestKit::utc("2025-03-04T05:06:07")};
};

TEST_F(ConnectTest, ValidationChecksIssuerThenKeyIdThenKeyAndKeepsThePreviousKey) {
    struct Case {
        std::string issuer, keyId, p8, message;
    };
    const std::string issuerMessage = "Issuer ID should look like 3b0c52e1-…, 36 characters";
    const std::string keyIdMessage = "Key ID should be 10 capital letters and digits";
    const std::string p8Message = "That file is not an App Store Connect .p8 private key";
    // The issuer is checked by length and characters, not by layout: 36 hyphens pass, 36 times "g"
    // does not. That "g" case has a bad key id and a bad key as well, and its issuer message
    // proves the order of the checks. A well-formed key can still be the wrong kind: ES256 signs
    // with a P-256 private key, so the P-384, encrypted and public ones are refused.
    const Case cases[] = {
        {std::string(36, '-'), "ABCDE12345", TestKeys::kSecond, "(no failure)"},
        {std::string(36, 'a'), "ABCDE12345", TestKeys::kSecond, "(no failure)"},
        {std::string(35, 'a'), "ABCDE12345", TestKeys::kSecond, issuerMessage},
        {std::string(37, 'a'), "ABCDE12345", TestKeys::kSecond, issuerMessage},
        {std::string(36, 'g'), "bad", "bad", issuerMessage},
        {kIssuer, "abcde12345", TestKeys::kSecond, keyIdMessage},
        {kIssuer, "ABCDE1234", TestKeys::kSecond, keyIdMessage},
        {kIssuer, "ABCDE12345", TestKeys::kP384, p8Message},
        {kIssuer, "ABCDE12345", TestKeys::kEncrypted, p8Message},
        {kIssuer, "ABCDE12345", "not a key at all", p8Message},
        {kIssuer, "ABCDE12345", TestKeys::kFirstPublic, p8Message},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.issuer + " " + c.keyId);
        // Puts a known good key back before each case, so a refused save can be seen to leave it
        // untouched.
        ASC::save({kIssuer, kKeyId, TestKeys::kFirst});
        ASC::Key key{c.issuer, c.keyId, c.p8};
        EXPECT_EQ(TestKit::failureOf([&] { ASC::save(key); }), c.message);
        auto stored = ASC::storedKey();
        ASSERT_TRUE(stored);
        if (c.message == "(no failure)") EXPECT_EQ(*stored, key);
        else EXPECT_EQ(stored->p8, TestKeys::kFirst);
        // No message ever carries the key text.
        EXPECT_EQ(c.message.find("PRIVATE"), std::string::npos);
    }
}

TEST_F(ConnectTest, SaveReplacesTheOneItemAndRemoveToleratesAMissingOne) {
    // The fixture's key is already stored, so a count of one afterwards means it was replaced and
    // not joined by a second.
    ASC::save({kIssuer, "ZZZZZ99999", TestKeys::kSecond});
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.label("ostralyn-asc-key", "default"), "App Store Connect API key (ZZZZZ99999)");
    auto secret = nlohmann::json::parse(*store.read("ostralyn-asc-key", "default"));
    EXPECT_EQ(secret, (nlohmann::json{{"issuer", kIssuer}, {"key_id", "ZZZZZ99999"}, {"p8", TestKeys::kSecond}}));
    ASC::remove();
    EXPECT_FALSE(ASC::storedKey());
    // The key is already gone here, and removing it again must not fail.
    EXPECT_NO_THROW(ASC::remove());
    EXPECT_EQ(TestKit::failureOf([] { ASC::token(); }), "NOT CONNECTED: add your App Store Connect API key first");
}

TEST_F(ConnectTest, SecretStoreRefusalsCarryTheirCodeAndAFailedReadIsNoKey) {
    // The number given to the fake is the code that must appear in brackets in the message.
    store.refuseWrites(4);
    // Mostly no keyring is unlocked in the session, and the message says so.
    EXPECT_EQ(TestKit::failureOf([] { ASC::save({kIssuer, kKeyId, TestKeys::kSecond}); }),
              "The secret store refused the key (4). This usually means no unlocked keyring answers in this desktop "
              "session: unlock the login keyring (signing in to the desktop does) and try again.");
    store.refuseRemoves(7);
    EXPECT_EQ(TestKit::failureOf([] { ASC::remove(); }), "The secret store could not disconnect the key (7)");
    // A refused removal must leave the key in place. This check has to come before reads are
    // refused, since it reads the store itself.
    EXPECT_TRUE(ASC::storedKey());
    store.refuseReads(2);
    EXPECT_FALSE(ASC::storedKey());
    // A store that cannot be read looks like one without a key: the status is a normal answer, not
    // a failure.
    EXPECT_EQ(ASC::dispatch({"asc-status"}), (nlohmann::json{{"ok", true}, {"connected", false}}));
}

TEST_F(ConnectTest, StoredRecordThatNoLongerValidatesStillCountsAsConnected) {
    // Written straight to the store, past the checks that saving makes. The status accepts any
    // record of the right shape, while signing a token validates it again and fails on the
    // 5-character issuer.
    store.write("ostralyn-asc-key", "default", "hand made",
                nlohmann::json{{"issuer", "short"}, {"key_id", "ABCDE12345"}, {"p8", "x"}}.dump());
    EXPECT_EQ(ASC::dispatch({"asc-status"}),
              (nlohmann::json{{"ok", true}, {"connected", true}, {"key_id", "ABCDE12345"}, {"issuer", "short…"}}));
    EXPECT_EQ(TestKit::failureOf([] { ASC::token(); }), "Issuer ID should look like 3b0c52e1-…, 36 characters");
    // An issuer that is a number breaks the shape itself, so this record counts as no key.
    store.write("ostralyn-asc-key", "default", "hand made", "{\"issuer\": 1}");
    EXPECT_FALSE(ASC::storedKey());
}

TEST_F(ConnectTest, TokenIsCachedFor1000SecondsAndInvalidatedOnlyByItsOwnText) {
    StepClock clock;
    // The clock is declared first so that it outlives the object that installs it; destruction
    // runs in reverse order.
    Clock::Scoped scoped(clock);
    ASC::save({kIssuer, kKeyId, TestKeys::kFirst});
    std::string first = ASC::token();
    auto [header, claims] = FakeAppStoreConnect::decode(first);
    EXPECT_EQ(header.dump(), R"({"alg":"ES256","kid":"ABCDE12345","typ":"JWT"})");
    auto issued = std::chrono::duration_cast<std::chrono::seconds>(clock.now().time_since_epoch()).count();
    // A token is valid for 1,200 seconds but reused for less than 1,000, so a cached one has more
    // than 200 seconds left when it is sent.
    EXPECT_EQ(claims, (nlohmann::json{{"aud", "appstoreconnect-v1"}, {"exp", issued + 1200}, {"iat", issued}, {"iss", kIssuer}}));
    // The parts of a JWT are base64url without padding, so no "=" may appear.
    EXPECT_EQ(first.find('='), std::string::npos);

    // At 999 seconds the token is still reused; one second more makes it 1,000 and a new one is
    // signed.
    clock.advance(std::chrono::seconds(999));
    EXPECT_EQ(ASC::token(), first);
    // Text that does not match the cached token changes nothing, so a late refusal of an old token
    // cannot drop its successor.
    ASC::invalidate("some other token");
    EXPECT_EQ(ASC::token(), first);
    clock.advance(std::chrono::seconds(1));
    std::string second = ASC::token();
    EXPECT_NE(second, first);
    ASC::invalidate(second);
    EXPECT_NE(ASC::token(), second);
}

// Another process disconnects (or swaps) the key behind this one's cached
// token: neither a read nor a public reply may go out on the old token.
TEST_F(ConnectTest, AKeyGoneFromTheStoreStopsEveryLaterCallDespiteTheCachedToken) {
    fake.script("GET", "/v1/apps", {FakeAppStoreConnect::json(FakeAppStoreConnect::document({}))});
    // Fills the token cache, without which the checks below would prove nothing about it.
    ASC::call("GET", "/v1/apps", {{"limit", "200"}, {"fields[apps]", "name"}});
    ASSERT_EQ(fake.requests().size(), 1u);
    // Removed from the store directly and not through ASC::remove, so the cache gets no notice,
    // just as when another process does it.
    store.remove("ostralyn-asc-key", "default");

    TestKit::TempDir folder;
    TestKit::writeFile(folder / "reply.txt", "Thanks!");
    const std::string notConnected = "NOT CONNECTED: add your App Store Connect API key first";
    EXPECT_EQ(TestKit::failureOf([&] { ASC::reply({"reply", "R1", (folder / "reply.txt").string()}); }), notConnected);
    EXPECT_EQ(TestKit::failureOf([] { ASC::setField("123", "en-US", "keywords", "a,b"); }), notConnected);
    EXPECT_EQ(TestKit::failureOf([] { ASC::reviews(50); }), notConnected);
    // Still the one request from the start: the reply, the field change and the review list all
    // stopped before sending.
    EXPECT_EQ(fake.requests().size(), 1u);
    EXPECT_TRUE(journal().empty());

    // A key put back by another process is the one the next token is signed from.
    store.write("ostralyn-asc-key", "default", "by hand",
                nlohmann::json{{"issuer", kIssuer}, {"key_id", "ZZZZZ99999"}, {"p8", TestKeys::kSecond}}.dump());
    EXPECT_EQ(FakeAppStoreConnect::decode(ASC::token()).first["kid"], "ZZZZZ99999");
}

TEST_F(ConnectTest, TwentyConcurrentCallsShareOneSignedToken) {
    fake.script("GET", "/v1/apps", {FakeAppStoreConnect::json(FakeAppStoreConnect::document({}))});
    std::vector<std::future<void>> calls;
    // The async policy gives each call a thread of its own, so the calls really compete for the
    // token.
    for (int i = 0; i < 20; ++i)
        calls.push_back(std::async(std::launch::async, [] { ASC::call("GET", "/v1/apps", {{"limit", "200"}, {"fields[apps]", "name"}}); }));
    // Waits for every call and rethrows its failure, so the request list is complete when it is
    // read below.
    for (auto& call : calls) call.get();
    std::set<std::string> tokens;
    for (const auto& request : fake.requests()) {
        EXPECT_EQ(request.rejected, "");
        tokens.insert(request.token);
    }
    EXPECT_EQ(fake.requests().size(), 20u);
    // The set merges equal tokens, so a size of one means that all twenty requests carried the
    // same text.
    EXPECT_EQ(tokens.size(), 1u);
}

}  // namespace
