/*
 * Drives the ideas model with scripted engine replies and a scripted ads session, then checks the
 * rows, note, picks, query and busy text it exposes. get() or loadSuggest() sends a command to the
 * engine; when the reply lacks popularity and the session is connected, the model has the session
 * fetch those terms and asks the engine a second time. Answers arrive through the Qt event loop,
 * so a test turns the loop until busy() is empty before reading results. Tracking leaves through a
 * callback and a delayed-work hook that the fixture captures, so no real timer has to run. Tables
 * of cases that send requests build a new model per case, which keeps rows and notes from carrying
 * over.
 */
#include <gtest/gtest.h>

#include "boards/keywords/IdeasModel.h"
#include "boards/keywords/KeywordsTestSupport.h"
#include "feeds/FeedTestSupport.h"
#include "ui/kit/UserMessage.h"

namespace {

using KeywordsTest::waitUntil;

// The ads session: answers each fetch on the next turn of the loop.
class FakeConsole : public IdeasConsole {
public:
    // Three states: an empty value means the connection is unknown. The note cases below expect
    // unknown to behave like false, with no fetch and a note asking to connect.
    std::optional<bool> isConnected = true;
    std::optional<std::string> progressText;
    // Handed to done as it stands; null means the fetch succeeded.
    std::exception_ptr failWith;
    // Runs inside the fetch, before the answer is queued, so the model finds the changed state by
    // the time done is called.
    std::function<void()> duringFetch;  // e.g. the connection drops
    std::vector<std::vector<std::string>> fetched;

    std::optional<bool> connected() const override { return isConnected; }
    std::optional<std::string> progress() const override { return progressText; }
    // Records the terms and returns before done has run, so the model has to stay busy across a
    // turn of the loop. If context is destroyed first, Qt discards the queued call and done is not
    // invoked.
    void fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                       std::function<void(std::exception_ptr)> done) override {
        EXPECT_EQ(cc, "fr");
        fetched.push_back(terms);
        if (duringFetch) duringFetch();
        // failWith is copied into the lambda here, so changing it after the fetch has started does
        // not alter this answer.
        QMetaObject::invokeMethod(context, [done, failure = failWith] { done(failure); }, Qt::QueuedConnection);
    }
};

// Wraps the text in an exception pointer without throwing, so that one value can serve both as the
// fetch failure and as the input to UserMessage::plain() in an expected note.
std::exception_ptr failure(const std::string& text) { return std::make_exception_ptr(std::runtime_error(text)); }

// Member order matters: model is built from the members above it, so they must be declared before
// it. They are also destroyed after it, which keeps the raw console and runner pointers valid for
// the model's whole life.
class IdeasModelTest : public ::testing::Test {
protected:
    KeywordsTest::Rig rig;
    FakeConsole console;
    std::vector<std::vector<std::string>> trackCalls;
    // Read at the moment a track is requested, so a test can switch from accepted to refused on a
    // model that already exists.
    bool trackAnswer = true;
    // Delayed work captured in the order it was scheduled. A test calls an entry itself to play
    // the timer running out.
    std::vector<std::function<void()>> later;

    // The common starting board. A test that needs another state changes the returned copy before
    // building its model.
    IdeasModel::Inputs inputs() {
        IdeasModel::Inputs in;
        in.app = "6443";
        in.cc = "fr";
        // "duet" is tracked but has no rank, which checks that tracked means being in this map and
        // not having a number.
        in.tracked = {{"sing", 12}, {"duet", std::nullopt}};
        in.seeds = {"sing"};
        in.connected = true;
        // Answers before returning, so the effects of doTrack() can be checked on the next line
        // without turning the loop.
        in.track = [this](const std::vector<std::string>& terms, std::function<void(bool)> answer) {
            trackCalls.push_back(terms);
            answer(trackAnswer);
        };
        return in;
    }

    // Builds a model on the fixture's console and runner and replaces its timer. Going through
    // here keeps delayed work in the test's hands; models built directly in a test below do no
    // tracking, so they skip this.
    std::unique_ptr<IdeasModel> make(IdeasModel::Inputs in) {
        auto model = std::make_unique<IdeasModel>(std::move(in), &console, rig.runner.get());
        model->setLater([this](std::chrono::milliseconds after, QObject*, std::function<void()> work) {
            EXPECT_EQ(after, std::chrono::milliseconds(1600));
            later.push_back(std::move(work));
        });
        return model;
    }
    std::unique_ptr<IdeasModel> model = make(inputs());

