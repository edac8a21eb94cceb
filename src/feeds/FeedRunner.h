#pragma once
// The feed runner: the one road by which screens ask for data. A request is
// a script name and an argument list; the runner routes it to the engine in
// process or to the external feed producer, runs it on its own thread pool,
// checks the reply's "ok"/"error" envelope, decodes the requested record and
// notes every failure but a cancellation in the feed error ring.

#include <algorithm>
#include <climits>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <type_traits>
#include <utility>

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include "engine/Engine.h"
#include "engine/EngineProgress.h"
#include "feeds/AppRecords.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedProducer.h"
#include "feeds/FeedRecord.h"

class FeedRunner {
public:
    // Answers a command with the engine's reply bytes, as Engine::run does.
    using EngineCall = std::function<std::string(const Engine::Command&)>;
    // The same, ending its work early once the token asks to stop.
    using StoppableCall = std::function<std::string(const Engine::Command&, std::stop_token)>;
    // The keyword board's record built straight from the engine's rows, as
    // KWListReader::read does; nothing for a command it does not answer.
    using BoardCall = std::function<std::optional<KWList>(const Engine::Command&, std::stop_token)>;

    FeedRunner(EngineCall engine, std::shared_ptr<FeedProducer> producer, FeedErrors& ring = FeedErrors::shared());
    // Without `board`, every reply is read from the engine's text, as a
    // stand-in engine answers it.
    FeedRunner(StoppableCall engine, std::shared_ptr<FeedProducer> producer, FeedErrors& ring = FeedErrors::shared(),
               BoardCall board = {});
    ~FeedRunner();  // waits for the requests still running
    FeedRunner(const FeedRunner&) = delete;
    FeedRunner& operator=(const FeedRunner&) = delete;

    // The program's runner: Engine::run, the board reader and the program
    // named in the preferences.
    static FeedRunner& shared();

    // The snapshot renderer installs its fixture producer at start-up.
    void setProducer(std::shared_ptr<FeedProducer> producer);

    // Where every write that succeeded through this runner is marked.
    DataChanges& changes() { return changes_; }

    // Whether the engine answers this request in process (exact, case-sensitive words).
    static bool answeredByEngine(const std::string& script, const Engine::Command& args);

    // Runs one request on the pool. The future fails with Feed::Failure (the
    // reply's "ok" is false), FeedRecord::DecodeFailure, Engine::Failure or
    // the producer's failure; cancelling it drops the result unnoted. A stop
    // request on `stop` also ends the engine's or the producer's work early,
    // and the request then fails unnoted as a cancelled one.
    template <class Record>
    QFuture<Record> run(Engine::Command args, std::string script, std::stop_token stop = {});

    // Drops a record on the pool and then hands the freed memory back to the
    // system. A large board's record is many small blocks: slow to free on
    // the window's thread, and its pages stay mapped once freed.
    template <class Record>
    void release(Record record) {
        dropOnPool(std::make_shared<Record>(std::move(record)));
    }

private:
    void dropOnPool(std::shared_ptr<const void> held);
    // The requested record: the board straight from the rows where the
    // board reader answers, else the decoded reply.
    template <class Record>
    Record read(const Engine::Command& args, const std::string& script, bool inProcess,
                const FeedProducer::Cancelled& cancelled, std::stop_token stop);
    // Runs the request and checks its envelope; the parsed reply.
    Engine::Value answer(const Engine::Command& args, const std::string& script, bool inProcess,
                         const FeedProducer::Cancelled& cancelled, std::stop_token stop);
    void noteFailure(const std::string& script, const Engine::Command& args, bool inProcess,
                     std::exception_ptr failure);

    StoppableCall engine_;
    BoardCall board_;
    mutable std::mutex producerLock_;
    std::shared_ptr<FeedProducer> producer_;
    FeedErrors& ring_;
    DataChanges changes_;
    QThreadPool pool_;  // last, so it is gone before what its tasks use
};

namespace Feed {

// The failure's description: a Feed::Failure's message, an exception's text.
std::string describe(std::exception_ptr failure);

template <class Record>
QFuture<Record> run(Engine::Command args, std::string script) {
    return FeedRunner::shared().run<Record>(std::move(args), std::move(script));
}

// Hands the outcome to `context`'s thread; call it on that thread. The
// record is moved, never copied; a failure arrives as its exception; a
// cancelled request, or one whose context is gone, calls neither.
// A watcher rather than QFuture::then(context, …): Qt 6.4 can run a
// continuation twice when it is attached while the task is finishing.
template <class Record, class OnRecord, class OnFailure>
void deliver(QFuture<Record> future, QObject* context, OnRecord onRecord, OnFailure onFailure) {
    auto* watcher = new QFutureWatcher<Record>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, onRecord = std::move(onRecord), onFailure = std::move(onFailure)]() mutable {
                         watcher->deleteLater();
                         QFuture<Record> done = watcher->future();
                         try {
                             done.waitForFinished();
                         } catch (...) {
                             onFailure(std::current_exception());
                             return;
                         }
                         if (done.isCanceled() || done.resultCount() == 0) return;
                         onRecord(done.takeResult());
                     });
    watcher->setFuture(std::move(future));
}

}  // namespace Feed

template <class Record>
QFuture<Record> FeedRunner::run(Engine::Command args, std::string script, std::stop_token stop) {
    return QtConcurrent::run(&pool_, [this, args = std::move(args), script = std::move(script),
                                      stop](QPromise<Record>& promise) {
        FeedProducer::Cancelled cancelled = [&promise, &stop] { return promise.isCanceled() || stop.stop_requested(); };
        bool inProcess = answeredByEngine(script, args);
        // How far a long engine command has come reaches the future's watchers.
        Engine::ProgressReport progress([&promise](const std::string&, std::int64_t done, std::int64_t total) {
            promise.setProgressRange(0, static_cast<int>(std::clamp<std::int64_t>(total, 0, INT_MAX)));
            promise.setProgressValue(static_cast<int>(std::clamp<std::int64_t>(done, 0, INT_MAX)));
        });
        try {
            Record record = read<Record>(args, script, inProcess, cancelled, stop);
            promise.addResult(std::move(record));
        } catch (...) {
            if (cancelled()) return;
            noteFailure(script, args, inProcess, std::current_exception());
            promise.setException(std::current_exception());
        }
    });
}

template <class Record>
Record FeedRunner::read(const Engine::Command& args, const std::string& script, bool inProcess,
                        const FeedProducer::Cancelled& cancelled, std::stop_token stop) {
    if constexpr (std::is_same_v<Record, KWList>) {
        if (inProcess && board_)
            if (std::optional<KWList> board = board_(args, stop)) return std::move(*board);
    }
    return FeedRecord::decode<Record>(answer(args, script, inProcess, cancelled, stop));
}
