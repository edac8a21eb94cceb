/*
 * Drives the choice of a new country and the run that starts tracking it. select() drops the
 * former country's state and requests the seed lists; the reply fills seeds_ and picks the default
 * lists. track() sends the chosen keys through copyWords(), and only its success starts
 * checkRanks(). While either step runs, busy() blocks changes to the search, the country and the
 * lists, so the run and the screen keep speaking of the same choice. Requests end in settle(),
 * except a successful copy, which hands over to the rank check.
 */
#include "boards/apps/NewCountryModel.h"

#include <algorithm>
#include <utility>

#include <QLocale>

#include "base/Countries.h"
#include "boards/apps/CountriesRules.h"
#include "catchup/RankCatchup.h"
#include "feeds/CommandRecords.h"
#include "feeds/DataChanges.h"
#include "feeds/FeedRunner.h"
#include "ui/kit/UserMessage.h"

using AllCountries::grouped;
using AllCountries::nameOf;

// No request starts here: a preselected country without its lists stays on Panel::waiting.
NewCountryModel::NewCountryModel(AppRow app, NewCountryFeed feed, FeedRunner* feeds, std::optional<std::string> preselect,
                                 std::optional<SeedsFeed> preSeeds, QObject* parent)
    : QObject(parent),
      app_(std::move(app)),
      feed_(std::move(feed)),
      feeds_(feeds ? feeds : &FeedRunner::shared()),
      sel_(std::move(preselect)),
      seeds_(std::move(preSeeds)) {
    if (seeds_) chosen_ = defaults(*seeds_);
}

std::string NewCountryModel::key(const Seed& seed) { return seed.kind == "ads" ? "ads" : seed.cc; }

// Picks one country list and, if it has words, the ads list. With "de" marked as same language,
// "us" and a filled ads list, the result is "de" and "ads"; without such a mark it is "us" and
// "ads". If several lists are marked, the first in the reply wins.
std::set<std::string> NewCountryModel::defaults(const SeedsFeed& reply) {
    std::set<std::string> keys;
    const auto lists = reply.seeds.value_or(std::vector<Seed>{});
    auto same = std::find_if(lists.begin(), lists.end(), [](const Seed& s) { return s.kind == "country" && s.same; });
    if (same != lists.end())
        keys.insert(same->cc);
    else if (std::any_of(lists.begin(), lists.end(), [](const Seed& s) { return s.cc == "us"; }))
        keys.insert("us");
    if (std::any_of(lists.begin(), lists.end(), [](const Seed& s) { return s.kind == "ads" && !s.terms.empty(); }))
        keys.insert("ads");
    return keys;
}

// busy() covers only the two tracking steps, so a seeds request still under way does not delay the
// deletion. During a run the flag is left for settle() to act on.
void NewCountryModel::release() {
    released_ = true;
    if (!busy()) deleteLater();
}

// Callers must move words_ or ranks_ out of running first, or a released model would not be
// deleted here. The busy() test also matters for a late seeds reply that arrives during a run: it
// must not end the model early.
void NewCountryModel::settle() {
    emit settled();
    // A run outlives its sheet; the model goes once the run is over.
    if (released_ && !busy()) deleteLater();
}

bool NewCountryModel::busy() const { return words_ == StepState::running || ranks_ == StepState::running; }

// The order of the tests matters: lists win over an error that came with them, and the error
// counts only when there is nothing to choose from.
NewCountryModel::Panel NewCountryModel::panel() const {
    if (!sel_) return Panel::invite;
    if (!seeds_) return Panel::waiting;
    if (seeds_->seeds && !seeds_->seeds->empty()) return Panel::lists;
    return seeds_->error ? Panel::failed : Panel::empty;
}

void NewCountryModel::setFeed(NewCountryFeed feed) {
    feed_ = std::move(feed);
    emit changed();
}

void NewCountryModel::setQuery(std::string query) {
    if (busy() || query == query_) return;
    query_ = std::move(query);
    emit changed();
}

// Takes the first of matches(), so with an empty search it picks the top row of the list. select()
// itself refuses while a step runs.
void NewCountryModel::submit() {
    const auto found = matches();
    if (!found.empty()) select(found.front());
}

void NewCountryModel::toggleMore() {
    if (busy()) return;
    more_ = !more_;
    emit changed();
}

