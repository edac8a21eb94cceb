/*
 * Checks the search suggestions of the store against a scripted fake store and a fake clock, from
 * the single call up to the whole program. Each test scripts the fake's answers, asks for the
 * terms of a country and a prefix, then reads back the requests sent and the pauses taken. The
 * last scripted answer repeats for further requests, and request counts add up within a test, so
 * the order of the steps matters. The later tests add a seeded database, from which the command
 * takes each term's popularity.
 */
#include <gtest/gtest.h>

#include "engine/EngineDatabase.h"
#include "store/StoreFixture.h"
#include "support/TestKit.h"

using Fakes::Answer;
using Fakes::FakeAppStore;
using Strings = std::vector<std::string>;
using namespace std::chrono_literals;

namespace {

class AppStoreHints : public StoreTest {};

TEST_F(AppStoreHints, AsksWithHintStorefrontAndReadsTerms) {
    store.script(FakeAppStore::kHints, {FakeAppStore::hints({"photo", "photo editor", "photo & video"})});
    // The space in the prefix is sent as a plus sign, in the form encoding of a query.
    EXPECT_EQ(Engine::hintTerms("us", "pho to"), (Strings{"photo", "photo editor", "photo & video"}));
    auto sent = store.requests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rejected, "");
    EXPECT_EQ(sent[0].rawQuery, "clientApplication=Software&term=pho+to");
    EXPECT_EQ(sent[0].header("X-Apple-Store-Front"), "143441-2,29");

    // An empty prefix is still sent, with an empty term. The one scripted answer serves this
    // second request too.
    EXPECT_EQ(Engine::hintTerms("de", ""), (Strings{"photo", "photo editor", "photo & video"}));
    EXPECT_EQ(store.requests()[1].rawQuery, "clientApplication=Software&term=");
    EXPECT_EQ(store.requests()[1].header("X-Apple-Store-Front"), "143443-2,29");
}

// "jp" has no storefront here, and "US" fails because hintTerms matches the code as given; only
// the message puts it in capitals. The check comes before the network, so the store sees no
// request.
TEST_F(AppStoreHints, OnlyHintCountriesInLowerCase) {
    for (std::string country : {"jp", "US"}) {
        SCOPED_TRACE(country);
        try {
            Engine::hintTerms(country, "x");
            FAIL() << "expected a failure";
        } catch (const Engine::Failure& failure) {
            EXPECT_EQ(failure.message(), "Ostralyn doesn't support the " + std::string(country == "jp" ? "JP" : "US") +
                                             " App Store yet (unknown storefront for suggestions).");
        }
    }
    EXPECT_TRUE(store.requests().empty());
}