    // Returns whether the model became idle; assert it, since results read while a request is
    // running say nothing about the final state. It covers the second request too, because the
    // model stays busy between the two.
    bool settle(IdeasModel& m) { return waitUntil([&] { return !m.busy(); }); }
};

// An omitted argument leaves its field unset, which is not the same as false: a row with measured
// unset passes the popularity filter, while one with measured false does not.
IdeaRow idea(const std::string& term, std::optional<std::int64_t> pop = std::nullopt,
             std::optional<bool> measured = std::nullopt, std::optional<bool> tracked = std::nullopt) {
    IdeaRow row;
    row.term = term;
    row.pop = pop;
    row.measured = measured;
    row.tracked = tracked;
    return row;
}

// Keeps the row order, so comparing the result also checks the sorting or the order of the reply.
std::vector<std::string> terms(const std::vector<IdeaRow>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) out.push_back(row.term);
    return out;
}

TEST(IdeaTool, LabelsAndCounts) {
    // The number goes in front of a fixed text for each tool, so a count of 1 still reads "1 ideas
    // from Apple Ads".
    EXPECT_EQ(IdeaToolText::found(IdeaTool::hints, 12), "12 phrases from Apple");
    EXPECT_EQ(IdeaToolText::found(IdeaTool::suggest, 1), "1 ideas from Apple Ads");
    EXPECT_EQ(IdeaToolText::found(IdeaTool::top, 500), "500 top searches");
    EXPECT_EQ(IdeaToolText::found(IdeaTool::rivals, 0), "0 from the top apps");
    // Each tool must survive the trip to its raw value and back. "autocomplete" is refused below
    // even though rows made from hints carry that word as their source: sources and tool values
    // are separate sets.
    for (IdeaTool tool : IdeaToolText::kAll) EXPECT_EQ(IdeaToolText::fromRawValue(IdeaToolText::rawValue(tool)), tool);
    EXPECT_FALSE(IdeaToolText::fromRawValue("autocomplete"));
    EXPECT_FALSE(IdeaToolText::fromRawValue(""));

    // A null reads as unset, and the unknown key "x" is ignored instead of failing the row.
    auto row = FeedTest::decode<IdeaRow>(R"({"term":"a","pop":null,"apps_using":3,"measured":false,"x":1})");
    EXPECT_EQ(row.appsUsing, 3);
    EXPECT_FALSE(row.pop);
    // Unset fields are left out of the encoded object, not written as null.
    EXPECT_EQ(FeedRecord::encode(idea("solo")).dump(), R"({"term":"solo"})");
    // The term is the one field a row can't do without, and the error names the exact place. The
    // null path on the next check means that decoding succeeds with null optional keys.
    FeedTest::expectDecoding<IdeasFeed>(R"({"ok":true,"rows":[{"pop":3}]})", "rows[0].term");
    FeedTest::expectDecoding<IdeasFeed>(R"({"ok":true,"need_pop":null,"month":null})", nullptr);

    auto sample = IdeasPreview::sample();
    EXPECT_EQ(sample.rows.size(), 7u);
    EXPECT_EQ(sample.picked, (std::set<std::string>{"code permis moto mobile"}));
    // Whole rows are compared, so a false measured and an unset one count as different here.
    EXPECT_EQ(sample.rows[4], idea("examen permis moto 2026", 5, false));
    EXPECT_EQ(sample.rows[6], idea("etm permis moto", 5, std::nullopt, true));
}

