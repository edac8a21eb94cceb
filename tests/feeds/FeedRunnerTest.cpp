/*
 * Checks the path of a request through FeedRunner: the choice between engine and producer, the
 * check of the reply's envelope, decoding, the note in the error ring and the hand-over to the GUI
 * thread. Most tests build a runner from a FakeEngine and a producer, start a request and pass its
 * future to await, which turns the event loop until a callback has run. Calls run on the runner's
 * pool, so what a test shares with them is atomic, locked, or set before the request starts. The
 * last test goes through Feed::run instead, with the engine on a temporary database.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <thread>

#include <QThread>
#include <QTimer>

#include "fakes/FakeClock.h"
#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"
#include "feeds/DecisionRecords.h"
#include "feeds/FeedEnvelope.h"
#include "feeds/FeedRunner.h"
#include "feeds/FeedTestSupport.h"
#include "feeds/FixtureProducer.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono;

// A door that the test opens once; waiting on an open door returns at once.
class Gate {
public:
    // The flag changes under the lock, so a waiter cannot miss the notification between checking
    // the flag and going to sleep.
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void wait() {
        std::unique_lock lock(mutex_);
        // Checking the flag covers both a gate opened before the wait and a wake-up without a
        // notification.
        changed_.wait(lock, [this] { return open_; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Opens the gate when a test leaves early, so the runner's pool can finish.
struct OpenOnExit {
    Gate& gate;
    ~OpenOnExit() { gate.open(); }
};

// Answers each call with a fixed reply after keeping its arguments and running the hook, if one is
// set. The reply and the hook have no lock, so a test sets them before it starts a request. The
// function from call() keeps a pointer to this object, which must therefore outlive the runner.
class FakeEngine {
public:
    std::string reply = R"({"ok":true})";
    std::function<void()> during;

    FeedRunner::EngineCall call() {
        return [this](const Engine::Command& args) {
            {
                // The lock is released before the hook runs, so a hook that blocks on a gate does
                // not also block calls().
                std::lock_guard guard(mutex_);
                calls_.push_back(args);
            }
            // A hook may throw; the call has been kept by then, but no reply is returned.
            if (during) during();
            return reply;
        };
    }
    std::vector<Engine::Command> calls() const {
        std::lock_guard guard(mutex_);
        return calls_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Engine::Command> calls_;
};

template <class T>
struct Outcome {
    // After a finished wait either this or the failure is set. If the wait ran out of time, both
    // are empty and await has already reported it.
    std::optional<T> record;
    std::exception_ptr failure;
    QThread* thread = nullptr;
};

// Waits for the request through the GUI-thread hand-over.
template <class T>
Outcome<T> await(QFuture<T> future) {
    FeedTest::app();
    // The callbacks share ownership of the outcome and the flag, so neither dangles should a
    // callback outlive this function's wait.
    auto outcome = std::make_shared<Outcome<T>>();
    auto done = std::make_shared<bool>(false);
    QObject context;
    Feed::deliver(
        future, &context,
        [outcome, done](T record) {
            outcome->record = std::move(record);
            outcome->thread = QThread::currentThread();
            *done = true;
        },
        [outcome, done](std::exception_ptr failure) {
            outcome->failure = failure;
            outcome->thread = QThread::currentThread();
            *done = true;
        });
    EXPECT_TRUE(FeedTest::waitUntil([&] { return *done; }));
    // Moving matters to the test that counts copies: returning the shared outcome by copy would
    // add one to its count.
    return std::move(*outcome);
}

// "feed", "decode", "engine", or what else the failure is.
std::string kindOf(std::exception_ptr failure) {
    try {
        // Rethrowing is the way to learn the type behind an exception pointer. The pointer must
        // not be null, since rethrowing a null one is undefined.
        std::rethrow_exception(failure);
    } catch (const Feed::Failure&) {
        return "feed";
    } catch (const FeedRecord::DecodeFailure&) {
        return "decode";
    } catch (const Engine::Failure&) {
        return "engine";
    } catch (...) {
        return "other";
    }
}

TEST(FeedRunner, RoutesByScriptAndCommandWord) {
    struct Case {
        const char* script;
        Engine::Command args;
        bool engine;
    };
    // Script and command word must match exactly: a capital letter or a trailing blank sends the
    // request to the producer. For feed.py and today.py the command word decides, so today.py goes
    // to the engine with seeds but to the producer with list.
    const Case cases[] = {
        {"kw_engine.py", {}, true},
        {"kw_engine.py", {"list", "1", "us"}, true},
        {"kw_engine.py", {"today"}, true},
        {"feed.py", {"reviews"}, true},
        {"feed.py", {"ai-draft", "r1"}, true},
        {"feed.py", {"aso", "12"}, true},
        {"feed.py", {"reply", "r1", "/tmp/vt-reply-r1.txt"}, true},
        {"feed.py", {"shots", "12", "en-US"}, false},
        {"feed.py", {"adsboard", "12"}, false},
        {"feed.py", {}, false},
        {"feed.py", {"Reviews"}, false},
        {"today.py", {"seeds", "12", "de"}, true},
        {"today.py", {"track-country", "12", "at", "de"}, true},
        {"today.py", {"today"}, false},
        {"today.py", {"list", "12", "us"}, false},
        {"team.py", {"decisions"}, false},
        {"team.py", {"decide", "d1", "approve"}, false},
        {"team.py", {"countries", "12"}, false},
        {"KW_engine.py", {"list"}, false},
        {"kw_engine.py ", {"list"}, false},
        {"", {"list"}, false},
    };
    FeedErrors ring;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.script) + " " + (c.args.empty() ? "(empty)" : c.args[0]));
        FakeEngine engine;
        auto producer = std::make_shared<FixtureProducer>();
        // The producer has an answer ready even for requests meant for the engine, so a wrong
        // route shows in who was asked and not as a missing answer.
        producer->answer(c.script, c.args.empty() ? "" : c.args[0], R"({"ok":true})");
        FeedRunner runner(engine.call(), producer, ring);
        auto outcome = await(runner.run<KWOk>(c.args, c.script));
        ASSERT_TRUE(outcome.record);
        // The static rule must agree with the route that the request has just taken.
        EXPECT_EQ(FeedRunner::answeredByEngine(c.script, c.args), c.engine);
        if (c.engine) {
            ASSERT_EQ(engine.calls().size(), 1u);
            EXPECT_EQ(engine.calls()[0], c.args);
            EXPECT_TRUE(producer->requests().empty());
        } else {
            EXPECT_TRUE(engine.calls().empty());
            ASSERT_EQ(producer->requests().size(), 1u);
            EXPECT_EQ(producer->requests()[0].script, c.script);
            EXPECT_EQ(producer->requests()[0].args, c.args);
        }
    }
    // One ring serves all the cases, so a note left by any of them shows here.
    EXPECT_TRUE(ring.lines().empty());
}

TEST(FeedRunner, ChecksTheEnvelopeAndNotesEachFailureOnce) {
    Fakes::FakeClock clock(system_clock::time_point(seconds(1767398399)));  // 23:59:59 UTC
    // Notes begin with the time of day; with the clock held still, whole lines can be compared.
    Clock::Scoped scoped(clock);
    struct Case {
        const char* name;
        Engine::Command args;
        std::string reply;
        const char* kind;  // nullptr: the record decodes
        std::string message;
    };
    // With ok false, a missing or null error becomes the stock message, while an empty text is
    // kept as it is. With ok true the error text is ignored. A reply whose ok or error has the
    // wrong type is a decode failure, not a feed failure.
    const Case cases[] = {
        {"ok false without error", {"list", "1", "us"}, R"({"ok":false})", "feed", "unknown feed error"},
        {"ok false with null error", {"list", "1", "us"}, R"({"ok":false,"error":null})", "feed", "unknown feed error"},
        {"ok false with empty error", {"list", "1", "us"}, R"({"ok":false,"error":""})", "feed", ""},
        {"engine message", {}, R"({"error":"IndexError: list index out of range","ok":false})", "feed",
         "IndexError: list index out of range"},
        {"ok true with an error text", {"list", "1", "us"}, R"({"ok":true,"error":"ignored","terms":[]})", nullptr, ""},
        {"no ok at all", {"list", "1", "us"}, R"({"terms":[]})", "decode",
         "Unexpected reply at ok: the key is missing"},
        {"ok not a Boolean", {"list", "1", "us"}, R"({"ok":"false"})", "decode",
         "Unexpected reply at ok: expected true or false, found a text"},
        {"error neither text nor null", {"list", "1", "us"}, R"({"ok":false,"error":7})", "decode",
         "Unexpected reply at error: expected text, found 7"},
        {"not JSON", {"list", "1", "us"}, "Traceback (most recent call last):", "decode",
         "Unexpected reply: not JSON (syntax error at byte 1)"},
        {"record does not fit", {"list", "1", "us"}, R"({"ok":true,"terms":[{"rank":1}]})", "decode",
         "Unexpected reply at terms[0].term: the key is missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FeedErrors ring;
        FakeEngine engine;
        engine.reply = c.reply;
        FeedRunner runner(engine.call(), std::make_shared<FixtureProducer>(), ring);
        auto outcome = await(runner.run<KWList>(c.args, "kw_engine.py"));
        // The callbacks must arrive on the GUI thread for failures as well as for records.
        EXPECT_EQ(outcome.thread, QCoreApplication::instance()->thread());
        if (!c.kind) {
            EXPECT_TRUE(outcome.record);
            EXPECT_TRUE(ring.lines().empty());
            continue;
        }
        ASSERT_TRUE(outcome.failure);
        EXPECT_EQ(kindOf(outcome.failure), c.kind);
        EXPECT_EQ(Feed::describe(outcome.failure), c.message);
        // Without a command word the note says feed in its place, as in the case with empty
        // arguments.
        std::string command = c.args.empty() ? "feed" : "list";
        // Comparing the whole list also catches a failure that is noted twice. The expected text
        // passes through scrub with the same arguments, because the ring may hold it masked.
        EXPECT_EQ(ring.lines(), std::vector<std::string>{"23:59:59 engine " + command + ": " +
                                                         FeedErrors::scrub(c.message, c.args)});
    }
}

TEST(FeedRunner, PassesEngineAndProducerFailuresOnUnchanged) {
    FeedErrors ring;
    FakeEngine engine;
    // The exception leaves the engine call itself, so there is no reply whose envelope could be
    // checked.
    engine.during = [] { throw Engine::Failure("TypeError: value is not JSON serializable"); };
    auto producer = std::make_shared<FixtureProducer>();  // answers nothing
    FeedRunner runner(engine.call(), producer, ring);

    auto fromEngine = await(runner.run<KWOk>({"remove-app", "12"}, "kw_engine.py"));
    EXPECT_EQ(kindOf(fromEngine.failure), "engine");
    auto fromProducer = await(runner.run<KWOk>({"decide", "d1", "approve"}, "team.py"));
    EXPECT_EQ(kindOf(fromProducer.failure), "feed");
    EXPECT_EQ(Feed::describe(fromProducer.failure), "No sample data for team.py decide.");

    auto lines = ring.lines();
    ASSERT_EQ(lines.size(), 2u);
    // Skips the eight characters of the time, as in 23:59:59, which the real clock makes different
    // on each run.
    EXPECT_EQ(lines[0].substr(8), " engine remove-app: TypeError: value is not JSON serializable");
    // The producer's source word is the script; the command word is never masked.
    EXPECT_EQ(lines[1].substr(8), " team.py decide: No sample data for team.py decide.");
}

TEST(FeedRunner, GuiThreadRunsWhileTheEngineIsHeldOpen) {
    FeedTest::app();
    Gate gate;
    OpenOnExit guard{gate};
    std::atomic<bool> entered{false};
    // Starts out true, so the check below passes only if the engine call has really run and stored
    // false.
    std::atomic<bool> onGuiThread{true};
    QThread* gui = QCoreApplication::instance()->thread();
    FakeEngine engine;
    engine.reply = R"({"ok":true,"apps":[{"id":"1","name":"Sleep"}]})";
    engine.during = [&] {
        onGuiThread = QThread::currentThread() == gui;
        entered = true;
        gate.wait();
    };
    FeedErrors ring;
    FeedRunner runner(engine.call(), std::make_shared<FixtureProducer>(), ring);

    // A plain int is enough, since the timer fires on the thread that reads the count.
    int ticks = 0;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();

    auto future = runner.run<AddedAppsFeed>({"added-apps"}, "kw_engine.py");
    // The ticks are counted by the event loop, so reaching three while the request is pending
    // shows that the loop is not blocked by it.
    ASSERT_TRUE(FeedTest::waitUntil([&] { return entered && ticks >= 3; }));
    EXPECT_FALSE(onGuiThread);
    // The gate is still shut at this point, so a finished future would mean that the runner did
    // not wait for the engine.
    EXPECT_FALSE(future.isFinished());
    gate.open();

    auto outcome = await(future);
    ASSERT_TRUE(outcome.record);
    EXPECT_EQ(outcome.thread, gui);
    EXPECT_EQ((*outcome.record->apps)[0], (AddedApp{"1", "Sleep", std::nullopt, std::nullopt}));
}

TEST(FeedRunner, CancellationIsNeitherNotedNorDelivered) {
    FeedTest::app();
    FeedErrors ring;
    Gate gate;
    OpenOnExit guard{gate};
    std::atomic<bool> entered{false};
    FakeEngine engine;
    // This reply would count as a feed failure, so if the cancellation were overlooked, it would
    // be both noted and delivered.
    engine.reply = R"({"ok":false,"error":"cancelled inside"})";
    engine.during = [&] {
        entered = true;
        gate.wait();
    };
    auto producer = std::make_shared<FixtureProducer>();
    bool called = false;
    QObject context;
    {
        FeedRunner runner(engine.call(), producer, ring);
        auto future = runner.run<KWOk>({"put-pop", "us", "/tmp/rows.json"}, "kw_engine.py");
        Feed::deliver(future, &context, [&](KWOk) { called = true; }, [&](std::exception_ptr) { called = true; });
        // Waiting for the call to begin makes sure that a running request is cancelled, not one
        // still in the queue.
        ASSERT_TRUE(FeedTest::waitUntil([&] { return entered.load(); }));
        // The order matters: the reply must come after the cancellation, so the gate opens second.
        future.cancel();
        gate.open();
    }  // the runner waits for its pool
    // Gives a delivery that was queued by mistake its chance to run; without this the flag could
    // stay false for the wrong reason.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_TRUE(ring.lines().empty());
}

// A producer that waits until the caller gives up.
class PatientProducer : public FeedProducer {
public:
    std::atomic<bool> entered{false};
    std::atomic<bool> sawCancel{false};
    std::string produce(const std::string&, const Engine::Command&, const Cancelled& cancelled) override {
        entered = true;
        while (!cancelled()) std::this_thread::yield();
        sawCancel = true;
        // An ordinary feed failure would be noted in the ring, so an empty ring afterwards shows
        // that the cancellation took precedence.
        throw Feed::Failure("The feed request was cancelled.");
    }
};

TEST(FeedRunner, ProducerSeesTheCancellation) {
    FeedTest::app();
    FeedErrors ring;
    auto producer = std::make_shared<PatientProducer>();
    FakeEngine engine;
    {
        FeedRunner runner(engine.call(), producer, ring);
        auto future = runner.run<DecideResult>({"decide", "d1", "later"}, "team.py");
        // Cancelling earlier could drop the request before the producer is asked, and it would
        // then never see the cancellation.
        ASSERT_TRUE(FeedTest::waitUntil([&] { return producer->entered.load(); }));
        future.cancel();
    }
    EXPECT_TRUE(producer->sawCancel);
    EXPECT_TRUE(ring.lines().empty());
}

TEST(FeedRunner, AStopRequestReachesTheEngineAndEndsUnnoted) {
    FeedTest::app();
    FeedErrors ring;
    std::atomic<bool> entered{false};
    std::atomic<bool> sawStop{false};
    // This form of engine call also takes a stop token, which it polls until the test asks it to
    // stop. Its reply then reports a failure, which must be neither noted nor delivered.
    FeedRunner::StoppableCall engine = [&](const Engine::Command&, std::stop_token stop) -> std::string {
        entered = true;
        while (!stop.stop_requested()) std::this_thread::yield();
        sawStop = true;
        return R"({"ok":false,"error":"interrupted"})";
    };
    bool called = false;
    QObject context;
    std::stop_source stop;
    {
        // No producer is needed, because kw_engine.py discover is answered by the engine.
        FeedRunner runner(engine, nullptr, ring);
        auto future = runner.run<KWOk>({"discover", "1", "us", "bird"}, "kw_engine.py", stop.get_token());
        Feed::deliver(future, &context, [&](KWOk) { called = true; }, [&](std::exception_ptr) { called = true; });
        ASSERT_TRUE(FeedTest::waitUntil([&] { return entered.load(); }));
        stop.request_stop();
    }  // the runner waits for its pool
    QCoreApplication::processEvents();
    EXPECT_TRUE(sawStop);
    EXPECT_FALSE(called);
    EXPECT_TRUE(ring.lines().empty());
}

}  // namespace

// A field type that counts its copies, to show that a decoded record
// reaches the GUI thread by moves alone.
struct Tracer {
    // Atomic because a copy could be made on the runner's pool as well as on the GUI thread.
    static inline std::atomic<int> copies{0};
    std::string text;
    Tracer() = default;
    explicit Tracer(std::string value) : text(std::move(value)) {}
    Tracer(const Tracer& other) : text(other.text) { ++copies; }
    Tracer& operator=(const Tracer& other) {
        text = other.text;
        ++copies;
        return *this;
    }
    // The moves have to be asked for: the copy operations declared above suppress the implicit
    // ones, and each move would then fall back to a counted copy.
    Tracer(Tracer&&) noexcept = default;
    Tracer& operator=(Tracer&&) noexcept = default;
};

// Reading, writing and hashing are left to the text codec, so a Tracer looks like a plain text in
// JSON. The specialisation stands outside the unnamed namespace because it must be declared in a
// namespace that encloses FeedRecord.
template <>
struct FeedRecord::Codec<Tracer> {
    static Tracer read(const Value& v, const Path& at) { return Tracer(Codec<std::string>::read(v, at)); }
    static Value write(const Tracer& t) { return t.text; }
    static bool equal(const Tracer& a, const Tracer& b) { return a.text == b.text; }
    static void hash(const Tracer& t, std::size_t& seed) { Codec<std::string>::hash(t.text, seed); }
};

struct TracedFeed {
    bool ok = false;
    std::optional<std::string> error;
    Tracer payload;

    // Ties each JSON key to its member. The runner needs ok and error for the envelope; payload is
    // the field whose copies are counted.
    static constexpr auto fields() {
        using R = TracedFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("payload", &R::payload)};
    }
};

namespace {

TEST(FeedRunner, HandsTheRecordOverByMoving) {
    FeedErrors ring;
    FakeEngine engine;
    engine.reply = R"({"ok":true,"payload":")" + std::string(100000, 'p') + R"("})";
    FeedRunner runner(engine.call(), std::make_shared<FixtureProducer>(), ring);
    // Reset just before the request, so only copies made between decoding and the return from
    // await are counted.
    Tracer::copies = 0;
    auto outcome = await(runner.run<TracedFeed>({"list"}, "kw_engine.py"));
    ASSERT_TRUE(outcome.record);
    EXPECT_EQ(Tracer::copies, 0);
    EXPECT_EQ(outcome.record->payload.text.size(), 100000u);
}

TEST(FeedRunner, RoundTripThroughTheEngineAndADatabase) {
    TestKit::TempDatabase db;
    db.seed("INSERT INTO added_apps VALUES ('1234','Sleep Well','https://x/i.png','us','{day:-2}');"
            "INSERT INTO added_apps VALUES ('99',NULL,NULL,NULL,'{day:-1}');");
    // Names the temporary database for the engine and must be set before the first request below.
    setenv("VT_DB", db.path().c_str(), 1);
    struct Unset {
        // Runs however the test ends, so a failed assertion does not leave later tests with this
        // path.
        ~Unset() { unsetenv("VT_DB"); }
    } unset;

    auto apps = await(Feed::run<AddedAppsFeed>({"added-apps"}, "kw_engine.py"));
    ASSERT_TRUE(apps.record) << Feed::describe(apps.failure);
    EXPECT_EQ(*apps.record->apps, (std::vector<AddedApp>{{"1234", "Sleep Well", "https://x/i.png", "us"},
                                                         {"99", std::nullopt, std::nullopt, std::nullopt}}));
    // The second app has no stored name, so its row shows the id instead.
    EXPECT_EQ(AppRow::fromAdded((*apps.record->apps)[1]).name, "99");

    auto tracked = await(Feed::run<TrackOut>({"track", "1234", "US", "Photo  Editor", "photo editor", "collage"},
                                             "kw_engine.py"));
    ASSERT_TRUE(tracked.record) << Feed::describe(tracked.failure);
    // Three keywords are given but two are new: the spellings of photo editor differ in case and
    // blanks alone and count once, and collage is the other.
    EXPECT_EQ(tracked.record->added, 2);
    auto again = await(Feed::run<TrackOut>({"track", "1234", "us", "collage", "white noise"}, "kw_engine.py"));
    ASSERT_TRUE(again.record) << Feed::describe(again.failure);
    // Here collage is already tracked under us, which the first request wrote as US, so white
    // noise is the one addition.
    EXPECT_EQ(again.record->added, 1);
    EXPECT_EQ(db.rows("SELECT term FROM tracked WHERE app_id='1234' AND cc='us' ORDER BY term"),
              (std::vector<std::string>{"collage", "photo editor", "white noise"}));

    // No app 555 was seeded, so the engine refuses with ok false and the runner turns that into a
    // feed failure.
    auto refused = await(Feed::run<TrackOut>({"track", "555", "us", "sleep"}, "kw_engine.py"));
    ASSERT_TRUE(refused.failure);
    EXPECT_EQ(kindOf(refused.failure), "feed");
    const std::string message = "Add this app first. Ostralyn tracks keywords only for apps you've added.";
    EXPECT_EQ(Feed::describe(refused.failure), message);
    ASSERT_FALSE(FeedErrors::shared().lines().empty());
    // Feed::run notes into the shared ring, which may hold lines from other tests, so the check
    // looks at the last line alone.
    EXPECT_EQ(FeedErrors::shared().lines().back().substr(8), " engine track: " + message);
}

}  // namespace