TEST_F(AppStoreHints, ReadsOnlyTermTextsOfTheExpectedShape) {
    struct Case {
        const char* name;
        std::string body;
        Strings terms;
    };
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">";
    // An entry counts only if it is a dictionary with a string under "term": of the five in the
    // first case, "a" and "c" remain. A well-formed list of another shape gives no terms and is
    // not retried, hence no pauses at the end.
    const Case cases[] = {
        {"term, title, term",
         head + "<dict><key>hints</key><array><dict><key>term</key><string>a</string></dict>"
                "<dict><key>title</key><string>b</string></dict><dict><key>term</key><string>c</string></dict>"
                "<string>d</string><dict><key>term</key><integer>5</integer></dict></array></dict></plist>",
         {"a", "c"}},
        {"no hints", head + "<dict><key>other</key><true/></dict></plist>", {}},
        {"hints not a list", head + "<dict><key>hints</key><string>x</string></dict></plist>", {}},
        {"top level a list", head + "<array><string>x</string></array></plist>", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        store.script(FakeAppStore::kHints, {Answer{200, c.body, "text/xml"}});
        EXPECT_EQ(Engine::hintTerms("us", "x"), c.terms);
    }
    EXPECT_TRUE(clock.sleeps().empty());
}

TEST_F(AppStoreHints, RetriesTwiceThenAnswersAnErrorEntry) {
    store.script(FakeAppStore::kHints, {Answer{503, ""}});
    EXPECT_EQ(Engine::hintTerms("us", "x"), (Strings{"ERROR: HTTP Error 503: Service Unavailable"}));
    EXPECT_EQ(store.requests().size(), 3u);
    // Three tries have two pauses between them; none follows the last try.
    EXPECT_EQ(clock.sleeps(), (std::vector<std::chrono::milliseconds>{1500ms, 1500ms}));
    EXPECT_TRUE(backoffs().empty());

    // Status 200 is not enough: a body that can't be read as a property list is retried as well,
    // so the count goes from 3 to 6.
    store.script(FakeAppStore::kHints, {Answer{200, "<html><body>busy</body></html>", "text/html"}});
    auto terms = Engine::hintTerms("us", "x");
    ASSERT_EQ(terms.size(), 1u);
    EXPECT_EQ(terms[0], "ERROR: The data couldn’t be read because it isn’t in the correct format.");
    EXPECT_EQ(store.requests().size(), 6u);

    // The first good answer ends the retries: one failure and one success bring the count from 6
    // to 8.
    store.script(FakeAppStore::kHints, {Answer{503, ""}, FakeAppStore::hints({"ok"})});
    EXPECT_EQ(Engine::hintTerms("us", "x"), (Strings{"ok"}));
    EXPECT_EQ(store.requests().size(), 8u);
}

TEST_F(AppStoreHints, CancellingAPauseIsPassedOn) {
    store.script(FakeAppStore::kHints, {Answer{503, ""}});
    std::stop_source stop;
    // The stop is requested during the first pause, so the call must throw instead of trying again
    // or returning an error entry.
    clock.onSleep = [&] { stop.request_stop(); };
    EXPECT_THROW(Engine::hintTerms("us", "x", stop.get_token()), Engine::Cancelled);
    EXPECT_EQ(store.requests().size(), 1u);
}

TEST_F(AppStoreHints, CommandRepliesWithPopularityOrFails) {
    TestKit::TempDatabase database;
    database.seed("INSERT INTO console_pop (day, cc, term, pop, source) VALUES ('2024-05-01', 'us', 'photo editor', 61, "
                  "'console');");
    auto db = database.open();
    // The command accepts "US" and joins the remaining words with a space. The doubled space and
    // capitals still find the row for "photo editor", while the reply keeps the store's spelling.
    store.script(FakeAppStore::kHints, {FakeAppStore::hints({"Photo  Editor", "photo"})});
    auto reply = Engine::dispatch({"hints", "US", "pho", "ed"}, db.get());
    EXPECT_EQ(reply.at("ok"), true);
    EXPECT_EQ(reply.at("prefix"), "pho ed");
    ASSERT_EQ(reply.at("hints").size(), 2u);
    EXPECT_EQ(reply.at("hints")[0].at("term"), "Photo  Editor");
    EXPECT_EQ(reply.at("hints")[0].at("popularity"),
              (Engine::Value{{"genres", nullptr}, {"measured", true}, {"month", "2024-05-01"}, {"pop100", 61},
                             {"pop5", nullptr}, {"source", "console"}}));
    EXPECT_TRUE(reply.at("hints")[1].at("popularity").is_null());

    // A service that still fails after its retries answers its one "ERROR: ..." hint, without popularity.
    store.script(FakeAppStore::kHints, {Answer{503, ""}});
    EXPECT_EQ(Engine::run({"hints", "us", "pho"}, db.get()),
              R"({"hints":[{"popularity":null,"term":"ERROR: HTTP Error 503: Service Unavailable"}],"ok":true,)"
              R"("prefix":"pho"})");
    // One request for the first command and three tries for the second.
    EXPECT_EQ(store.requests(FakeAppStore::kHints).size(), 4u);
    // A missing country becomes an error reply; no exception leaves run.
    EXPECT_EQ(Engine::run({"hints"}, db.get()), R"({"error":"IndexError: list index out of range","ok":false})");
}

TEST_F(AppStoreHints, EngineModePrintsTheReply) {
    TestKit::TempDatabase database;
    database.seed("INSERT INTO console_pop (day, cc, term, pop, source) VALUES ('2024-05-01', 'us', 'photo', 7, "
                  "'console');");
    store.script(FakeAppStore::kHints, {FakeAppStore::hints({"photo", "phone case"})});
    // The child process shares no objects with the test, so the fake's endpoint and the database
    // path reach it through the environment.
    auto run = TestKit::ostralyn({"--engine", "hints", "us", "pho"},
                                 {{"VT_STORE_ENDPOINT", store.endpoint()}, {"VT_DB", database.path().string()}});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out,
              R"({"hints":[{"popularity":{"genres":null,"measured":true,"month":"2024-05-01","pop100":7,"pop5":null,)"
              R"("source":"console"},"term":"photo"},{"popularity":null,"term":"phone case"}],"ok":true,"prefix":"pho"})"
              "\n");
    ASSERT_EQ(store.requests().size(), 1u);
    EXPECT_EQ(store.requests()[0].rejected, "");
}

}  // namespace
