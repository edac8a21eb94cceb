#include "app/widgets/IdeasConsoleLink.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "feeds/FeedRunner.h"

IdeasConsoleLink::IdeasConsoleLink(AdsConsole& console) : console_(console) { pool_.setMaxThreadCount(1); }

IdeasConsoleLink::~IdeasConsoleLink() { pool_.waitForDone(); }

std::optional<bool> IdeasConsoleLink::connected() const { return console_.state().connected; }

std::optional<std::string> IdeasConsoleLink::progress() const { return console_.state().progress; }

void IdeasConsoleLink::fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                                     std::function<void(std::exception_ptr)> done) {
    AdsConsole* console = &console_;
    // Through a promise, so the console's own failure reaches the panel
    // rather than Qt's wrapper of an unknown exception.
    QFuture<long long> future = QtConcurrent::run(&pool_, [console, cc, terms](QPromise<long long>& promise) {
        try {
            promise.addResult(console->fetchAndStore(cc, terms));
        } catch (...) {
            promise.setException(std::current_exception());
        }
    });
    Feed::deliver(
        std::move(future), context, [done](long long) { done(nullptr); },
        [done](std::exception_ptr failure) { done(failure); });
}

void IdeasConsoleLink::follow(IdeasModel& model) {
    // The console publishes from whichever thread changed it.
    QObject::connect(&console_, &AdsConsole::changed, &model, &IdeasModel::consoleChanged, Qt::QueuedConnection);
}
