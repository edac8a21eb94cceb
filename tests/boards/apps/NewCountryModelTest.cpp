/*
 * Drives the model of the sheet that adds a country to an app: choosing a country, loading the
 * word lists offered for it, picking lists, then copying their words and checking ranks. A
 * scripted engine answers commands with fixed JSON and records them, so the tests can check both
 * the model's state and what it asked for. select() requests seeds and the reply sets the default
 * choice; toggle() changes that choice; track() runs track-country and, once that succeeds, ranks.
 * Replies come in through the event loop, so a test has to wait for the settled signal before it
 * reads a result.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "ScriptedEngine.h"
#include "boards/apps/NewCountryModel.h"
#include "feeds/DataChanges.h"
#include "support/EventLoop.h"

namespace {

using Codes = std::vector<std::string>;
using Keys = std::set<std::string>;
using State = NewCountryModel::StepState;
using Footer = NewCountryModel::Listing::Footer;

NewCountryFeed candidates(const Codes& sold, const Codes& ads = {}) {
    NewCountryFeed feed;
    feed.ok = true;
    // Both groups are present even when empty, since an optional list that is absent differs from
    // one without rows.
    feed.ads.emplace();
    // Advertised rows all carry a spend of 12.5 and 3 installs, the numbers that the row tooltip
    // is checked against later.
    for (const auto& cc : ads) feed.ads->push_back(NewAdRow{cc, 12.5, std::nullopt, 3});
    feed.sold.emplace();
    for (const auto& cc : sold) feed.sold->push_back(NewSoldRow{cc, 10});
    return feed;
}

// Takes codes from the front of a fixed pool of 14, so count must not exceed 14; beyond that the
// end iterator would be out of range.
Codes firstCodes(std::size_t count) {
    static const Codes pool{"de", "fr", "it", "es", "jp", "br", "mx", "nl", "se", "no", "dk", "fi", "pl", "pt"};
    return Codes(pool.begin(), pool.begin() + std::ptrdiff_t(count));
}

// The language comes last here so that it can be left out, although Seed itself holds it before
// the same flag.
Seed seed(std::string kind, std::string cc, bool same, std::vector<std::string> terms,
          std::optional<std::string> lang = std::nullopt) {
    return Seed{std::move(kind), std::move(cc), std::move(lang), same, std::move(terms)};
}

SeedsFeed seedsOf(std::vector<Seed> lists) {
    SeedsFeed feed;
    feed.ok = true;
    feed.seeds = std::move(lists);
    return feed;
}

// The end is exclusive: words("w", 7, 15) gives the eight words w7 to w14.
std::vector<std::string> words(const std::string& stem, int from, int to) {
    std::vector<std::string> out;
    for (int i = from; i < to; ++i) out.push_back(stem + std::to_string(i));
    return out;
}

class NewCountrySheet : public ::testing::Test {
protected:
    void SetUp() override {
        TestKit::coreApplication("apps_countries_tests");
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }

    // Connects before running the action, so a settled signal sent during the action itself is
    // counted too. The lambda refers to a local counter, so the connection has to be cut before
    // returning.
    void settle(NewCountryModel& model, const std::function<void()>& action) {
        int settled = 0;
        auto connection = QObject::connect(&model, &NewCountryModel::settled, [&] { ++settled; });
        action();
        EXPECT_TRUE(TestKit::spinUntil([&] { return settled > 0; }));
        QObject::disconnect(connection);
    }

    // Models keep a pointer to this engine's runner. They are locals of the test bodies, so they
    // are gone before the fixture destroys the engine.
    ScriptedEngine engine;
    AppRow app{"1234567", "ours", "Ours"};
};

TEST_F(NewCountrySheet, TheListShowsNineSoldCountriesThenOffersTheRest) {
    struct Case {
        std::size_t sold;
        std::size_t shown;
        Footer footer;
        QString text;
    } cases[] = {
        {0, 0, Footer::none, ""},
        {9, 9, Footer::none, ""},
        {10, 9, Footer::showMore, "Show 1 more"},
        {12, 9, Footer::showMore, "Show 3 more"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sold);
        NewCountryModel model(app, candidates(firstCodes(c.sold)), &engine.runner);
        // With no advertised countries the first nine sold ones show at once; of 12, the button
        // announces the other 12 - 9 = 3.
        auto list = model.listing();
        EXPECT_EQ(list.shown, firstCodes(c.shown));
        EXPECT_EQ(list.footer, c.footer);
        EXPECT_EQ(list.footerText, c.text);
        EXPECT_FALSE(list.adsHeader);
        EXPECT_FALSE(list.inScroll);

        // Expanded: every country in the scroll area, and the way back.
        model.toggleMore();
        list = model.listing();
        EXPECT_EQ(list.shown, firstCodes(c.sold));
        EXPECT_TRUE(list.inScroll);
        // The way back uses the same footer kind with a different text. It appears even with 0 or
        // 9 sold countries, where expanding reveals nothing new.
        EXPECT_EQ(list.footer, Footer::showMore);
        EXPECT_EQ(list.footerText, "Show fewer");
    }
}

TEST_F(NewCountrySheet, SearchFindsCodesAndNamesInReplyOrder) {
    // South Africa and the Central African Republic hold "fr" in their names.
    const auto feed = candidates({"za", "de", "fr", "cf", "us"}, {"gb"});
    // A typed search covers both groups, advertised first, so "u" lists gb ahead of the sold za,
    // cf and us, and the group header disappears. An exact code alone doesn't narrow the result:
    // "fr" also keeps the two names that contain it.
    struct Case {
        std::string query;
        Codes matches;
        bool adsHeader;
    } cases[] = {
        {" FR ", {"za", "fr", "cf"}, false},
        // No code is "u"; France and Germany are the names without one.
        {"u", {"gb", "za", "cf", "us"}, false},
        {"us", {"us"}, false},
        // Empty or spaces only: the advertised group alone.
        {"", {"gb"}, true},
        {"   ", {"gb"}, true},
        {"xyz", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("query '" + c.query + "'");
        NewCountryModel model(app, feed, &engine.runner);
        model.setQuery(c.query);
        EXPECT_EQ(model.matches(), c.matches);
        EXPECT_EQ(model.listing().shown, c.matches);
        EXPECT_EQ(model.listing().adsHeader, c.adsHeader);
    }

    // With ads the sold countries all stay behind the button.
    NewCountryModel advertised(app, feed, &engine.runner);
    EXPECT_EQ(advertised.listing().footerText, "Show 5 more");
}

TEST_F(NewCountrySheet, ATypedSearchWithManyMatchesAsksToKeepTyping) {
    // Every one of these English names holds an "a".
    NewCountryModel model(app, candidates({"de", "fr", "it", "es", "jp", "br", "nl", "dk", "fi", "pl", "ca", "au"}),
                          &engine.runner);
    model.setQuery("a");
    const auto list = model.listing();
    // matches() holds all twelve results while the listing is cut to nine, which leaves the 3
    // named in the footer.
    EXPECT_EQ(model.matches().size(), 12u);
    EXPECT_EQ(list.shown.size(), 9u);
    EXPECT_EQ(list.footer, Footer::keepTyping);
    EXPECT_EQ(list.footerText, "3 more, keep typing");
    model.toggleMore();
    EXPECT_EQ(model.listing().shown.size(), 9u);  // no expanding while a search is typed
    EXPECT_FALSE(model.listing().inScroll);
}

TEST_F(NewCountrySheet, DefaultChoice) {
    // At most one country list is chosen: the first marked as the same language, otherwise us. The
    // ads list is decided separately and joins whenever it has terms. In the third case gb comes
    // first but isn't of the same language, so au wins over both gb and ca.
    struct Case {
        std::string name;
        std::vector<Seed> lists;
        Keys expected;
    } cases[] = {
        {"same language first", {seed("country", "ca", true, {"a"}), seed("country", "us", true, {"b"})}, {"ca"}},
        {"us when no list is of the same language", {seed("country", "us", false, {"b"})}, {"us"}},
        {"the first same-language list wins",
         {seed("country", "gb", false, {"a"}), seed("country", "au", true, {"b"}), seed("country", "ca", true, {"c"})},
         {"au"}},
        {"ads with terms join", {seed("country", "ca", true, {"a"}), seed("ads", "fr", false, {"x"})}, {"ca", "ads"}},
        {"ads join the us list too", {seed("ads", "fr", false, {"x"}), seed("country", "us", false, {"b"})},
         {"ads", "us"}},
        {"ads without terms stay out", {seed("ads", "fr", false, {})}, {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NewCountryModel::defaults(seedsOf(c.lists)), c.expected);
    }
    // A feed that never got an answer has no list field at all, and that must yield an empty
    // choice too.
    EXPECT_EQ(NewCountryModel::defaults(SeedsFeed{}), Keys{});
}

TEST_F(NewCountrySheet, ChoosingACountryLoadsItsSeedsOnce) {
    engine.answer({"seeds", "1234567", "fr"},
                  R"({"ok":true,"cc":"fr","lang":"fr-FR","seeds":[{"kind":"country","cc":"ca","lang":"fr-CA","same":true,"terms":["a","b"]},)"
                  R"({"kind":"country","cc":"us","lang":"en-US","same":false,"terms":["c"]}]})");
    NewCountryModel model(app, candidates({"de", "fr"}), &engine.runner);
    settle(model, [&] { model.select("fr"); });
    EXPECT_EQ(model.sel(), "fr");
    ASSERT_TRUE(model.seeds());
    EXPECT_EQ(model.chosen(), Keys{"ca"});
    // Only ca is chosen by default, so its words a and b count and the c from us does not.
    EXPECT_EQ(model.unionCount(), 2);
    model.select("fr");  // the chosen country again: no new request
    // Lets the event loop run once, so that a second request queued by mistake could still show up
    // in the recorded calls.
    QCoreApplication::processEvents();
    EXPECT_EQ(engine.calls("seeds"), (std::vector<Engine::Command>{{"seeds", "1234567", "fr"}}));
    EXPECT_EQ(model.chosen(), Keys{"ca"});
}

TEST_F(NewCountrySheet, ALateSeedsReplyForAnotherCountryIsDropped) {
    engine.answer({"seeds", "1234567", "de"},
                  R"({"ok":true,"cc":"de","seeds":[{"kind":"country","cc":"at","same":true,"terms":["x"]}]})");
    engine.answer({"seeds", "1234567", "fr"},
                  R"({"ok":true,"cc":"fr","seeds":[{"kind":"country","cc":"ca","same":true,"terms":["a","b"]}]})");
    // Holding the de reply reverses the order of the answers: fr is chosen second but answered
    // first.
    engine.hold({"seeds", "1234567", "de"});
    NewCountryModel model(app, candidates({"de", "fr"}), &engine.runner);
    int settled = 0;
    QObject::connect(&model, &NewCountryModel::settled, [&] { ++settled; });
    model.select("de");
    // The de request must really be under way before fr is chosen; otherwise there would be no
    // late reply to drop.
    ASSERT_TRUE(TestKit::spinUntil([&] { return engine.holding(); }));
    model.select("fr");
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 1; }));
    ASSERT_TRUE(model.seeds());
    EXPECT_EQ(model.seeds()->cc, "fr");
    engine.release();
    // The dropped reply also sends settled. Waiting for the second signal proves that the late
    // answer was handled before the state is checked, so the checks below can't pass merely
    // because it hadn't arrived.
    ASSERT_TRUE(TestKit::spinUntil([&] { return settled == 2; }));
    EXPECT_EQ(model.sel(), "fr");
    EXPECT_EQ(model.seeds()->cc, "fr");
    EXPECT_EQ(model.chosen(), Keys{"ca"});
}

TEST_F(NewCountrySheet, AFailedSeedsRequestShowsItsSentence) {
    engine.answer({"seeds"}, R"({"ok":false,"error":"database is locked"})");
    NewCountryModel model(app, candidates({"de"}), &engine.runner);
    settle(model, [&] { model.select("de"); });
    ASSERT_TRUE(model.seeds());
    EXPECT_FALSE(model.seeds()->ok);
    // The engine's raw message is replaced by a sentence for the user.
    EXPECT_EQ(model.seeds()->error, "The keyword database is busy. Try again in a moment.");
    // The failed reply carries no country code, so the model fills in the one it asked for.
    EXPECT_EQ(model.seeds()->cc, "de");
    EXPECT_EQ(model.unionCount(), 0);
    EXPECT_FALSE(model.trackEnabled());
}

TEST_F(NewCountrySheet, TheWordCountJoinsChosenListsOnce) {
    // 10 and 8 words, 3 in common.
    auto first = words("w", 0, 10);
    auto second = words("w", 7, 15);
    const auto lists = seedsOf({seed("country", "ca", true, first), seed("country", "us", false, second),
                                seed("ads", "fr", false, {})});
    // With the country and its lists given to the constructor, the default choice applies at once,
    // so ca is already chosen in the first case.
    NewCountryModel model(app, candidates({"fr"}), &engine.runner, "fr", lists);
    // One model runs through all cases, so the toggles add up: ca alone has 10 words, adding us
    // gives 10 + 8 - 3 = 15, removing ca leaves 8, and removing us leaves 0.
    struct Case {
        std::string toggle;  // key toggled before the check; empty: none
        std::int64_t count;
        QString label;
        bool enabled;
    } cases[] = {
        {"", 10, "Track 10 words ↩", true},
        {"us", 15, "Track 15 words ↩", true},
        {"ca", 8, "Track 8 words ↩", true},
        {"us", 0, "Track ↩", false},
        {"ads", 0, "Track ↩", false},  // an empty Apple Ads list cannot be chosen
    };
    const auto& all = *lists.seeds;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        for (const auto& s : all)
            if (NewCountryModel::key(s) == c.toggle) model.toggle(s);
        EXPECT_EQ(model.unionCount(), c.count);
        EXPECT_EQ(model.trackLabel(), c.label);
        EXPECT_EQ(model.trackEnabled(), c.enabled);
    }
    EXPECT_EQ(model.trackTip(), "Copy the chosen words into France and check their ranks");
    EXPECT_EQ(NewCountryModel(app, candidates({}), &engine.runner).trackTip(), "Pick a country first");
}

TEST_F(NewCountrySheet, TrackSendsSortedKeysThenChecksRanks) {
    engine.answer({"track-country"}, R"({"ok":true,"cc":"fr","keywords":3})");
    engine.answer({"ranks"}, R"({"ok":true,"checked":12,"errors":0,"due":12,"lookups":1,"throttled":0,"throttle_hits":0})");
    const auto lists = seedsOf({seed("country", "us", true, {"a"}), seed("country", "ca", true, {"b"}),
                                seed("ads", "fr", false, {"c"})});
    NewCountryModel model(app, candidates({"fr"}), &engine.runner, "fr", lists);
    std::vector<DataChange> marked;
    QObject::connect(&engine.runner.changes(), &DataChanges::changed,
                     [&marked](const DataChange& change) { marked.push_back(change); });
    // us and ca are both of the same language; us is listed first, so it alone is the default,
    // together with the ads.
    EXPECT_EQ(model.chosen(), (Keys{"us", "ads"}));
    model.toggle(lists.seeds->at(1));
    settle(model, [&] { model.track(); });
    // The copied words, then the ranks stored for them, reach the boards that show France.
    ASSERT_TRUE(TestKit::spinUntil([&] { return marked.size() == 2; }));
    // Order matters here: the copied words are announced before the ranks, and the second change
    // is marked as ranks only.
    EXPECT_EQ(marked, (std::vector<DataChange>{DataChange{"1234567", "fr"},
                                                DataChange{"1234567", "fr", DataChange::Kind::ranks}}));
    // The chosen keys form a sorted set, so they are sent as ads, ca, us although ca was chosen
    // last.
    EXPECT_EQ(engine.calls("track-country"),
              (std::vector<Engine::Command>{{"track-country", "1234567", "fr", "ads", "ca", "us"}}));
    EXPECT_EQ(engine.calls("ranks"), (std::vector<Engine::Command>{{"ranks", "1234567", "fr"}}));
    EXPECT_EQ(model.words(), State::done);
    EXPECT_EQ(model.ranks(), State::done);
    EXPECT_EQ(model.ranksNote(), "12 checked");
    EXPECT_TRUE(model.offersOpen());
    // Done: the chips no longer toggle.
    EXPECT_FALSE(model.chipEnabled(lists.seeds->at(0)));
    // toggle() has to refuse by itself as well; a disabled chip alone would not stop a direct
    // call.
    model.toggle(lists.seeds->at(0));
    EXPECT_EQ(model.chosen(), (Keys{"ads", "ca", "us"}));
}

// Every search refused is a failed rank step, worded as the catch-up strip
// words it; otherwise the step is done and its note is the checked count.
TEST_F(NewCountrySheet, RefusedSearchesAreAFailedRankStep) {
    // The number comes from the reply's errors count. The engine's own first_error text is not
    // shown, so the sentence is the same with or without it.
    const std::string unanswered = "The App Store didn't answer 8 rank checks. Trying again in a while.";
    struct Case {
        const char* name;
        std::string reply;
        State ranks;
        std::optional<std::string> note, error;
    } cases[] = {
        {"every search refused",
         R"({"ok":true,"checked":0,"errors":8,"due":8,"first_error":"HTTPError: HTTP Error 400: Bad Request"})",
         State::failed, std::nullopt, unanswered},
        {"refused without a message", R"({"ok":true,"checked":0,"errors":8,"due":8})", State::failed, std::nullopt,
         unanswered},
        {"one refused", R"({"ok":true,"checked":0,"errors":1,"due":1})", State::failed, std::nullopt,
         "The App Store didn't answer 1 rank checks. Trying again in a while."},
        {"some refused", R"({"ok":true,"checked":12,"errors":3,"due":15,"first_error":"HTTPError: HTTP Error 403: Forbidden"})",
         State::done, "12 checked", std::nullopt},
        {"nothing due", R"({"ok":true,"checked":0,"errors":0,"due":0})", State::done, "0 checked", std::nullopt},
    };
    // The step fails when errors occurred and nothing was checked. With 12 checked and 3 refused
    // it is done, and with nothing due it is done as well, noted as "0 checked".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answer({"track-country"}, R"({"ok":true,"cc":"fr","keywords":2})");
        engine.answer({"ranks"}, c.reply);
        // Each case builds a new model, because the finished steps of the previous one would
        // otherwise carry over; the engine is shared and its answers are simply replaced.
        const auto lists = seedsOf({seed("country", "ca", true, {"a", "b"})});
        NewCountryModel model(app, candidates({"fr"}), &engine.runner, "fr", lists);
        settle(model, [&] { model.track(); });
        EXPECT_EQ(model.words(), State::done);
        EXPECT_EQ(model.ranks(), c.ranks);
        EXPECT_EQ(model.ranksNote(), c.note);
        EXPECT_EQ(model.error(), c.error);
        EXPECT_EQ(model.offersOpen(), c.ranks == State::done);
    }
}

TEST_F(NewCountrySheet, AFailedStepKeepsTheChoiceAndRetryRunsBothSteps) {
    engine.answer({"track-country"},
                  R"({"ok":false,"error":"No keywords to copy from the chosen sources. Pick another source or add keywords first."})");
    engine.answer({"ranks"}, R"({"ok":false,"error":"HTTP Error 429: Too Many Requests"})");
    const auto lists = seedsOf({seed("country", "ca", true, {"a", "b"})});
    NewCountryModel model(app, candidates({"fr"}), &engine.runner, "fr", lists);

    // Both rounds use the same model and engine, so the call counts add up: 1 copy and no rank
    // check after the first, 2 copies and 1 check after the second. A failed copy leaves the rank
    // step unset, since it was never started.
    struct Case {
        std::string trackReply;  // empty: keep the last one
        std::optional<State> words, ranks;
        std::optional<std::string> error;
        std::size_t copies, checks;
    } cases[] = {
        {"", State::failed, std::nullopt,
         "No keywords to copy from the chosen sources. Pick another source or add keywords first.", 1, 0},
        {R"({"ok":true,"cc":"fr","keywords":2})", State::done, State::failed,
         "Apple is limiting requests right now. Try again in a few minutes.", 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.copies);
        if (!c.trackReply.empty()) engine.answer({"track-country"}, c.trackReply);
        settle(model, [&] { model.track(); });
        EXPECT_EQ(model.words(), c.words);
        EXPECT_EQ(model.ranks(), c.ranks);
        EXPECT_EQ(model.error(), c.error);
        EXPECT_EQ(engine.calls("track-country").size(), c.copies);
        EXPECT_EQ(engine.calls("ranks").size(), c.checks);
        // The choice survives a failure and the button stays enabled, so calling track() again is
        // all a retry needs.
        EXPECT_EQ(model.chosen(), Keys{"ca"});
        EXPECT_FALSE(model.offersOpen());
        EXPECT_TRUE(model.trackEnabled());
    }

    // Another country resets every step.
    engine.answer({"seeds"}, R"({"ok":true,"cc":"de","seeds":[]})");
    settle(model, [&] { model.select("de"); });
    EXPECT_EQ(model.words(), std::nullopt);
    EXPECT_EQ(model.ranks(), std::nullopt);
    EXPECT_EQ(model.error(), std::nullopt);
    EXPECT_TRUE(model.chosen().empty());
}

TEST_F(NewCountrySheet, ThePanelTellsAnAnswerWithoutListsFromAWait) {
    // A feed starts out as not ok, so setting just the error is enough for a failed answer.
    SeedsFeed failed;
    failed.error = "The keyword database is busy. Try again in a moment.";
    // An accepted answer without the list field. It must show the empty panel: treating the
    // missing field as missing seeds would leave the sheet waiting forever.
    SeedsFeed absent;
    absent.ok = true;
    using Panel = NewCountryModel::Panel;
    struct Case {
        std::string name;
        std::optional<std::string> sel;
        std::optional<SeedsFeed> seeds;
        Panel panel;
    } cases[] = {
        {"no country", std::nullopt, std::nullopt, Panel::invite},
        {"asked, not answered", "au", std::nullopt, Panel::waiting},
        {"lists", "au", seedsOf({seed("country", "us", false, {"a"})}), Panel::lists},
        {"failed", "au", failed, Panel::failed},
        {"an empty list of lists", "au", seedsOf({}), Panel::empty},
        {"no list field", "au", absent, Panel::empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewCountryModel model(app, candidates({"au"}), &engine.runner, c.sel, c.seeds);
        EXPECT_EQ(model.panel(), c.panel);
    }
}

TEST_F(NewCountrySheet, ANewCandidatesReplyKeepsTheSearchAndTheChosenCountry) {
    const auto lists = seedsOf({seed("country", "ca", true, {"a", "b"}), seed("country", "us", false, {"c"})});
    NewCountryModel model(app, candidates({"fr", "de"}), &engine.runner, "fr", lists);
    model.setQuery("fr");
    // Adds us to the default ca, so the choice now differs from what the defaults would restore.
    model.toggle(lists.seeds->at(1));
    int changes = 0;
    // Connected after the search and the toggle, so that only the signal caused by setFeed() is
    // counted.
    QObject::connect(&model, &NewCountryModel::changed, [&] { ++changes; });
    // The new reply moves fr to another position and adds an advertised country, so keeping the
    // choice can't depend on a row's index.
    model.setFeed(candidates({"de", "fr", "it"}, {"gb"}));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model.feed().ads->size(), 1u);
    EXPECT_EQ(model.query(), "fr");
    EXPECT_EQ(model.sel(), "fr");
    EXPECT_EQ(model.chosen(), (Keys{"ca", "us"}));
    // Two words from ca and one from us. The lists loaded earlier are still in use, and the last
    // check confirms that no seeds request was sent.
    EXPECT_EQ(model.unionCount(), 3);
    EXPECT_EQ(model.matches(), (Codes{"fr"}));
    EXPECT_TRUE(engine.calls("seeds").empty());
}

TEST_F(NewCountrySheet, ChipAndRowTexts) {
    // Word counts are grouped by locale, so 1234 reads 1,234. A same-language list without a
    // language code shows "?" in its place. The ads tooltip quotes the first five of seven
    // searches, and says "none yet" when there are none.
    struct Case {
        Seed s;
        QString title, tip;
    } cases[] = {
        {seed("country", "ca", true, words("w", 0, 12), "fr-CA"), "CA words",
         "Same language (fr-CA): copy the 12 words tracked in Canada"},
        {seed("country", "us", false, words("w", 0, 1234)), "US words", "Copy the 1,234 words tracked in United States"},
        {seed("country", "be", true, {"x"}), "BE words", "Same language (?): copy the 1 words tracked in Belgium"},
        {seed("ads", "fr", false, {}), "ad searches", "Real searches that showed our ad in France, 30 days: none yet"},
        {seed("ads", "fr", false, words("t", 0, 7)), "ad searches",
         "Real searches that showed our ad in France, 30 days: t0, t1, t2, t3, t4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tip.toStdString());
        EXPECT_EQ(NewCountryModel::chipTitle(c.s), c.title);
        EXPECT_EQ(NewCountryModel::chipTip(c.s), c.tip);
    }
    auto feed = candidates({"de"}, {"fr"});
    // An advertised row with nothing but its code: the tooltip shows the absent numbers as $0.00
    // and 0 instead of leaving them out.
    feed.ads->push_back(NewAdRow{"it", std::nullopt, std::nullopt, std::nullopt});
    EXPECT_EQ(NewCountryModel::rowTip(feed, "fr"), "France · $12.50 Apple Ads spend, 3 installs, 0 keywords tracked");
    EXPECT_EQ(NewCountryModel::rowTip(feed, "it"), "Italy · $0.00 Apple Ads spend, 0 installs, 0 keywords tracked");
    // de is in the sold group only, so its tooltip has no spend or installs to report and uses the
    // other wording.
    EXPECT_EQ(NewCountryModel::rowTip(feed, "de"), "Germany · sold there, nothing tracked");
}

}  // namespace
