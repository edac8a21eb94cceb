/*
 * Checks how the onboarding step finds an app: first the helpers that tell an id or store link
 * from a name, build the search address, decode the reply and word the texts, then the model that
 * uses them. The model tests talk to a fake App Store over HTTP; a StoreEndpoint object points
 * requests at it. An edit goes through setQuery and, after the debounce, may become a request,
 * whose answer changes the hits, the offline state or the no-apps term. Answers come through the
 * event loop, so the tests wait for a state before they check the next.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QTest>

#include <nlohmann/json.hpp>

#include "fakes/FakeAppStore.h"
#include "onboarding/AppPickModel.h"
#include "onboarding/AppSearch.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/OnboardingPrefs.h"
#include "onboarding/StoreEndpoint.h"
#include "store/AppStore.h"

namespace {

constexpr const char* kSearchPath = Fakes::FakeAppStore::kPublicSearch;

void ensureApp() {
    static int argc = 1;
    static char name[] = "onboarding-tests";
    // QCoreApplication keeps references to argc and argv for as long as it lives, hence static
    // storage for all three.
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);  // kept until exit
}

nlohmann::json hitJson(std::int64_t id, const std::string& name, std::optional<std::string> genre = "Utilities") {
    nlohmann::json hit = {{"trackId", id}, {"trackName", name}, {"kind", "software"}};
    if (genre) hit["primaryGenreName"] = *genre;
    return hit;
}

Fakes::Answer reply(const std::vector<nlohmann::json>& hits) {
    return Fakes::FakeAppStore::json({{"resultCount", hits.size()}, {"results", hits}});
}

// Waits for the condition with a bound, running the event loop meanwhile.
bool eventually(const std::function<bool()>& condition) {
    // Returns as soon as the condition holds, and false after 10 seconds, so a state that never
    // comes fails the test and doesn't hang it.
    return QTest::qWaitFor([&] { return condition(); }, 10000);
}

// ---------------------------------------------------------------------------
// Telling an id or link from a name, the reply, the texts.

TEST(AppSearchTest, TellsIdsAndStoreLinksFromNames) {
    struct Case {
        const char* query;
        std::optional<std::string> id;
    };
    // An id needs at least six ASCII digits and nothing else once spaces and tabs at the ends are
    // gone. In a link they follow "id" in a path on apps.apple.com; the scheme and a query such as
    // "?mt=8" may be there or not.
    const Case cases[] = {
        {"1234567", "1234567"},
        {" \t123456\t ", "123456"},
        {"12345", std::nullopt},  // too short: a name
        {"123 456", std::nullopt},
        {"١٢٣٤٥٦٧", std::nullopt},  // Arabic-Indic digits are not an id
        {"１２３４５６７", std::nullopt},  // nor full-width ones
        {"https://apps.apple.com/gb/app/stillwater/id1234567890", "1234567890"},
        {"apps.apple.com/us/app/tide-log/id123456?mt=8", "123456"},
        {"  https://apps.apple.com/de/app/x/id987654321  ", "987654321"},
        {"https://apps.apple.com/us/app/x/id12345", std::nullopt},  // 5 digits
        {"https://example.com/us/app/x/id1234567", std::nullopt},   // another host
        {"https://apps.apple.com/us/app/x/id١٢٣٤٥٦٧", std::nullopt},
        {"stillwater", std::nullopt},
        {"", std::nullopt},
        {"123456\n", std::nullopt},  // a line break is not trimmed
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(AppSearch::linkedID(c.query), c.id);
    }
}

TEST(AppSearchTest, DecodesWholeReplyListsOrNothing) {
    struct Case {
        const char* name;
        std::string body;
        std::optional<std::vector<StoreHit>> hits;
    };
    // Decoding is all or nothing: in the case without a name the first hit is good, yet the whole
    // reply is refused. An empty list is a proper answer with no hits and differs from nullopt. An
    // id must be an integer within std::int64_t; 18446744073709551615 is 2^64 - 1 and too large.
    const Case cases[] = {
        {"full hit",
         R"({"resultCount":1,"results":[{"trackId":42,"trackName":"Tide","primaryGenreName":"Weather",)"
         R"("artworkUrl100":"https://img.example/a.png","price":0}]})",
         std::vector<StoreHit>{{42, "Tide", "Weather", "https://img.example/a.png"}}},
        {"optionals absent or null",
         R"({"results":[{"trackId":1,"trackName":"A"},{"trackId":2,"trackName":"B","primaryGenreName":null,"artworkUrl100":null}]})",
         std::vector<StoreHit>{{1, "A", std::nullopt, std::nullopt}, {2, "B", std::nullopt, std::nullopt}}},
        {"empty list", R"({"resultCount":0,"results":[]})", std::vector<StoreHit>{}},
        {"no results key", R"({"resultCount":0})", std::nullopt},
        {"one hit without a name", R"({"results":[{"trackId":1,"trackName":"A"},{"trackId":2}]})", std::nullopt},
        {"id as text", R"({"results":[{"trackId":"1","trackName":"A"}]})", std::nullopt},
        {"id as a fraction", R"({"results":[{"trackId":1.5,"trackName":"A"}]})", std::nullopt},
        {"id past 64 bits", R"({"results":[{"trackId":18446744073709551615,"trackName":"A"}]})", std::nullopt},
        {"genre not text", R"({"results":[{"trackId":1,"trackName":"A","primaryGenreName":7}]})", std::nullopt},
        {"element not an object", R"({"results":[1]})", std::nullopt},
        {"top level a list", R"([{"trackId":1,"trackName":"A"}])", std::nullopt},
        {"an error page", "<html>Service Unavailable</html>", std::nullopt},
        {"empty body", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppSearch::decode(c.body), c.hits);
    }
}

TEST(AppSearchTest, TheRequestAsksTheSearchServiceInItsOrder) {
    // requestUrl takes no address: it uses the endpoint in force, which constructing this object
    // sets.
    StoreEndpoint endpoint("http://127.0.0.1:4321");
    // The term is form-encoded: a space becomes "+", "&" becomes %26 so that it can't start
    // another parameter, and "é" becomes its two UTF-8 bytes, %C3%A9. The country goes out as
    // given, so "DE" stays in capitals.
    EXPECT_EQ(AppSearch::requestUrl("tide log&co", "gb"),
              "http://127.0.0.1:4321/search?term=tide+log%26co&entity=software&country=gb&limit=6");
    EXPECT_EQ(AppSearch::requestUrl("café", "DE"),
              "http://127.0.0.1:4321/search?term=caf%C3%A9&entity=software&country=DE&limit=6");
}

TEST(AppSearchTest, ArtworkIsAnIconOnlyWhenItIsAnAbsoluteUrl) {
    struct Case {
        std::optional<std::string> artwork;
        std::optional<std::string> icon;
    };
    // A relative path has no base to be resolved against, so it counts as no artwork, like text
    // that is no address at all.
    const Case cases[] = {
        {"https://img.example/a/100x100bb.jpg", "https://img.example/a/100x100bb.jpg"},
        {std::nullopt, std::nullopt},
        {"not a url", std::nullopt},
        {"/relative/a.png", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.artwork.value_or("(none)"));
        EXPECT_EQ(AppSearch::iconUrl(StoreHit{1, "A", std::nullopt, c.artwork}), c.icon);
    }
}

TEST(AppSearchTest, TheNoAppsTextNamesTheCountryOrItsCode) {
    struct Case {
        const char* cc;
        const char* text;
    };
    const Case cases[] = {
        {"us", "No apps named “zzq” in United States. Paste the App Store link instead."},
        {"gb", "No apps named “zzq” in United Kingdom. Paste the App Store link instead."},
        {"xx", "No apps named “zzq” in XX. Paste the App Store link instead."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        EXPECT_EQ(AppSearch::noHitsText("zzq", c.cc).toStdString(), c.text);
    }
}

// ---------------------------------------------------------------------------
// The step's state against a fake App Store.

class AppPickModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ensureApp();
        model.setCc("us");
    }

    // A fetch that does not stop when asked, so every request sent reaches the fake.
    static AppPickModel::Options unstoppable(AppPickModel::Options options) {
        options.fetch = [](const std::string& url, std::stop_token) {
            return Engine::request(url, {}, Engine::kStoreTimeout);
        };
        return options;
    }

    // Takes away the delay between an edit and its request and between a pick and the move on. The
    // effects still come later than the call, so tests wait for them with eventually.
    AppPickModel::Options fast() {
        AppPickModel::Options options;
        options.debounceMs = 0;
        options.nextDelayMs = 0;
        return options;
    }

    std::vector<std::string> terms() const {
        std::vector<std::string> out;
        for (const auto& request : store.requests(kSearchPath)) out.push_back(request.value("term"));
        return out;
    }

    OnboardingPrefs prefs;
    Fakes::FakeAppStore store;
    StoreEndpoint endpoint{store.endpoint()};
    OnboardingModel model;
    int nexts = 0;
};

TEST_F(AppPickModelTest, QuickEditsSendOneRequestForTheLastTextAndShowAtMostFourHits) {
    store.script(kSearchPath, {reply({hitJson(1, "One"), hitJson(2, "Two"), hitJson(3, "Three"), hitJson(4, "Four"),
                                      hitJson(5, "Five"), hitJson(6, "Six")})});
    AppPickModel picker(model, [this] { ++nexts; }, unstoppable({}));
    // The three edits below follow each other without the event loop running, so the 20 ms timer
    // can't fire between them and only the last text is sent, trimmed of its spaces and tab.
    picker.setDebounce(20);
    picker.start();
    picker.setQuery("st");
    picker.setQuery("sti");
    picker.setQuery("  stillwater\t");
    ASSERT_TRUE(eventually([&] { return !picker.hits().empty() && picker.fetching() == 0; }));
    EXPECT_EQ(terms(), std::vector<std::string>{"stillwater"});
    const Fakes::Request sent = store.requests(kSearchPath).front();
    EXPECT_EQ(sent.rawQuery, "term=stillwater&entity=software&country=us&limit=6");
    EXPECT_EQ(sent.method, "GET");
    EXPECT_EQ(picker.hits().size(), 6u);
    // The model keeps the six hits and shows the first four, so the last one shown is "Four".
    ASSERT_EQ(picker.shownHits().size(), AppPickModel::kShownHits);
    EXPECT_EQ(picker.shownHits().back().trackName, "Four");
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(picker.shows(), AppPickModel::Shows::hits);
}

TEST_F(AppPickModelTest, ASlowReplyForAnOlderTextIsDropped) {
    Fakes::Answer slow = reply({hitJson(1, "Old")});
    // A held answer stays with the fake until release, which lets the test choose the moment the
    // old reply arrives.
    slow.held = true;
    store.handle(kSearchPath, [&](const Fakes::Request& request) {
        return request.value("term") == "first" ? slow : reply({hitJson(2, "New")});
    });
    // The old reply really arrives late.
    AppPickModel picker(model, [this] { ++nexts; }, unstoppable(fast()));
    picker.start();
    picker.setQuery("first");
    // The first request must be with the fake before the text changes; otherwise the second edit
    // could replace it before it was sent and no old reply would exist.
    ASSERT_TRUE(eventually([&] { return store.inFlight() == 1; }));
    EXPECT_TRUE(picker.searching());
    picker.setQuery("second");
    ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
    EXPECT_EQ(picker.hits().front().trackName, "New");
    // Now the reply for "first" arrives after the one for "second". Since it belongs to an older
    // text, it changes neither the hits nor the searching state.
    store.release();
    ASSERT_TRUE(eventually([&] { return picker.fetching() == 0; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(picker.hits().size(), 1u);
    EXPECT_EQ(picker.hits().front().trackName, "New");
    EXPECT_FALSE(picker.searching());
    EXPECT_EQ(terms(), (std::vector<std::string>{"first", "second"}));
}

TEST_F(AppPickModelTest, LeavingTheScreenDropsTheRunningSearch) {
    Fakes::Answer held = reply({hitJson(1, "Late")});
    held.held = true;
    store.script(kSearchPath, {held});
    AppPickModel picker(model, [this] { ++nexts; }, fast());
    picker.start();
    picker.setQuery("stillwater");
    ASSERT_TRUE(eventually([&] { return store.inFlight() == 1; }));
    picker.stop();
    // stop ends the search for the user at once, while the request itself may still be running;
    // fetching counts it until it is done.
    EXPECT_FALSE(picker.searching());
    store.release();
    ASSERT_TRUE(eventually([&] { return picker.fetching() == 0; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(picker.hits().empty());
    EXPECT_FALSE(picker.unreachable());
}

TEST_F(AppPickModelTest, AnAnswerOutside2xxShowsTheOfflinePanelAndRetryFetchesAgain) {
    for (int status : {404, 429, 500, 503}) {
        SCOPED_TRACE(status);
        // A fake of its own for each status gives a fresh script and request count; the local
        // endpoint takes the place of the fixture's.
        Fakes::FakeAppStore failing;
        StoreEndpoint local(failing.endpoint());
        // Answers are handed out in order: the first search fills the hits, the second fails with
        // the status, and the retry succeeds.
        failing.script(kSearchPath, {reply({hitJson(7, "Kept")}),
                                     Fakes::FakeAppStore::json({{"results", nlohmann::json::array()}}, status),
                                     reply({hitJson(8, "Back")})});
        AppPickModel picker(model, [this] { ++nexts; }, fast());
        picker.start();
        picker.setQuery("kept");
        ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
        picker.setQuery("kept2");
        ASSERT_TRUE(eventually([&] { return picker.unreachable(); }));
        EXPECT_EQ(picker.shows(), AppPickModel::Shows::unreachable);
        // A failure leaves the hits beneath the panel and shows no no-apps text.
        EXPECT_EQ(picker.hits().front().trackName, "Kept");
        EXPECT_FALSE(picker.noHits());
        picker.retry();
        EXPECT_EQ(picker.attempt(), 1);
        ASSERT_TRUE(eventually([&] { return !picker.unreachable(); }));
        EXPECT_EQ(picker.hits().front().trackName, "Back");
        EXPECT_EQ(failing.requests(kSearchPath).size(), 3u);
        // Retry asks for the current text, "kept2", and not for the one whose hits are still
        // shown.
        EXPECT_EQ(failing.requests(kSearchPath).back().value("term"), "kept2");
    }
}

TEST_F(AppPickModelTest, AReplyThatDoesNotDecodeKeepsWhatWasShownButEndsTheOfflinePanel) {
    // The third answer is a success as HTTP goes, but its hit has no name, so decoding refuses the
    // reply.
    store.script(kSearchPath, {reply({hitJson(7, "Kept")}), Fakes::Answer{500, "down", "text/plain"},
                               Fakes::FakeAppStore::json(nlohmann::json::parse(R"({"results":[{"trackId":9}]})"))});
    AppPickModel picker(model, [this] { ++nexts; }, fast());
    picker.start();
    picker.setQuery("kept");
    ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
    picker.setQuery("other");
    ASSERT_TRUE(eventually([&] { return picker.unreachable(); }));
    picker.retry();
    // The hits don't change here, so there is no new result to wait for; the third request and the
    // end of searching mark that the reply was handled.
    ASSERT_TRUE(eventually([&] { return store.requests(kSearchPath).size() == 3 && !picker.searching(); }));
    // A 2xx reply shows that the store can be reached, so the panel goes even though the content
    // is of no use.
    EXPECT_FALSE(picker.unreachable());
    ASSERT_EQ(picker.hits().size(), 1u);
    EXPECT_EQ(picker.hits().front().trackName, "Kept");
    EXPECT_EQ(picker.shows(), AppPickModel::Shows::hits);
}

TEST_F(AppPickModelTest, NoHitsNamesTheTermAndTheCountryUntilHitsCome) {
    struct Case {
        const char* cc;
        const char* country;
    };
    const Case cases[] = {{"us", "United States"}, {"xx", "XX"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cc);
        Fakes::FakeAppStore local;
        StoreEndpoint pointed(local.endpoint());
        local.script(kSearchPath, {reply({}), reply({hitJson(3, "Found")})});
        // The country appears in the request as its code and in the text as a name, or as "XX"
        // where no name is known.
        model.setCc(c.cc);
        AppPickModel picker(model, [this] { ++nexts; }, fast());
        picker.start();
        picker.setQuery(" zzqq ");
        ASSERT_TRUE(eventually([&] { return picker.noHits().has_value(); }));
        EXPECT_EQ(*picker.noHits(), "zzqq");
        EXPECT_EQ(picker.shows(), AppPickModel::Shows::noHits);
        EXPECT_EQ(picker.noHitsText().toStdString(),
                  std::string("No apps named “zzqq” in ") + c.country + ". Paste the App Store link instead.");
        EXPECT_EQ(local.requests(kSearchPath).front().value("country"), c.cc);
        picker.setQuery("found");
        ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
        EXPECT_FALSE(picker.noHits());
        EXPECT_EQ(picker.shows(), AppPickModel::Shows::hits);
    }
}

TEST_F(AppPickModelTest, AShortTermOrAnIdClearsEverythingWithoutARequest) {
    // The one scripted answer has to serve each search in this test, including the repeated ones
    // for "kept" and the last for "12345".
    store.script(kSearchPath, {reply({hitJson(7, "Kept")})});
    AppPickModel picker(model, [this] { ++nexts; }, fast());
    picker.start();
    picker.setQuery("kept");
    ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
    struct Case {
        const char* query;
        AppPickModel::Shows shows;
    };
    // " a " is a single letter once trimmed, too short to search, and leaves an empty hit list.
    // The other two name an app directly and switch to the link view.
    const Case cases[] = {
        {" a ", AppPickModel::Shows::hits},
        {"1234567", AppPickModel::Shows::link},
        {"https://apps.apple.com/gb/app/stillwater/id1234567890", AppPickModel::Shows::link},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        picker.setQuery("kept");
        ASSERT_TRUE(eventually([&] { return picker.fetching() == 0 && !picker.hits().empty(); }));
        const std::size_t before = store.requests(kSearchPath).size();
        picker.setQuery(c.query);
        // With a debounce of 0 a wrongly queued request would go out in these turns of the event
        // loop, so the unchanged count means something.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_TRUE(picker.hits().empty());
        EXPECT_FALSE(picker.unreachable());
        EXPECT_FALSE(picker.noHits());
        EXPECT_EQ(picker.shows(), c.shows);
        EXPECT_EQ(store.requests(kSearchPath).size(), before);
    }
    // Five digits are a name to search.
    picker.setQuery("12345");
    ASSERT_TRUE(eventually([&] { return !picker.hits().empty(); }));
    EXPECT_EQ(terms().back(), "12345");
}

TEST_F(AppPickModelTest, OnePickPerShowingGoesIntoTheModelAndMovesOnOnce) {
    store.script(kSearchPath, {reply({hitJson(11, "Tide Log"), hitJson(12, "Bare", std::nullopt)})});
    AppPickModel picker(model, [this] { ++nexts; }, fast());
    picker.start();
    picker.setQuery("tide");
    ASSERT_TRUE(eventually([&] { return picker.hits().size() == 2; }));
    StoreHit first = picker.hits()[0];
    first.artworkUrl100 = "https://img.example/t.png";
    picker.pickHit(first);
    // The first pick settles this showing: a second hit and a submitted id come before the move
    // on, and neither changes the pick or causes another move.
    picker.pickHit(picker.hits()[1]);
    picker.setQuery("1234567");
    picker.submit();
    ASSERT_TRUE(eventually([&] { return nexts == 1; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(nexts, 1);
    EXPECT_EQ(picker.picked(), "11");
    ASSERT_TRUE(model.app());
    EXPECT_EQ(*model.app(), (OnboardingPick{"11", "Tide Log", "Utilities", "https://img.example/t.png"}));
    EXPECT_EQ(model.cc(), "us");

    // A hit without genre or usable artwork is picked without them.
    AppPickModel again(model, [this] { ++nexts; }, fast());
    // A new picker stands for a new showing and may pick again, replacing the app in the model at
    // once, without the event loop. The unusable artwork becomes nullopt.
    again.pickHit(StoreHit{12, "Bare", std::nullopt, "not a url"});
    EXPECT_EQ(*model.app(), (OnboardingPick{"12", "Bare", std::nullopt, std::nullopt}));
}

TEST_F(AppPickModelTest, PickingALinkTakesItsStorefront) {
    struct Case {
        const char* query;
        const char* id;
        const char* cc;
    };
    // A storefront in the link sets the country, in lower case: "DE" becomes "de". A link without
    // one, or a bare id, keeps the "us" set before.
    const Case cases[] = {
        {"https://apps.apple.com/gb/app/stillwater/id1234567890", "1234567890", "gb"},
        {"  https://apps.apple.com/DE/app/x/id7654321 ", "7654321", "de"},
        {"https://apps.apple.com/app/x/id7654321", "7654321", "us"},
        {"1234567", "1234567", "us"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        model.setCc("us");
        model.setApp(std::nullopt);
        int moved = 0;
        AppPickModel picker(model, [&] { ++moved; }, fast());
        picker.start();
        picker.setQuery(c.query);
        picker.submit();
        ASSERT_TRUE(eventually([&] { return moved == 1; }));
        EXPECT_EQ(model.cc(), c.cc);
        ASSERT_TRUE(model.app());
        // No search was made, so the name isn't known and "App " with the id takes its place.
        EXPECT_EQ(*model.app(), (OnboardingPick{c.id, std::string("App ") + c.id, std::nullopt, std::nullopt}));
    }
    EXPECT_TRUE(store.requests(kSearchPath).empty());
}

TEST_F(AppPickModelTest, ReturnOnANameDoesNothing) {
    AppPickModel picker(model, [this] { ++nexts; }, fast());
    picker.setQuery("stillwater");
    // A name is no id, so there is nothing to pick: submitting leaves the picked id, the model and
    // the next step alone.
    picker.submit();
    QCoreApplication::processEvents();
    EXPECT_FALSE(picker.picked());
    EXPECT_FALSE(model.app());
    EXPECT_EQ(nexts, 0);
}

}  // namespace
