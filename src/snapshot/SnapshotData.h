#pragma once
// The renderer's data: a memo in front of the feed runner, so a request
// whose answer is known is not sent again in this process, and the added
// apps as app rows, loaded once. A failure is remembered like an answer, a
// busy or locked database included; only a cancelled request is not.

#include <any>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <QEventLoop>
#include <QFutureWatcher>

#include "feeds/AppRecords.h"
#include "feeds/FeedFailure.h"
#include "feeds/FeedRunner.h"

namespace Snapshot {

// A request given up before its outcome came; never remembered.
class Cancelled : public Feed::Failure {
public:
    Cancelled() : Feed::Failure("the request was cancelled") {}
};

struct MemoEntry {
    std::type_index type = typeid(void);
    std::any record;
    std::exception_ptr failure;
};

// The script and the arguments joined by U+001F.
std::string requestKey(const std::string& script, const Engine::Command& args);
std::map<std::string, MemoEntry>& cache();
// Forgets every entry and the app list (tests only).
void resetData();
// The runner the memo asks; the program's runner unless a test sets one.
FeedRunner& runner();
void setRunner(FeedRunner* runner);
// Whether a failure is remembered: every one but a cancellation.
bool remembered(std::exception_ptr failure);

// Waits, serving the event loop, for the request's outcome.
template <class Record>
Record await(QFuture<Record> future) {
    if (!future.isFinished()) {
        QEventLoop loop;
        QFutureWatcher<Record> watcher;
        QObject::connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
        watcher.setFuture(future);
        if (!future.isFinished()) loop.exec();
    }
    future.waitForFinished();  // rethrows the request's failure
    if (future.isCanceled() || future.resultCount() == 0) throw Cancelled();
    return future.takeResult();
}

template <class Record>
Record feed(const Engine::Command& args, const std::string& script) {
    const std::string key = requestKey(script, args);
    auto& memo = cache();
    if (auto it = memo.find(key); it != memo.end()) {
        if (it->second.failure) std::rethrow_exception(it->second.failure);
        if (it->second.type == std::type_index(typeid(Record))) return std::any_cast<Record>(it->second.record);
    }
    try {
        Record record = await(runner().run<Record>(args, script));
        memo[key] = MemoEntry{typeid(Record), record, nullptr};
        return record;
    } catch (...) {
        std::exception_ptr failure = std::current_exception();
        if (remembered(failure)) memo[key] = MemoEntry{typeid(Record), {}, failure};
        throw;
    }
}

// The added apps as rows (slug "added"), registered with the app icons.
std::vector<AppRow> apps();

}  // namespace Snapshot
