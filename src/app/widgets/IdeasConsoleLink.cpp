#include "app/widgets/IdeasConsoleLink.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "feeds/FeedRunner.h"

IdeasConsoleLink::IdeasConsoleLink(AdsConsole& console) : console_(console) { pool_.setMaxThreadCount(1); }

IdeasConsoleLink::~IdeasConsoleLink() { pool_.waitForDone(); }

std::optional<bool> IdeasConsoleLink::connected() const { return console_.state().connected; }

std::optional<std::string> IdeasConsoleLink::progress() const { return console_.state().progress; }

namespace {

// Through a promise, so the console's own failure reaches the caller rather
// than Qt's wrapper of an unknown exception.
void offThread(QThreadPool& pool, std::function<long long()> work, QObject* context,
               std::function<void(std::exception_ptr)> done) {
    QFuture<long long> future = QtConcurrent::run(&pool, [work = std::move(work)](QPromise<long long>& promise) {
        try {
            promise.addResult(work());
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    Feed::deliver(
        std::move(future), context, [done](long long) { done(nullptr); },
        [done](std::exception_ptr failure) { done(failure); });
}

}  // namespace

void IdeasConsoleLink::fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                                     std::function<void(std::exception_ptr)> done) {
    AdsConsole* console = &console_;
    offThread(pool_, [console, cc, terms] { return console->fetchAndStore(cc, terms); }, context, std::move(done));
}

void IdeasConsoleLink::refresh(const std::string& app, const std::string& cc, int days, QObject* context,
                               std::function<void(std::exception_ptr)> done) {
    AdsConsole* console = &console_;
    offThread(pool_, [console, app, cc, days] { return console->refresh(app, cc, days); }, context, std::move(done));
}

void IdeasConsoleLink::follow(IdeasModel& model) {
    // The console publishes from whichever thread changed it.
    QObject::connect(&console_, &AdsConsole::changed, &model, &IdeasModel::consoleChanged, Qt::QueuedConnection);
}

void IdeasConsoleLink::follow(KeywordsController& controller) {
    QObject::connect(&console_, &AdsConsole::changed, &controller, &KeywordsController::consoleChanged,
                     Qt::QueuedConnection);
}
