/*
 * Turns a catch-up's phase into a title, a detail line and one action for the user, and makes a
 * finished result go away by itself. The texts and the action depend on their arguments alone. The
 * object adds a single wait: phaseChanged() starts it for a result worth showing, and the timer,
 * the next phase change or hidden() ends it through waitEnded(), which dismisses the result only
 * if the phase is still done.
 */
#include "app/CatchupStatus.h"

#include <QStringList>
#include <QTimer>


namespace {

using Kind = RankCatchup::Phase::Kind;

QString progress(const RankCatchup::Phase& phase, const std::map<std::string, std::string>& names) {
    return CatchupStatus::label(phase.label, names) + " · " + QString::number(phase.done) + " of " +
           QString::number(phase.total);
}

}  // namespace

// The functions hold a reference, so the catch-up must outlive the loop. arm and disarm stay
// unset, which makes the constructor supply a timer.
CatchupStatus::Loop CatchupStatus::Loop::of(RankCatchup& catchup) {
    Loop loop;
    loop.phase = [&catchup] { return catchup.phase(); };
    loop.cancel = [&catchup] { catchup.cancel(); };
    loop.start = [&catchup] { catchup.start(); };
    loop.dismissResult = [&catchup] { catchup.dismissResult(); };
    return loop;
}

std::optional<QString> CatchupStatus::title(const Phase& phase) {
    switch (phase.kind) {
        case Kind::ranks: return "Updating ranks";
        case Kind::leaders: return "Finding the #1 apps";
        case Kind::waiting: return "Ranks are waiting";
        case Kind::done:
            // A run that checked and filled nothing has no title, and therefore no action and no
            // wait either.
            if (phase.checked + phase.filled >= 1) return "Ranks are up to date";
            return std::nullopt;
        case Kind::failed: return "Ranks didn't update";
        case Kind::idle:
        case Kind::checking: return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> CatchupStatus::detail(const Phase& phase, const std::map<std::string, std::string>& names) {
    switch (phase.kind) {
        case Kind::ranks:
        case Kind::leaders: return progress(phase, names);
        case Kind::waiting: return QString::fromStdString(phase.message);
        case Kind::failed: return QString::fromStdString(phase.message);
        case Kind::done: {
            QStringList parts;
            if (phase.checked >= 1) parts << QString::number(phase.checked) + " keywords checked";
            if (phase.filled >= 1) parts << QString::number(phase.filled) + " #1 apps found";
            if (parts.isEmpty()) return std::nullopt;
            return parts.join(" · ");
        }
        case Kind::idle:
        case Kind::checking: return std::nullopt;
    }
    return std::nullopt;
}

// Only the first word is looked up: with "us" mapped to "United States", "us phone" becomes
// "United States phone". A label whose first word is unknown comes back unchanged, spacing
// included.
QString CatchupStatus::label(const std::string& label, const std::map<std::string, std::string>& names) {
    QStringList pieces = QString::fromStdString(label).split(u' ', Qt::SkipEmptyParts);
    if (pieces.isEmpty()) return QString::fromStdString(label);
    auto name = names.find(pieces.front().toStdString());
    if (name == names.end()) return QString::fromStdString(label);
    pieces.front() = QString::fromStdString(name->second);
    return pieces.join(u' ');
}

CatchupStatus::Action CatchupStatus::action(const Phase& phase) {
    switch (phase.kind) {
        case Kind::ranks:
        case Kind::leaders: return Action::stop;
        case Kind::done: return title(phase) ? Action::show : Action::none;
        // A read-only folder or file stays so until the user changes it: a retry would only fail again.
        case Kind::failed:
            return phase.message == RankCatchup::kReadOnly || phase.message == RankCatchup::kReadOnlyFile
                       ? Action::none
                       : Action::retry;
        case Kind::waiting:
        case Kind::idle:
        case Kind::checking: return Action::none;
    }
    return Action::none;
}

CatchupStatus::CatchupStatus(Loop loop, std::function<void()> show) : loop_(std::move(loop)), show_(std::move(show)) {
    // A caller that brings its own arm must bring disarm as well, since both are called unchecked,
    // and the end of its wait has to reach waitEnded().
    if (loop_.arm) return;
    // The wait runs on the steady clock of the event loop.
    timer_ = std::make_unique<QTimer>();
    timer_->setSingleShot(true);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { waitEnded(); });
    // Captures this object's address, so the object must stay where it was built.
    loop_.arm = [this](std::chrono::milliseconds wait) { timer_->start(wait); };
    loop_.disarm = [this] { timer_->stop(); };
}

CatchupStatus::~CatchupStatus() = default;

void CatchupStatus::phaseChanged() {
    // The wait belongs to the phase it started under; a change ends it early.
    if (waiting_) {
        loop_.disarm();
        waitEnded();
    }
    // Read only after the old wait has ended, because dismissing the result may have changed the
    // phase.
    Phase now = loop_.phase();
    if (now.kind == Kind::done && title(now)) {
        waiting_ = true;
        loop_.arm(kResultShown);
    }
}

void CatchupStatus::hidden() {
    if (!waiting_) return;
    loop_.disarm();
    waitEnded();
}

void CatchupStatus::waitEnded() {
    if (!waiting_) return;
    // Cleared before the dismissal, so a phaseChanged() call made from inside it does not end the
    // same wait again.
    waiting_ = false;
    if (loop_.phase().kind == Kind::done) loop_.dismissResult();
}

void CatchupStatus::stop() { loop_.cancel(); }

void CatchupStatus::showResult() {
    if (show_) show_();
    // The phase is read after show_() has run, so a result that is already gone by then is not
    // dismissed again.
    if (loop_.phase().kind == Kind::done) loop_.dismissResult();
}

void CatchupStatus::retry() {
    loop_.cancel();
    loop_.start();
}