TEST_F(IdeasModelTest, RequestsAndBusyTexts) {
    // Empty lists leave no term without popularity, so each case ends after one request even
    // though the session is connected.
    rig.engine.answer("hints", R"({"ok":true,"hints":[]})");
    for (const char* word : {"suggest", "top", "competitors"}) rig.engine.answer(word, R"({"ok":true,"rows":[]})");
    struct Case {
        const char* name;
        IdeaTool tool;
        std::string query;
        std::string genre;
        bool score;  // the "score the top 25" link instead of Get
        Engine::Command args;
        const char* busy;
    };
    // The exact argument lists are the contract with the engine. The hints query keeps its leading
    // space and capitals, an empty seed or genre drops its whole flag, and top leaves the query
    // out.
    const Case cases[] = {
        {"autocomplete sends the query as typed", IdeaTool::hints, " Car Karaoke", "", false,
         {"hints", "fr", " Car Karaoke"}, "Asking the App Store…"},
        {"suggestions without a seed", IdeaTool::suggest, "", "", false, {"suggest", "6443", "fr"}, "Asking Apple Ads…"},
        {"suggestions with a seed", IdeaTool::suggest, "karaoke", "", false, {"suggest", "6443", "fr", "--seed", "karaoke"},
         "Asking Apple Ads…"},
        {"score link", IdeaTool::suggest, "karaoke", "", true,
         {"suggest", "6443", "fr", "--seed", "karaoke", "--score", "25"}, "Scoring difficulty…"},
        {"score link without a seed", IdeaTool::suggest, "", "", true, {"suggest", "6443", "fr", "--score", "25"},
         "Scoring difficulty…"},
        {"most searched, all genres", IdeaTool::top, "ignored", "", false, {"top", "fr", "--limit", "500"},
         "Loading Apple's top searches…"},
        {"most searched, one genre", IdeaTool::top, "", "Music", false, {"top", "fr", "--limit", "500", "--genre", "Music"},
         "Loading Apple's top searches…"},
        {"competitors", IdeaTool::rivals, "car karaoke", "", false, {"competitors", "fr", "car karaoke", "--app", "6443"},
         "Reading the top 15 apps…"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = make(inputs());
        m->setTool(c.tool);
        m->setQuery(c.query);
        m->setGenre(c.genre);
        // The engine is shared by all cases and its call log keeps growing, so the count is taken
        // relative to this point.
        const std::size_t before = rig.engine.calls().size();
        if (c.score) m->loadSuggest(25);
        else m->get();
        // Checked before the loop turns: the busy text must be set by the time the call returns.
        // canGet() is false here because of the running request, as each of these queries would
        // otherwise allow one.
        EXPECT_EQ(m->busy(), c.busy);
        EXPECT_FALSE(m->canGet());
        ASSERT_TRUE(settle(*m));
        ASSERT_EQ(rig.engine.calls().size(), before + 1);
        EXPECT_EQ(rig.engine.calls().back(), c.args);
    }
}

TEST_F(IdeasModelTest, CanGet) {
    struct Case {
        IdeaTool tool;
        std::string query;
        bool enabled;
    };
    // Spaces and tabs count as blank but a newline does not, so "\n" enables rivals. Suggest and
    // top can run without a query.
    const Case cases[] = {
        {IdeaTool::hints, "  \t ", false}, {IdeaTool::rivals, " ", false}, {IdeaTool::hints, "a", true},
        {IdeaTool::rivals, "\n", true},    {IdeaTool::suggest, "", true},  {IdeaTool::top, "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(IdeaToolText::rawValue(c.tool) + " '" + c.query + "'");
        model->setTool(c.tool);
        model->setQuery(c.query);
        EXPECT_EQ(model->canGet(), c.enabled);
    }
}

TEST_F(IdeasModelTest, NoteComposition) {
    struct Case {
        const char* name;
        std::string reply;
        std::optional<bool> connected;
        std::optional<std::string> note;
        std::vector<std::string> rows;
    };
    // The parts are joined in a fixed order: phrases checked, month, errors. Missing popularity
    // without a connection replaces them all: with three terms in need_pop, 9 candidates and an
    // error "x", the note is just the request to connect for 3 terms. That number is the length of
    // need_pop, not of the rows.
    const Case cases[] = {
        {"three parts in order", R"({"ok":true,"rows":[{"term":"a"}],"candidates":40,"month":"2026-10","errors":["Search failed."]})",
         true, "40 phrases checked · Apple Ads, 2026-10 · Search failed.", {"a"}},
        {"no note keys", R"({"ok":true,"rows":[{"term":"a"},{"term":"b"}]})", true, std::nullopt, {"a", "b"}},
        {"console error in plain words", R"({"ok":true,"console_error":"No Apple popularity yet for 3 phrases. Sign in to Apple Ads to score them."})",
         true, UserMessage::plain("No Apple popularity yet for 3 phrases. Sign in to Apple Ads to score them."), {}},
        {"missing popularity, not connected: only the ask",
         R"({"ok":true,"rows":[{"term":"a"}],"need_pop":["a","b","c"],"candidates":9,"errors":["x"]})", false,
         "Connect Apple Ads for the popularity of 3 more terms.", {"a"}},
        {"missing popularity, connection unknown", R"({"ok":true,"need_pop":["a"]})", std::nullopt,
         "Connect Apple Ads for the popularity of 1 more terms.", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.engine.answer("suggest", c.reply);
        // The inputs still say connected in every case, so the differing notes show that the
        // session's live answer decides here.
        console.isConnected = c.connected;
        auto m = make(inputs());
        m->setTool(IdeaTool::suggest);
        m->get();
        ASSERT_TRUE(settle(*m));
        EXPECT_EQ(m->note(), c.note);
        EXPECT_EQ(terms(m->rows()), c.rows);
        // The two cases with need_pop are the ones without a confirmed connection, so no case may
        // start a fetch.
        EXPECT_TRUE(console.fetched.empty());
    }
}

TEST_F(IdeasModelTest, GenresAreKeptWhenAReplyHasNone) {
    // The second reply has neither genres nor month. The genre list must outlive it, while the
    // note is rebuilt from each reply and so becomes empty.
    rig.engine.answerInTurn("top", {R"({"ok":true,"genres":["music","games"],"month":"2026-10"})", R"({"ok":true})"});
    model->setTool(IdeaTool::top);
    model->get();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->genres(), (std::vector<std::string>{"music", "games"}));
    model->get();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(model->genres(), (std::vector<std::string>{"music", "games"}));
    EXPECT_FALSE(model->note());
}

TEST_F(IdeasModelTest, PopularityCompletion) {
    const std::string first = R"({"ok":true,"rows":[{"term":"a"},{"term":"b"}],"need_pop":["a","b"],"candidates":2})";
    const std::string second = R"({"ok":true,"rows":[{"term":"a","pop":30},{"term":"b","pop":8}],"candidates":2})";
    // Leaves "b" without popularity even after the fetch, to check that the model settles for what
    // it has instead of fetching again.
    const std::string secondStillMissing = R"({"ok":true,"rows":[{"term":"a","pop":30},{"term":"b"}],"need_pop":["b"]})";
    struct Case {
        const char* name;
        std::vector<std::string> replies;
        std::exception_ptr fetchFails;
        bool drops;  // the connection drops during the fetch
        std::optional<std::string> noteBefore;
        std::size_t calls;
        std::vector<std::optional<std::int64_t>> pops;
        std::optional<std::string> note;
    };
    const std::string down = "The console did not answer.";
    // A failed fetch stops after one request, and a failed second request makes two; both keep the
    // first reply's rows without popularity and add the failure to its note. On success the second
    // reply takes over completely: pops 30 and 8, and its own note.
    const Case cases[] = {
        {"fetched, asked again", {first, second}, nullptr, false, std::nullopt, 2, {30, 8}, "2 phrases checked"},
        {"fetch fails: the first reply and the failure",
         {first, second}, failure(down), false, std::nullopt, 1, {std::nullopt, std::nullopt},
         "2 phrases checked · " + UserMessage::plain(failure(down))},
        {"second request fails: the first reply and the failure",
         {first, R"({"ok":false,"error":"engine stopped"})"}, nullptr, false, std::nullopt, 2, {std::nullopt, std::nullopt},
         "2 phrases checked · " + UserMessage::plain("engine stopped")},
        {"still missing after the second request, still connected", {first, secondStillMissing}, nullptr, false,
         std::nullopt, 2, {30, std::nullopt}, std::nullopt},
        {"connection drops: the note from before stays", {first, secondStillMissing}, nullptr, true, "old note", 2,
         {30, std::nullopt}, "old note"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case restarts the scripted replies at the first one and the call
        // count at zero.
        KeywordsTest::Rig local;
        local.engine.answerInTurn("suggest", c.replies);
        FakeConsole ads;
        ads.failWith = c.fetchFails;
        // The second reply still lacks "b" and the session is now off, so the model leaves the
        // earlier note alone. With the session still on, the same reply clears the note.
        if (c.drops) ads.duringFetch = [&ads] { ads.isConnected = false; };
        IdeasModel m(inputs(), &ads, local.runner.get());
        if (c.noteBefore) m.applyPreview(IdeasPreview{"", {}, {}, c.noteBefore});
        m.setTool(IdeaTool::suggest);
        // setTool() clears the note when the source changes, so the old note has to be put in
        // place after it.
        if (c.noteBefore) m.applyPreview(IdeasPreview{"", {}, {}, c.noteBefore});
        std::vector<std::string> busy;
        // The signal can fire several times with the same text, so repeats in a row are dropped
        // and what remains is the sequence of phases.
        QObject::connect(&m, &IdeasModel::changed, [&] {
            if (m.busy() && (busy.empty() || busy.back() != *m.busy())) busy.push_back(*m.busy());
        });
        m.get();
        ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
        EXPECT_EQ(busy, (std::vector<std::string>{"Asking Apple Ads…", "Apple popularity for 2 terms…"}));
        // Exactly one fetch with both terms, including the case where "b" is still missing
        // afterwards.
        EXPECT_EQ(ads.fetched, (std::vector<std::vector<std::string>>{{"a", "b"}}));
        EXPECT_EQ(local.engine.calls("suggest").size(), c.calls);
        std::vector<std::optional<std::int64_t>> pops;
        for (const auto& row : m.rows()) pops.push_back(row.pop);
        EXPECT_EQ(pops, c.pops);
        EXPECT_EQ(m.note(), c.note);
    }
}

TEST_F(IdeasModelTest, HintsCompletePopularityNotReadFromTheConsole) {
    // "a" comes from the console and "b" is measured, so neither needs a fetch. "c" has another
    // source, "d" has none and "e" has no popularity at all, so c, d and e are sent in the order
    // of the reply.
    const std::string hints = R"({"ok":true,"hints":[
        {"term":"a","popularity":{"pop100":40,"source":"console"}},
        {"term":"b","popularity":{"pop100":35,"source":"suggest","measured":true}},
        {"term":"c","popularity":{"pop100":20,"source":"report"}},
        {"term":"d","popularity":{"pop100":20}},
        {"term":"e","popularity":null}]})";
    // Leaves out a, b and d on purpose: the second reply replaces the list and is not merged into
    // the first.
    const std::string filled = R"({"ok":true,"hints":[{"term":"c","popularity":{"pop100":21,"source":"console","measured":false}},
        {"term":"e"}]})";
    rig.engine.answerInTurn("hints", {hints, filled});
    console.failWith = failure("ignored");  // a failed fetch still asks again
    model->setQuery("kar");
    model->get();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(console.fetched, (std::vector<std::vector<std::string>>{{"c", "d", "e"}}));
    // Differs from suggestions, where a failed fetch ends the work after one request.
    ASSERT_EQ(rig.engine.calls("hints").size(), 2u);
    auto c = idea("c", 21, false);
    auto e = idea("e");
    // The model sets this source on every row made from a hint. The "console" inside popularity
    // describes the number and does not become the row's source.
    c.source = e.source = "autocomplete";
    EXPECT_EQ(model->rows(), (std::vector<IdeaRow>{c, e}));
    // `connected` is true: no note even though "e" has no popularity.
    EXPECT_FALSE(model->note());

    // Not connected: no fetch, the hints as they are, and the note.
    KeywordsTest::Rig local;
    local.engine.answer("hints", hints);
    FakeConsole off;
    off.isConnected = false;
    auto in = inputs();
    // Both the board's flag and the session are off here, unlike the note cases for suggestions,
    // which change the session alone.
    in.connected = false;
    IdeasModel m(in, &off, local.runner.get());
    m.setQuery("kar");
    m.get();
    ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
    EXPECT_TRUE(off.fetched.empty());
    EXPECT_EQ(terms(m.rows()), (std::vector<std::string>{"a", "b", "c", "d", "e"}));
    EXPECT_EQ(m.note(), "Popularity fills in once Apple Ads is connected.");
}

