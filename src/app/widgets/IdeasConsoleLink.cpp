/*
 * Gives the keywords screen and its panel one way to the ads console, whether they hold it
 * directly or through the hub. The two constructors fill the same function members, so the other
 * methods need not know which it is. Blocking calls run on a private pool of one thread, and their
 * success or exception goes back through Feed::deliver with the caller's context object. Change
 * announcements travel separately, by queued connections from notifier_.
 */
#include "app/widgets/IdeasConsoleLink.h"

#include <QPromise>
#include <QtConcurrent/QtConcurrentRun>

#include "app/widgets/ConsoleHub.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "feeds/FeedRunner.h"

// The functions hold the console by reference, so it must outlive this link.
IdeasConsoleLink::IdeasConsoleLink(AdsConsole& console)
    : connected_([&console] { return console.state().connected; }),
      progress_([&console] { return console.state().progress; }),
      console_([&console]() -> AdsConsole& { return console; }),
      refresh_([&console](const std::string& app, const std::string& cc, int days) {
          return console.refresh(app, cc, days);
      }),
      notifier_(&console) {
    // With one thread, a fetch and a refresh asked for through this link run one after the other,
    // in the order asked.
    pool_.setMaxThreadCount(1);
}

// Nothing here calls made(), so building the link does not make the console. The first
// fetchAndStore() does, on the pool's thread.
IdeasConsoleLink::IdeasConsoleLink(ConsoleHub& hub)
    : connected_([&hub] { return hub.connected(); }),
      progress_([&hub] { return hub.progress(); }),
      console_([&hub]() -> AdsConsole& { return hub.made(); }),
      // Through the hub, which notes the run for the popularity status.
      refresh_([&hub](const std::string& app, const std::string& cc, int days) { return hub.refresh(app, cc, days); }),
      notifier_(&hub) {
    pool_.setMaxThreadCount(1);
}

// Queued work counts as well as running work, since both still reach the console or hub by
// reference.
IdeasConsoleLink::~IdeasConsoleLink() { pool_.waitForDone(); }

std::optional<bool> IdeasConsoleLink::connected() const { return connected_(); }

std::optional<std::string> IdeasConsoleLink::progress() const { return progress_(); }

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
    // The number the work returns is dropped: `done` gets a null pointer for success and the
    // exception otherwise.
    Feed::deliver(
        std::move(future), context, [done](long long) { done(nullptr); },
        [done](std::exception_ptr failure) { done(failure); });
}

// Both the console and the hub announce with a signal named changed().
void follows(QObject* notifier, QObject* receiver, std::function<void()> act) {
    // The cast picks the class whose signal to connect; a notifier of neither class connects
    // nothing. Queued delivery runs `act` in the receiver's thread, and the connection ends with
    // the receiver.
    if (auto* hub = qobject_cast<ConsoleHub*>(notifier))
        QObject::connect(hub, &ConsoleHub::changed, receiver, act, Qt::QueuedConnection);
    else if (auto* console = qobject_cast<AdsConsole*>(notifier))
        QObject::connect(console, &AdsConsole::changed, receiver, act, Qt::QueuedConnection);
}

}  // namespace

void IdeasConsoleLink::fetchAndStore(const std::string& cc, const std::vector<std::string>& terms, QObject* context,
                                     std::function<void(std::exception_ptr)> done) {
    // Copied so that the work captures the function and not this object.
    auto console = console_;
    offThread(pool_, [console, cc, terms] { return console().fetchAndStore(cc, terms); }, context, std::move(done));
}

void IdeasConsoleLink::refresh(const std::string& app, const std::string& cc, int days, QObject* context,
                               std::function<void(std::exception_ptr)> done) {
    // Goes by refresh_ rather than console_, so that with a hub the run passes through the hub.
    auto refresh = refresh_;
    offThread(pool_, [refresh, app, cc, days] { return refresh(app, cc, days); }, context, std::move(done));
}

// The model is the receiver, so the reference captured here is not used after the model is gone.
void IdeasConsoleLink::follow(IdeasModel& model) {
    // The console publishes from whichever thread changed it.
    follows(notifier_, &model, [&model] { model.consoleChanged(); });
}

void IdeasConsoleLink::follow(KeywordsView& view) {
    follows(notifier_, &view, [&view] { view.consoleChanged(); });
}