// The candidate codes, ad countries before sold ones. A search looks through both groups even when
// the list is collapsed. Without one, the collapsed list is the ad countries alone or, if there
// are none, the first nine sold.
std::vector<std::string> NewCountryModel::matches() const {
    const std::string needle = AllCountries::needle(query_);
    const auto ads = feed_.ads.value_or(std::vector<NewAdRow>{});
    const auto sold = feed_.sold.value_or(std::vector<NewSoldRow>{});
    std::vector<std::string> all;
    for (const auto& row : ads) all.push_back(row.cc);
    for (const auto& row : sold) all.push_back(row.cc);
    if (!needle.empty()) {
        std::vector<std::string> out;
        for (const auto& code : all)
            if (Countries::matches(code, needle)) out.push_back(code);
        return out;
    }
    if (more_) return all;
    if (!ads.empty()) return {all.begin(), all.begin() + std::ptrdiff_t(ads.size())};
    std::vector<std::string> first;
    for (std::size_t i = 0; i < sold.size() && i < 9; ++i) first.push_back(sold[i].cc);
    return first;
}

NewCountryModel::Listing NewCountryModel::listing() const {
    Listing out;
    const bool typed = !AllCountries::needle(query_).empty();
    const auto m = matches();
    // Up to nine matches are shown whole; from ten on the list is cut to nine, which also makes
    // the `begin() + 9` below valid. A search with 14 matches shows 9 and hides 5, even if the
    // list was expanded before.
    const bool whole = (more_ && !typed) || m.size() < 10;
    out.shown = whole ? m : std::vector<std::string>(m.begin(), m.begin() + 9);
    const bool hasAds = feed_.ads && !feed_.ads->empty();
    if (typed) {
        out.hidden = std::int64_t(m.size() - out.shown.size());
    } else {
        const std::int64_t sold = feed_.sold ? std::int64_t(feed_.sold->size()) : 0;
        // Counts the sold countries that the collapsed list leaves out: all of them when ad
        // countries fill it, else those after the ninth, so 30 sold give 21. The number stays the
        // same while the list is expanded.
        out.hidden = hasAds ? sold : sold - std::min<std::int64_t>(9, sold);
    }
    out.adsHeader = hasAds && !typed;
    out.inScroll = more_ && !typed;
    if (typed && out.hidden > 0) {
        out.footer = Listing::Footer::keepTyping;
        out.footerText = QString::number(out.hidden) + " more, keep typing";
    } else if (!typed && (out.hidden > 0 || more_)) {
        // An expanded list keeps its footer even with nothing hidden, since "Show fewer" is the
        // way back.
        out.footer = Listing::Footer::showMore;
        out.footerText = more_ ? QStringLiteral("Show fewer") : "Show " + grouped(out.hidden) + " more";
    }
    return out;
}

void NewCountryModel::select(const std::string& code) {
    // Picking the chosen country again does nothing, so its lists and finished steps are kept and
    // no second request goes out.
    if (busy() || sel_ == code) return;
    sel_ = code;
    // Everything below belongs to the former country. Without lists panel() shows the wait, and
    // clearing ranks_ stops offersOpen() from offering Open for a country whose ranks were not
    // checked.
    seeds_.reset();
    error_.reset();
    words_.reset();
    ranks_.reset();
    ranksNote_.reset();
    chosen_.clear();
    emit changed();
    Feed::deliver(
        feeds_->run<SeedsFeed>({"seeds", app_.id, code}, "today.py"), this,
        [this, code](SeedsFeed reply) {
            // A late reply for a country no longer chosen changes nothing.
            if (sel_ == code) {
                seeds_ = std::move(reply);
                chosen_ = defaults(*seeds_);
                emit changed();
            }
            settle();
        },
        [this, code](std::exception_ptr failure) {
            if (sel_ == code) {
                // A failed request is stored as a reply with an error and no lists, so panel()
                // handles it just like an error the engine answered with.
                SeedsFeed made;
                made.error = UserMessage::plain(failure);
                made.cc = code;
                seeds_ = std::move(made);
                chosen_.clear();
                emit changed();
            }
            settle();
        });
}

void NewCountryModel::toggle(const Seed& seed) {
    if (!chipEnabled(seed)) return;
    const std::string k = key(seed);
    // erase() returns how many keys it removed; 0 means the list was not chosen, so it is added.
    if (!chosen_.erase(k)) chosen_.insert(k);
    emit changed();
}

bool NewCountryModel::chipEnabled(const Seed& seed) const {
    // The lists are fixed once the ranks are done. After a failed step they can be changed again
    // and the run repeated.
    return !busy() && ranks_ != StepState::done && !seed.terms.empty();
}

// A word found in several chosen lists counts once: {a, b, c} and {b, d} make 4, not 5.
std::int64_t NewCountryModel::unionCount() const {
    if (!seeds_ || !seeds_->seeds) return 0;
    std::set<std::string> words;
    for (const Seed& seed : *seeds_->seeds)
        if (chosen_.count(key(seed))) words.insert(seed.terms.begin(), seed.terms.end());
    return std::int64_t(words.size());
}

bool NewCountryModel::trackEnabled() const { return sel_ && !busy() && unionCount() > 0; }