TEST_F(IdeasModelTest, HintsSecondRequestFailingKeepsTheRows) {
    model->applyPreview(IdeasPreview{"kar", {idea("kept")}, {}, std::nullopt});
    // "x" has no popularity, which is what triggers the second request. When that fails, the first
    // reply is given up as well and the rows from before stay, whereas suggestions would show
    // their first reply.
    rig.engine.answerInTurn("hints", {R"({"ok":true,"hints":[{"term":"x"}]})", R"({"ok":false,"error":"offline"})"});
    model->get();
    ASSERT_TRUE(settle(*model));
    EXPECT_EQ(terms(model->rows()), (std::vector<std::string>{"kept"}));
    EXPECT_EQ(model->note(), UserMessage::plain("offline"));
}

TEST_F(IdeasModelTest, FailuresKeepTheRows) {
    struct Case {
        const char* name;
        IdeaTool tool;
        std::string reply;
        std::string note;
    };
    // The error name is found anywhere in the text, not just at its start, and the note then
    // begins with the label of the chosen tool. Other engine errors go through
    // UserMessage::plain().
    const Case cases[] = {
        {"not in this build", IdeaTool::top, R"({"ok":false,"error":"NotImplementedError: top"})",
         "Most searched isn't in this build yet. Autocomplete works everywhere."},
        {"not in this build, competitors", IdeaTool::rivals, R"({"ok":false,"error":"raise NotImplementedError"})",
         "Competitors isn't in this build yet. Autocomplete works everywhere."},
        {"engine failure", IdeaTool::suggest, R"({"ok":false,"error":"database is locked"})",
         UserMessage::plain("database is locked")},
        {"undecodable reply", IdeaTool::top, R"({"ok":true,"rows":[{"pop":3}]})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* word : {"top", "competitors", "suggest"}) rig.engine.answer(word, c.reply);
        auto m = make(inputs());
        m->setTool(c.tool);
        // Has to follow setTool(), which would otherwise clear these rows and picks and leave
        // nothing to keep.
        m->applyPreview(IdeasPreview{"car", {idea("kept")}, {"kept"}, std::nullopt});
        m->get();
        ASSERT_TRUE(settle(*m));
        EXPECT_EQ(terms(m->rows()), (std::vector<std::string>{"kept"}));
        EXPECT_EQ(m->picked(), (std::set<std::string>{"kept"}));
        ASSERT_TRUE(m->note());
        // The table fixes no wording for the undecodable reply, so that case just needs a note
        // with some text in it.
        if (!c.note.empty()) EXPECT_EQ(*m->note(), c.note);
        else EXPECT_FALSE(m->note()->empty());
    }
}

TEST_F(IdeasModelTest, AReplyOvertakenByANewerRequestIsDropped) {
    // Each reply names the seed it was asked for; the engine holds every call.
    KeywordsTest::Rig local{[&local](const Engine::Command& args) {
        // Called so that the request is recorded and held; its own result is dropped. The reply is
        // built from the last argument instead, so a command ending in "--seed", "second" yields
        // the term and the month "second". Capturing local in its own initializer works because
        // the lambda first runs after construction.
        local.engine.call()(args);
        return R"({"ok":true,"rows":[{"term":")" + args.back() + R"("}],"month":")" + args.back() + R"("})";
    }};
    local.engine.hold("suggest");
    IdeasModel m(inputs(), &console, local.runner.get());
    m.setTool(IdeaTool::suggest);
    m.setQuery("first");
    m.get();
    m.setQuery("second");
    // get() accepts a new request while one is running, although canGet() is false at that moment.
    m.get();  // Return in the field while the first runs
    ASSERT_TRUE(waitUntil([&] { return local.engine.calls("suggest").size() == 2; }));
    const auto calls = local.engine.calls("suggest");
    // The two calls may reach the engine in either order, so the newer one is found by its seed
    // and not by its position.
    const int newer = calls[0].back() == "second" ? 0 : 1;
    local.engine.release("suggest", newer);
    // The newer reply alone ends the busy state, while the older call is still held.
    ASSERT_TRUE(waitUntil([&] { return !m.busy(); }));
    EXPECT_EQ(terms(m.rows()), (std::vector<std::string>{"second"}));
    // The older reply arrives last and must not replace the newer rows.
    local.engine.release("suggest", 1 - newer);
    local.runner.reset();  // waits for the pool; the old reply is now queued or dropped
    // Without turning the loop, a queued old reply would not be delivered and the check below
    // would pass without testing anything.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(terms(m.rows()), (std::vector<std::string>{"second"}));
    EXPECT_EQ(m.note(), "Apple Ads, second");
}

TEST_F(IdeasModelTest, SourceChange) {
    rig.engine.hold("suggest");
    rig.engine.answer("suggest", R"({"ok":true,"rows":[{"term":"late"}]})");
    model->applyPreview(IdeasPreview{"karaoke", {idea("a"), idea("b")}, {"a"}, "a note"});
    model->setMinPop(20);
    model->setGenre("music");
    // Changing the source clears what belonged to the old one: rows, note and picks. The query,
    // the minimum popularity and the genre are the user's settings and carry over.
    model->setTool(IdeaTool::suggest);
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->note());
    EXPECT_TRUE(model->picked().empty());
    EXPECT_EQ(model->query(), "karaoke");
    EXPECT_EQ(model->minPop(), 20);
    EXPECT_EQ(model->genre(), "music");

    // A reply for the source left behind never fills the new one.
    model->get();
    model->setTool(IdeaTool::top);
    // Busy ends at once, even though the engine is still holding the call.
    EXPECT_FALSE(model->busy());
    // Must come before the runner is reset: the reset waits for the pool, and a call still held
    // there would keep it waiting.
    rig.engine.releaseAll();
    rig.runner.reset();
    QCoreApplication::processEvents();
    EXPECT_TRUE(model->rows().empty());
    EXPECT_FALSE(model->busy());
}

