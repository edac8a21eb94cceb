/*
 * Holds the untemplated half of the runner: the routing rule, the exchange that turns a request
 * into a parsed reply, and the upkeep of the pool. On a pool thread the header's run() gets the
 * route from answeredByEngine(); answer() then fetches and checks the reply, and what it throws
 * goes to noteFailure() unless the request was cancelled. Requests run side by side, so the
 * replaceable producer pointer is guarded by a lock, while the engine and board calls are set
 * once, at construction.
 */
#include "feeds/FeedRunner.h"

#include <algorithm>

#include <QThread>

#include "base/Clock.h"
#include "base/Memory.h"
#include "connect/AIDraft.h"
#include "connect/ASC.h"
#include "engine/EngineCountries.h"
#include "engine/EngineDatabase.h"
#include "feeds/FeedEnvelope.h"
#include "feeds/KWListReader.h"
#include "feeds/ProgramProducer.h"

FeedRunner::FeedRunner(EngineCall engine, std::shared_ptr<FeedProducer> producer, FeedErrors& ring)
    : FeedRunner(StoppableCall([engine = std::move(engine)](const Engine::Command& args, std::stop_token) {
                     // The stop token is dropped here, so a stop request cannot shorten such a
                     // call. No board call is passed on either, so read() decodes a KWList from
                     // the reply text.
                     return engine(args);
                 }),
                 std::move(producer), ring) {}

FeedRunner::FeedRunner(StoppableCall engine, std::shared_ptr<FeedProducer> producer, FeedErrors& ring,
                       BoardCall board)
    : engine_(std::move(engine)), board_(std::move(board)), producer_(std::move(producer)), ring_(ring) {
    // Two cores still give four threads and sixteen give sixteen, so a few slow requests do not
    // hold up the rest on a small machine.
    pool_.setMaxThreadCount(std::max(4, QThread::idealThreadCount()));
}

// The tasks of run() hold a bare `this`, so they must end before any member goes.
FeedRunner::~FeedRunner() { pool_.waitForDone(); }

void FeedRunner::dropOnPool(std::shared_ptr<const void> held) {
    // The task holds the one reference, so the record ends on the pool.
    pool_.start([held = std::move(held)]() mutable {
        // Has to come before giveBack(), which could not return pages the record still occupies.
        held.reset();
        Memory::giveBack();
    });
}

FeedRunner& FeedRunner::shared() {
    static FeedRunner runner(StoppableCall([](const Engine::Command& args, std::stop_token stop) {
                                 return Engine::run(args, nullptr, stop);
                             }),
                             std::make_shared<ProgramProducer>(), FeedErrors::shared(),
                             [](const Engine::Command& args, std::stop_token stop) {
                                 return KWListReader::readParts(args, EngineDatabase::defaultURL(),
                                                                KWListReader::partsHere(), stop);
                             });
    return runner;
}

void FeedRunner::setProducer(std::shared_ptr<FeedProducer> producer) {
    // A request that has already copied the pointer finishes with the old producer.
    std::lock_guard guard(producerLock_);
    producer_ = std::move(producer);
}

bool FeedRunner::answeredByEngine(const std::string& script, const Engine::Command& args) {
    const std::string word = args.empty() ? std::string() : args.front();
    // Goes to the engine whatever the word, even with an empty argument list.
    if (script == "kw_engine.py") return true;
    // Under "feed.py" the App Store Connect and reply-draft words, under
    // "today.py" the country words go to the engine; everything else to the producer.
    if (script == "feed.py") return ASC::commands().count(word) > 0 || AIDraft::commands().count(word) > 0;
    if (script == "today.py") return Engine::countryCommands().count(word) > 0;
    return false;
}

Engine::Value FeedRunner::answer(const Engine::Command& args, const std::string& script, bool inProcess,
                                 const FeedProducer::Cancelled& cancelled, std::stop_token stop) {
    std::string bytes;
    if (inProcess) {
        bytes = engine_(args, stop);
    } else {
        std::shared_ptr<FeedProducer> producer;
        {
            // The lock covers the copy alone, so a slow produce() blocks nobody, and the copy
            // keeps the producer alive if setProducer() replaces it meanwhile.
            std::lock_guard guard(producerLock_);
            producer = producer_;
        }
        if (!producer) throw Feed::Failure("No feed producer is set up for the " + script + " feed.");
        bytes = producer->produce(script, args, cancelled);
    }

    // Bytes that are not JSON fail here once, as the record's decoding would.
    Engine::Value reply = FeedRecord::parse(bytes);
    std::optional<FeedError> envelope;
    try {
        envelope = FeedRecord::decode<FeedError>(reply);
    } catch (const FeedRecord::DecodeFailure&) {
        // An unreadable envelope is left to the record's decoding.
    }
    // Throwing here also keeps a refused write from being marked as a change.
    if (envelope && !envelope->ok) throw Feed::Failure(envelope->error.value_or("unknown feed error"));
    // Marked before the reply is handed on, so the listeners hear of the
    // write before the writer's own handler runs.
    if (std::optional<DataChange> change = DataChange::of(script, args, reply)) changes_.mark(*change);
    return reply;
}

void FeedRunner::noteFailure(const std::string& script, const Engine::Command& args, bool inProcess,
                             std::exception_ptr failure) {
    ring_.note(script, args, inProcess, Feed::describe(failure), Clock::current().now());
}

namespace Feed {

// `failure` must not be null, since rethrowing a null pointer is undefined.
std::string describe(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const Engine::Failure& error) {
        return error.message();
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return "unknown error";
    }
}

}  // namespace Feed