QString NewCountryModel::trackLabel() const {
    const std::int64_t count = unionCount();
    return count > 0 ? "Track " + grouped(count) + " words ↩" : QStringLiteral("Track ↩");
}

QString NewCountryModel::trackTip() const {
    if (!sel_) return QStringLiteral("Pick a country first");
    return "Copy the chosen words into " + nameOf(*sel_) + " and check their ranks";
}

void NewCountryModel::track() {
    if (!trackEnabled()) return;
    error_.reset();
    // The chosen set is ordered, so the keys go out in ascending text order.
    std::vector<std::string> keys(chosen_.begin(), chosen_.end());
    // Set before the request goes out, so busy() already blocks a second track() and a change of
    // country.
    words_ = StepState::running;
    emit changed();
    copyWords(*sel_, std::move(keys));
}

void NewCountryModel::copyWords(std::string code, std::vector<std::string> keys) {
    // The keys follow the country as separate arguments: for "fr" with the ads and "us" lists, the
    // command ends in "fr", "ads", "us".
    Engine::Command args{"track-country", app_.id, code};
    args.insert(args.end(), keys.begin(), keys.end());
    Feed::deliver(
        feeds_->run<TrackCountryResult>(std::move(args), "today.py"), this,
        [this, code](TrackCountryResult) {
            words_ = StepState::done;
            // Set together with the end of the first step, before any signal, so busy() has no gap
            // between the steps. A gap would let release() delete the model before the ranks are
            // checked. settle() is not called here because the run goes on.
            ranks_ = StepState::running;
            emit changed();
            checkRanks(code);
        },
        [this](std::exception_ptr failure) {
            words_ = StepState::failed;
            fail(UserMessage::plain(failure));
            emit changed();
            settle();
        });
}

void NewCountryModel::checkRanks(std::string code) {
    Feed::deliver(
        feeds_->run<RanksResult>({"ranks", app_.id, code}, "kw_engine.py"), this,
        [this, code](RanksResult result) {
            // Missing counts read as 0. 40 checked with 3 errors is still done, and so is 0
            // checked without errors; only 0 checked with errors fails the step.
            const std::int64_t checked = result.checked.value_or(0), errors = result.errors.value_or(0);
            // The ranks it stored show on All Countries and in the top-10 counts.
            if (checked > 0) feeds_->changes().mark(DataChange{app_.id, code, DataChange::Kind::ranks});
            // Every search refused is a failed step: a done tile reading
            // "0 checked" would show the failure as a success.
            if (checked == 0 && errors > 0) {
                ranks_ = StepState::failed;
                fail(RankCatchup::unanswered(errors));
            } else {
                ranks_ = StepState::done;
                ranksNote_ = std::to_string(checked) + " checked";
            }
            emit changed();
            settle();
        },
        [this](std::exception_ptr failure) {
            ranks_ = StepState::failed;
            fail(UserMessage::plain(failure));
            emit changed();
            settle();
        });
}

// Only stores the sentence; the caller sets the failed step and emits changed.
void NewCountryModel::fail(std::string sentence) { error_ = std::move(sentence); }

QString NewCountryModel::chipTitle(const Seed& seed) {
    if (seed.kind == "ads") return QStringLiteral("ad searches");
    return QString::fromStdString(seed.cc).toUpper() + " words";
}

QString NewCountryModel::chipTip(const Seed& seed) {
    if (seed.kind == "ads") {
        QString text = "Real searches that showed our ad in " + nameOf(seed.cc) + ", 30 days";
        if (seed.terms.empty()) return text + ": none yet";
        QStringList first;
        // At most five searches are quoted, in the reply's order, to keep the tooltip short.
        for (std::size_t i = 0; i < seed.terms.size() && i < 5; ++i) first << QString::fromStdString(seed.terms[i]);
        return text + ": " + first.join(", ");
    }
    const QString lead = seed.same ? "Same language (" + QString::fromStdString(seed.lang.value_or("?")) + "): copy"
                                   : QStringLiteral("Copy");
    return lead + " the " + grouped(std::int64_t(seed.terms.size())) + " words tracked in " + nameOf(seed.cc);
}

// The ad rows are searched first, and a code without one gets the sold text. Missing spend and
// installs read as 0, and the spend has two decimals in the user's locale.
QString NewCountryModel::rowTip(const NewCountryFeed& feed, const std::string& code) {
    const QString name = nameOf(code);
    for (const NewAdRow& ad : feed.ads.value_or(std::vector<NewAdRow>{}))
        if (ad.cc == code)
            return name + " · $" + QLocale().toString(ad.spend.value_or(0.0), 'f', 2) + " Apple Ads spend, " +
                   QString::number(ad.installs.value_or(0)) + " installs, 0 keywords tracked";
    return name + " · sold there, nothing tracked";
}
