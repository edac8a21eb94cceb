/*
 * Checks the quick switch palette in two layers. The first tests call QuickSwitch::hits and
 * quickPick as plain functions, from a query to a list of apps, countries and keywords and on to
 * the window's picks. The later ones drive a QuickSwitchModel with arrows, clicks, query changes
 * and closing, while its keywords come from a FakeEngine through a FeedRunner. Those replies
 * arrive asynchronously, so the tests hold, release and wait for them before they look at results,
 * picks and closes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "app/AppTestSupport.h"
#include "app/QuickSwitchModel.h"
#include "base/Countries.h"
#include "feeds/FeedErrors.h"

namespace {

using QuickSwitch::Hit;
using Case_ = Hit::Kind::Case;

// Gives each row the alias "zzalias", so a single query can show that aliases are not searched.
AppRow app(const std::string& id, const std::string& name, std::optional<bool> offSale = std::nullopt,
           std::optional<std::string> shortName = std::nullopt) {
    return AppRow{id, "added", name, shortName, std::nullopt, offSale, std::vector<std::string>{"zzalias"}};
}

std::vector<std::string> ids(const std::vector<Hit>& hits) {
    std::vector<std::string> out;
    for (const Hit& hit : hits) out.push_back(hit.id);
    return out;
}

// Ids count from 1 and indexes from 0, so the row at index 19 is app 20.
std::vector<AppRow> manyApps(int count) {
    std::vector<AppRow> out;
    for (int i = 1; i <= count; ++i) out.push_back(app(std::to_string(i), "App " + std::to_string(i)));
    return out;
}

// One app per rule: a name with a colon, of which the part before it becomes the title, an app
// that is off sale, and a short name that shares nothing with the full one.
const std::vector<AppRow> kApps = {app("1", "Lumen: Sleep better"), app("2", "Tide", true),
                                   app("3", "Compass Pro", std::nullopt, std::string("Needle"))};

TEST(QuickSwitchHits, WhatEachQueryFinds) {
    // Two more matching terms than are listed, so the limit of 8 cuts off zq 8 and zq 9.
    std::vector<std::string> tenTerms;
    for (int i = 0; i < 10; ++i) tenTerms.push_back("zq " + std::to_string(i));
    struct Case {
        const char* name;
        std::vector<AppRow> apps;
        bool hasApp;
        std::vector<std::string> terms;
        const char* q;
        std::vector<std::string> expected;
    };
    // An id is a letter for the kind and then the value: a1 is app 1, cde is the country de,
    // ksleepy is the keyword sleepy. The query is trimmed and lower-cased before matching, but
    // terms are compared as they stand, so "Sleepy" is not found by "sleepy". Without a query,
    // countries and keywords are left out and just the apps remain.
    const Case cases[] = {
        {"empty query lists the apps only", kApps, true, {"sleep", "tide"}, "", {"a1", "a2", "a3"}},
        {"blank query lists the apps only", kApps, true, {"sleep"}, " \t ", {"a1", "a2", "a3"}},
        {"no apps and no query: nothing", {}, true, {"sleep"}, "", {}},
        {"the name after the colon is searched", kApps, true, {}, "sleep b", {"a1"}},
        {"the label is searched", kApps, true, {}, "NEEDLE", {"a3"}},
        {"the full name behind a short label too", kApps, true, {}, "compass p", {"a3"}},
        {"trimmed and lower-cased", kApps, true, {"tide pool"}, "  TiDe\t", {"a2", "ktide pool"}},
        {"not the off-sale detail", kApps, true, {}, "off sa", {}},
        {"not the id", kApps, true, {}, "3", {}},
        {"not an alias", kApps, true, {}, "zzalias", {}},
        {"no keywords without an app", kApps, false, {"sleep deep"}, "sleep", {"a1"}},
        {"terms are not lower-cased again", kApps, true, {"Sleepy", "sleepy"}, "sleepy", {"ksleepy"}},
        {"at most 8 keywords, in term order", {}, true, tenTerms, "zq",
         {"kzq 0", "kzq 1", "kzq 2", "kzq 3", "kzq 4", "kzq 5", "kzq 6", "kzq 7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(QuickSwitch::hits(c.apps, c.hasApp, c.terms, "us", c.q)), c.expected);
    }
}

TEST(QuickSwitchHits, RowsCarryKindTitleAndDetail) {
    // The letter e occurs in all three apps, in country names and in both terms, so one call
    // returns all three kinds.
    std::vector<Hit> hits = QuickSwitch::hits(kApps, true, {"tide", "germany trip"}, "gb", "e");
    auto find = [&hits](const std::string& id) -> std::optional<Hit> {
        for (const Hit& hit : hits)
            if (hit.id == id) return hit;
        return std::nullopt;
    };
    EXPECT_EQ(find("a1"), (Hit{"a1", {Case_::app, "1"}, "Lumen", "app"}));
    EXPECT_EQ(find("a2"), (Hit{"a2", {Case_::app, "2"}, "Tide", "off sale"}));
    EXPECT_EQ(find("ktide"), (Hit{"ktide", {Case_::keyword, "tide"}, "tide", "keyword · GB"}));
    // Apps, then countries, then keywords.
    ASSERT_GE(hits.size(), 5u);
    // The apps take indexes 0 to 2, which makes index 3 the first country.
    EXPECT_EQ(hits[3].kind.kase, Case_::country);
    EXPECT_EQ(hits.back().kind.kase, Case_::keyword);

    std::vector<Hit> germany = QuickSwitch::hits({}, false, {}, "us", "germ");
    ASSERT_EQ(germany.size(), 1u);
    // The title starts with the flag, written as the two regional indicator letters D and E,
    // followed by the English name. The detail is the code in upper case.
    EXPECT_EQ(germany[0], (Hit{"cde", {Case_::country, "de"}, "\U0001F1E9\U0001F1EA Germany", "DE"}));
}

TEST(QuickSwitchHits, CountriesComeInListOrderAndStopAtSix) {
    // The expected lists are worked out from the country table, so they follow it when countries
    // are added or reordered.
    const std::vector<std::string>& codes = Countries::codes();
    for (const char* q : {"us", "an", "de", "ia"}) {
        SCOPED_TRACE(q);
        // Every code that equals the query or whose English name contains it, in list order.
        std::vector<std::string> matching;
        for (const std::string& code : codes)
            if (code == q || QString::fromStdString(Countries::name(code)).toLower().contains(QString(q)))
                matching.push_back("c" + code);
        if (matching.size() > 6) matching.resize(6);
        EXPECT_EQ(ids(QuickSwitch::hits({}, false, {}, "us", q)), matching);
    }
    // Six names containing "us" come before the code "us" itself, which gets no priority.
    std::vector<std::string> us = ids(QuickSwitch::hits({}, false, {}, "us", "us"));
    EXPECT_EQ(us.size(), 6u);
    EXPECT_EQ(std::find(us.begin(), us.end(), "cus"), us.end());
    EXPECT_NE(std::find(us.begin(), us.end(), "cau"), us.end());
    // The code alone finds a country whose name does not contain it.
    EXPECT_EQ(ids(QuickSwitch::hits({}, false, {}, "us", "gb")), (std::vector<std::string>{"cgb"}));
}

TEST(QuickSwitchHits, KindsMapToTheWindowsPicks) {
    using Pick = RootModel::QuickPick::Kind;
    struct Case {
        Hit::Kind kind;
        Pick pick;
    };
    const Case cases[] = {{{Case_::app, "7"}, Pick::app}, {{Case_::country, "fr"}, Pick::country},
                          {{Case_::keyword, "alarm clock"}, Pick::keyword}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind.text);
        // Only the kind is translated. The text, be it an id, a code or a term with a space, has
        // to come through unchanged.
        RootModel::QuickPick pick = QuickSwitch::quickPick(c.kind);
        EXPECT_EQ(pick.kind, c.pick);
        EXPECT_EQ(pick.value, c.kind.text);
    }
}

class QuickSwitchModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that a Qt application exists before the runner and the models that
        // depend on its events.
        AppTest::app();
        runner_ = std::make_unique<FeedRunner>(engine.call(), nullptr, ring_);
    }
    void TearDown() override {
        // The order matters. Held replies are let go first because destroying the runner waits for
        // its requests. The models go before the runner because they were given a raw pointer to
        // it. After settle the runner is already gone, and resetting it again does nothing.
        engine.releaseAll();
        models_.clear();
        runner_.reset();
    }

    // The fixture owns the model until teardown, so the reference stays valid when make is called
    // again: the vector may move its pointers but not the models behind them.
    QuickSwitchModel& make(std::vector<AppRow> apps, std::optional<AppRow> current = std::nullopt,
                           std::string cc = "us") {
        QuickSwitchModel::Inputs inputs;
        inputs.apps = std::move(apps);
        inputs.app = std::move(current);
        inputs.cc = std::move(cc);
        inputs.pick = [this](const Hit::Kind& kind) { picks.push_back(kind); };
        inputs.close = [this] { ++closes; };
        models_.push_back(std::make_unique<QuickSwitchModel>(std::move(inputs), runner_.get()));
        return *models_.back();
    }
    // Waits until every request has run and its outcome reached this thread.
    void settle() {
        engine.releaseAll();
        // Destroying the runner waits for the requests, and the loop below then delivers the
        // outcomes still queued for this thread. No start may follow, as runner_ is empty from
        // here on.
        runner_.reset();
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }

    // Declared before runner_, as is ring_, so both are destroyed after the runner that uses them.
    AppTest::FakeEngine engine;
    std::vector<Hit::Kind> picks;
    int closes = 0;
    FeedErrors ring_;

private:
    std::unique_ptr<FeedRunner> runner_;
    std::vector<std::unique_ptr<QuickSwitchModel>> models_;
};

TEST_F(QuickSwitchModelTest, ArrowsStayWithinTheShownRowsAndReturnPicksTheSelected) {
    // With 25 apps, results holds every hit while the arrows and shownCount stop at 20.
    QuickSwitchModel& m = make(manyApps(25));
    ASSERT_EQ(m.results().size(), 25u);
    EXPECT_EQ(m.shownCount(), 20u);
    m.up();
    EXPECT_EQ(m.selection(), 0) << "no wrap at the top";
    for (int i = 0; i < 30; ++i) m.down();
    EXPECT_EQ(m.selection(), 19) << "down stops at the last shown row";
    m.up();
    m.down();
    EXPECT_EQ(m.highlighted(), 19);
    // Index 19 is app 20. Activating both picks and closes, once each.
    EXPECT_TRUE(m.activate());
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (Hit::Kind{Case_::app, "20"}));
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(m.isClosed());
}

TEST_F(QuickSwitchModelTest, AnyChangeOfTheQueryPutsTheSelectionBackOnTop) {
    QuickSwitchModel& m = make(manyApps(12));
    m.down();
    m.down();
    ASSERT_EQ(m.selection(), 2);
    m.setQuery("app 1");
    EXPECT_EQ(m.selection(), 0);
    // The query leaves App 1, 10, 11 and 12, so there is a second row to move to and the next
    // reset can be seen.
    m.down();
    m.setQuery("app 1 ");  // the same search once trimmed, still a change of the text
    EXPECT_EQ(m.selection(), 0);
}

TEST_F(QuickSwitchModelTest, AClickPicksItsRowWhateverIsSelected) {
    QuickSwitchModel& m = make(manyApps(25));
    m.down();
    // Shown rows have indexes 0 to 19, so 20 is ignored although a hit exists there, and the
    // palette stays open for the next click. Index 6 then picks app 7 while row 1 is selected.
    m.click(20);  // only 20 rows are shown
    EXPECT_TRUE(picks.empty());
    m.click(6);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0], (Hit::Kind{Case_::app, "7"}));
    EXPECT_EQ(closes, 1);
}

TEST_F(QuickSwitchModelTest, NothingToPickLeavesThePaletteOpen) {
    QuickSwitchModel& m = make(kApps);
    m.setQuery("no such thing at all");
    ASSERT_TRUE(m.results().empty());
    // With no rows the selection stays at 0, and highlighted gives -1 to tell no row from the
    // first row.
    m.down();
    EXPECT_EQ(m.selection(), 0);
    EXPECT_EQ(m.highlighted(), -1);
    EXPECT_FALSE(m.activate());
    EXPECT_TRUE(picks.empty());
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(m.isClosed());
}

TEST_F(QuickSwitchModelTest, ASelectionLeftOutsideByShrinkingAppsHighlightsAndPicksNothing) {
    QuickSwitchModel& m = make(kApps);
    m.down();
    m.down();
    ASSERT_EQ(m.highlighted(), 2);
    // Unlike a new query, new apps leave the selection alone. With one app left, index 2 lies
    // outside, and so does index 1 after one up; the second up reaches row 0. up moves a single
    // step and does not jump to the nearest row.
    m.setApps({kApps[0]});
    EXPECT_EQ(m.selection(), 2);
    EXPECT_EQ(m.highlighted(), -1);
    EXPECT_FALSE(m.activate());
    EXPECT_TRUE(picks.empty());
    m.up();
    EXPECT_EQ(m.highlighted(), -1);
    m.up();
    EXPECT_EQ(m.highlighted(), 0);
}

TEST_F(QuickSwitchModelTest, KeywordsArriveLateAndTheSelectionKeepsItsIndex) {
    // Set before start, so the reply cannot arrive until release and the test can search and move
    // the selection without keywords first.
    engine.hold("list");
    engine.answer("list", R"({"ok":true,"terms":[{"term":"sleep sounds"},{"term":"white noise"},{"term":"sleep"}]})");
    QuickSwitchModel& m = make(kApps, kApps[0], "de");
    m.start();
    m.start();  // loads once
    m.setQuery("s");
    // Counted without keywords. The letter s occurs in all three terms, so the reply must add
    // exactly three rows, from this index on.
    const std::size_t before = m.results().size();
    m.down();
    m.down();
    const int sel = m.selection();
    engine.release("list", 0);
    ASSERT_TRUE(AppTest::waitUntil([&] { return !m.terms().empty(); }));
    EXPECT_EQ(m.terms(), (std::vector<std::string>{"sleep sounds", "white noise", "sleep"}));
    // Keywords are added at the end, so the rows before them keep their places and index 2 still
    // means the same hit.
    EXPECT_EQ(m.selection(), sel);
    ASSERT_EQ(m.results().size(), before + 3);
    EXPECT_EQ(m.results()[before].id, "ksleep sounds");
    EXPECT_EQ(m.results()[before + 1], (Hit{"kwhite noise", {Case_::keyword, "white noise"}, "white noise", "keyword · DE"}));
    // A single request despite two starts, with the id of the current app and the country given to
    // make.
    EXPECT_EQ(engine.calls("list"), (std::vector<Engine::Command>{{"list", "1", "de"}}));
}

TEST_F(QuickSwitchModelTest, AFailedOrMissingListGivesNoKeywordsAndNoMessage) {
    struct Case {
        const char* name;
        const char* reply;
    };
    const Case cases[] = {
        {"failure", R"({"ok":false,"error":"database is locked"})"},
        {"no terms field", R"({"ok":true})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.answer("list", c.reply);
        bool changed = false;
        QuickSwitchModel& m = make(kApps, kApps[1]);
        QObject::connect(&m, &QuickSwitchModel::changed, [&changed] { changed = true; });
        m.setQuery("ti");
        // setQuery may have emitted changed too, so the flag is cleared to catch just the signal
        // after start. That signal comes even when the reply brings no terms, and the wait below
        // relies on it.
        changed = false;
        const std::vector<Hit> before = m.results();
        m.start();
        ASSERT_TRUE(AppTest::waitUntil([&] { return changed; }));
        EXPECT_TRUE(m.terms().empty());
        EXPECT_EQ(m.results(), before);
        EXPECT_FALSE(m.isClosed());
        EXPECT_EQ(closes, 0);
    }
}

TEST_F(QuickSwitchModelTest, WithoutAnAppNothingIsAsked) {
    QuickSwitchModel& m = make(kApps);
    m.start();
    // Gives a request that start might have made time to run, so that finding no call means
    // something.
    settle();
    EXPECT_TRUE(engine.calls("list").empty());
    EXPECT_TRUE(m.terms().empty());
}

TEST_F(QuickSwitchModelTest, AReplyAfterTheCloseChangesNothing) {
    engine.hold("list");
    engine.answer("list", R"({"ok":true,"terms":[{"term":"tide"}]})");
    QuickSwitchModel& m = make(kApps, kApps[1]);
    m.start();
    m.setQuery("ti");
    // Makes sure the request is under way, so the close falls between it and its held reply.
    ASSERT_TRUE(AppTest::waitUntil([&] { return engine.calls("list").size() == 1; }));
    const std::vector<Hit> before = m.results();
    m.close();
    EXPECT_EQ(closes, 1);
    // Lets the reply through and delivers it. Its term "tide" matches the query "ti", so results
    // would grow if a closed model still took replies.
    settle();
    EXPECT_TRUE(m.terms().empty());
    EXPECT_EQ(m.results(), before);
    m.close();
    EXPECT_EQ(closes, 1) << "closing twice closes once";
}

}  // namespace
