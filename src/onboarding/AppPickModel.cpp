/*
 * Turns edits of the search field into at most one wanted request at a time and one final pick.
 * Edits, retry() and start() go through restart(), which drops the running fetch and arms the
 * quiet timer; the timer calls send(), which fetches on the thread pool, and deliver() takes the
 * reply back on this object's thread. The generation number ties these together: a reply counts
 * only if no restart() or stop() came after its send().
 */
#include "onboarding/AppPickModel.h"

#include <exception>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "base/Text.h"
#include "onboarding/OnboardingModel.h"
#include "store/AppStoreLink.h"

AppPickModel::AppPickModel(OnboardingModel& model, std::function<void()> next, Options options, QObject* parent)
    : QObject(parent), model_(model), next_(std::move(next)), options_(std::move(options)) {
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &AppPickModel::send);
}

AppPickModel::~AppPickModel() {
    // A transfer still running ends early; its result has nowhere to go.
    if (stop_) stop_->request_stop();
}

void AppPickModel::setQuery(const std::string& query) {
    if (query == query_) return;
    query_ = query;
    restart();
    emit changed();
}

void AppPickModel::retry() {
    ++attempt_;
    restart();
    emit changed();
}

// Text set before this call is only stored, since restart() ends early while live_ is false; the
// search for it begins here.
void AppPickModel::start() {
    live_ = true;
    restart();
    emit changed();
}

void AppPickModel::stop() {
    live_ = false;
    quiet_.stop();
    // Cancelling is only a request, so a fetch may still complete; the raised generation makes
    // deliver() drop its reply.
    ++generation_;
    if (stop_) stop_->request_stop();
    stop_.reset();
    searching_ = false;
    emit changed();
}

std::vector<StoreHit> AppPickModel::shownHits() const {
    std::size_t count = std::min(hits_.size(), kShownHits);
    return {hits_.begin(), hits_.begin() + static_cast<std::ptrdiff_t>(count)};
}

AppPickModel::Shows AppPickModel::shows() const {
    if (linkedID()) return Shows::link;
    // A failure stays shown while a new search runs, until a reply body arrives or the field holds
    // no searchable name.
    if (unreachable_) return Shows::unreachable;
    if (hits_.empty() && noHits_) return Shows::noHits;
    return Shows::hits;
}

QString AppPickModel::noHitsText() const {
    return noHits_ ? AppSearch::noHitsText(*noHits_, model_.cc()) : QString();
}

void AppPickModel::restart() {
    // Whatever runs belongs to an older text or attempt: its reply is dropped.
    ++generation_;
    quiet_.stop();
    if (stop_) stop_->request_stop();
    stop_.reset();
    searching_ = false;
    if (!live_) return;
    std::string term = AppSearch::trimBlanks(query_);
    // Too short a text, or an id or link, needs no search, so old results are cleared. For a
    // searchable name they stay until the reply replaces them.
    if (Text::graphemes(term) < 2 || linkedID()) {
        hits_.clear();
        unreachable_ = false;
        noHits_.reset();
        return;
    }
    term_ = term;
    // Starting the timer anew moves the deadline: with 350 ms, edits at 0 and 200 ms give one
    // request at 550 ms.
    quiet_.start(options_.debounceMs);
}

void AppPickModel::send() {
    unsigned generation = generation_;
    stop_.emplace();
    std::stop_token stop = stop_->get_token();
    std::string term = term_;
    std::string cc = model_.cc();
    AppSearch::Fetch fetch = options_.fetch;
    searching_ = true;
    ++fetching_;
    // The worker gets copies only and never touches this object, which may be destroyed while the
    // fetch blocks.
    auto future = QtConcurrent::run([fetch, term, cc, stop]() -> std::optional<std::string> {
        try {
            return fetch(AppSearch::requestUrl(term, cc), stop);
        } catch (const std::exception&) {
            // The offline panel is the report of any failure (dropped when cancelled).
            return std::nullopt;
        }
    });
    auto* watcher = new QFutureWatcher<std::optional<std::string>>(this);
    // Connected before setFuture(), so that a fetch that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, generation] {
        watcher->deleteLater();
        // Counted down before deliver(), so listeners of changed() read the new number, for
        // dropped replies too.
        --fetching_;
        deliver(generation, watcher->future().result());
    });
    watcher->setFuture(future);
    emit changed();
}

void AppPickModel::deliver(unsigned generation, std::optional<std::string> body) {
    if (generation != generation_) {
        emit changed();  // only the count of running fetches moved
        return;
    }
    stop_.reset();
    searching_ = false;
    if (!body) {
        unreachable_ = true;
        emit changed();
        return;
    }
    unreachable_ = false;
    // A reply that is not a result list is ignored: what was shown stays.
    if (auto hits = AppSearch::decode(*body)) {
        // term_ is still the term this reply answers, because a restart that changes it also
        // raises the generation.
        noHits_ = hits->empty() ? std::optional<std::string>(term_) : std::nullopt;
        hits_ = std::move(*hits);
    }
    emit changed();
}

void AppPickModel::pick(const std::string& id, const std::string& name, const std::optional<std::string>& genre,
                        const std::optional<std::string>& icon) {
    if (picked_) return;
    picked_ = id;
    model_.setApp(OnboardingPick{id, name, genre, icon});
    emit changed();
    QTimer::singleShot(options_.nextDelayMs, this, [this] {
        if (next_) next_();
    });
}

void AppPickModel::pickHit(const StoreHit& hit) {
    pick(std::to_string(hit.trackId), hit.trackName, hit.primaryGenreName, AppSearch::iconUrl(hit));
}

void AppPickModel::pickLink(const std::string& id) {
    // Checked here as well as in pick(), since a second pick must not move the model's storefront
    // either.
    if (picked_) return;
    if (auto cc = AppStoreLink::storefront(query_)) model_.setCc(*cc);
    pick(id, "App " + id, std::nullopt, std::nullopt);
}

void AppPickModel::submit() {
    if (auto id = linkedID()) pickLink(*id);
}