TEST_F(IdeasModelTest, ShownFollowsTheMinimumPopularity) {
    model->applyPreview(IdeasPreview{"", {idea("none"), idea("eight unmeasured", 8, false), idea("five", 5),
                                          idea("five measured", 5, true), idea("twenty", 20), idea("sixty", 60)},
                                     {}, std::nullopt});
    struct Case {
        std::int64_t minPop;
        std::vector<std::string> shown;
    };
    // Zero shows everything, including rows without a number. Above zero a row needs a popularity
    // of at least the minimum and must not be marked as unmeasured: with a minimum of 5, the
    // unmeasured 8 is hidden while both fives are shown. The bound is inclusive, so 60 keeps
    // "sixty".
    const Case cases[] = {
        {0, {"none", "eight unmeasured", "five", "five measured", "twenty", "sixty"}},
        {5, {"five", "five measured", "twenty", "sixty"}},
        {20, {"twenty", "sixty"}},
        {60, {"sixty"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minPop);
        model->setMinPop(c.minPop);
        EXPECT_EQ(terms(model->shown()), c.shown);
    }
}

TEST_F(IdeasModelTest, ToTrack) {
    struct Case {
        const char* name;
        std::string query;
        std::vector<std::string> picked;
        std::vector<std::string> expected;
    };
    // Typed text is split at commas, trimmed, lower-cased and stripped of empty and tracked
    // pieces: "Car Karaoke,  sing  ,,duet" gives car karaoke, sing, an empty piece and duet, of
    // which the first remains. Once something is picked, the typed text is ignored.
    const Case cases[] = {
        {"typed pieces", "Car Karaoke,  sing  ,,duet", {}, {"car karaoke"}},
        {"typed duplicates stay", "Solo, solo ,\nnew\t", {}, {"solo", "solo", "new"}},
        {"picked win, sorted", "whatever, typed", {"b", "a"}, {"a", "b"}},
        {"nothing", "", {}, {}},
        {"only commas", " , ,", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = make(inputs());
        // The picks go into a std::set, which is where the sorted order of "b", "a" comes from.
        m->applyPreview(IdeasPreview{c.query, {}, {c.picked.begin(), c.picked.end()}, std::nullopt});
        EXPECT_EQ(m->toTrack(), c.expected);
    }
    // "sing" is tracked; "duet" too (without a rank), so only the new term is left.
    auto m = make(inputs());
    m->setQuery("Car Karaoke, sing ,, duet");
    EXPECT_EQ(m->toTrack(), (std::vector<std::string>{"car karaoke"}));
}

TEST_F(IdeasModelTest, ToggleSkipsTrackedRows) {
    model->toggle(idea("new"));
    model->toggle(idea("other"));
    // Toggling the same term again takes it out, so "other" is left alone.
    model->toggle(idea("new"));
    EXPECT_EQ(model->picked(), (std::set<std::string>{"other"}));
    model->toggle(idea("sing"));                                    // on the board
    // A row counts as tracked if the board has its term or the engine flagged it. Either one is
    // enough to make toggle() do nothing.
    model->toggle(idea("engine says", 5, std::nullopt, true));    // tracked by the engine
    EXPECT_EQ(model->picked(), (std::set<std::string>{"other"}));
    EXPECT_TRUE(model->isTracked(idea("duet")));
    EXPECT_FALSE(model->isTracked(idea("new", 5, std::nullopt, false)));
}

TEST_F(IdeasModelTest, Tracking) {
    // What the user typed, with no rows: the query empties.
    model->setQuery("Car Karaoke, duet");
    model->doTrack(model->toTrack());
    EXPECT_EQ(trackCalls, (std::vector<std::vector<std::string>>{{"car karaoke"}}));
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(model->added(), 1);
    ASSERT_EQ(later.size(), 1u);

    // Picked rows under a shown list: the query stays, the picks go.
    model->applyPreview(IdeasPreview{"karaoke", {idea("karaoke duet"), idea("x")}, {"karaoke duet", "x"}, std::nullopt});
    model->doTrack(model->toTrack());
    EXPECT_EQ(trackCalls.back(), (std::vector<std::string>{"karaoke duet", "x"}));
    EXPECT_EQ(model->query(), "karaoke");
    EXPECT_TRUE(model->picked().empty());
    EXPECT_EQ(model->added(), 2);
    ASSERT_EQ(later.size(), 2u);
    // The first track's timer ends the state whatever the second did.
    later[0]();
    EXPECT_FALSE(model->added());
    later[1]();
    EXPECT_FALSE(model->added());

    // A refused track changes nothing.
    trackAnswer = false;
    model->applyPreview(IdeasPreview{"solo", {}, {"solo"}, std::nullopt});
    // The callback is reached and refuses, so this is the third recorded call. No timer is
    // scheduled, which is why the number of delayed entries stays at 2.
    model->doTrack(model->toTrack());
    EXPECT_EQ(model->picked(), (std::set<std::string>{"solo"}));
    EXPECT_EQ(model->query(), "solo");
    EXPECT_FALSE(model->added());
    EXPECT_EQ(later.size(), 2u);

    // An empty list must not reach the callback, so the count remains at the three calls made
    // above.
    model->doTrack({});
    EXPECT_EQ(trackCalls.size(), 3u);
}

TEST_F(IdeasModelTest, ANewBoardKeepsThePanelsOwnStateAndDropsPicksNowTracked) {
    model->setTool(IdeaTool::suggest);
    model->applyPreview(IdeasPreview{"karaoke", {idea("duet night"), idea("solo"), idea("band")}, {"solo", "band"},
                                     std::nullopt});
    int changes = 0;
    // Connected after the setup, so the counter sees just the signals raised by setBoard().
    QObject::connect(model.get(), &IdeasModel::changed, [&] { ++changes; });

    // The same board again changes nothing and says nothing.
    model->setBoard({{"sing", 12}, {"duet", std::nullopt}}, {"sing"}, true);
    EXPECT_EQ(changes, 0);

    // All three inputs change together but must raise a single signal. A pick that is now tracked
    // has to go, otherwise toTrack() would offer "solo" again; "band" is untouched.
    model->setBoard({{"sing", 12}, {"duet", std::nullopt}, {"solo", 4}}, {"solo", "sing"}, false);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(model->inputs().tracked.count("solo"), 1u);
    EXPECT_EQ(model->inputs().seeds, (std::vector<std::string>{"solo", "sing"}));
    EXPECT_FALSE(model->inputs().connected);
    EXPECT_EQ(model->picked(), (std::set<std::string>{"band"}));  // "solo" is on the board now
    EXPECT_EQ(model->tool(), IdeaTool::suggest);
    EXPECT_EQ(model->query(), "karaoke");
    EXPECT_EQ(model->rows().size(), 3u);
    EXPECT_TRUE(model->isTracked(idea("solo")));
    EXPECT_EQ(model->toTrack(), (std::vector<std::string>{"band"}));
}

}  // namespace
