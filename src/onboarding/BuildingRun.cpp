/*
 * Drives the add-app steps as a chain: start() sends the step at at_, its reply is written into
 * the model by apply(), and the next step is sent until list() reads the keywords and, after a
 * pause, finished() is emitted. Callbacks carry the generation they were started with, and
 * current() lets them act only while that run is still in flight. Since at_ outlives a failure or
 * cancel, a later start() goes on from the same step.
 */
#include "onboarding/BuildingRun.h"

#include <QTimer>
#include <QUrl>

#include "boards/apps/AddAppModel.h"
#include "feeds/AppRecords.h"
#include "feeds/CommandRecords.h"
#include "feeds/FeedRunner.h"
#include "onboarding/OnboardingModel.h"
#include "ui/kit/UserMessage.h"

namespace {

// Must equal the length of AddAppModel::steps(), because send() indexes that list with at_ from 0
// to 4.
constexpr int kSteps = 5;

// An icon address the pick can keep: a whole URL with a scheme.
std::optional<std::string> iconURL(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    QUrl url(QString::fromStdString(*text), QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

// The default pause is a timer bound to its context object, so the work does not run once that
// object is gone.
BuildingRun::BuildingRun(OnboardingModel& model, FeedRunner& feeds, QObject* parent)
    : QObject(parent), model_(model), feeds_(feeds), later_([](std::chrono::milliseconds delay, QObject* context,
                                                               std::function<void()> work) {
          QTimer::singleShot(delay, context, std::move(work));
      }) {
    // Another pick ends the run for the old one, so it neither adds the old
    // app further nor fills the model with its figures, and the next run
    // starts the new app from its first step.
    connect(&model_, &OnboardingModel::changed, this, [this] {
        // apply() changes the model too, but keeps the picked id, so the run's own writes do not
        // reset it.
        if (pick_.empty() || (model_.app() && model_.app()->id == pick_)) return;
        pick_.clear();
        generation_ = 0;
        at_ = 0;
        detail_.clear();
        failed_.reset();
        rawFailure_.reset();
        emit changed();
    });
}

std::optional<QString> BuildingRun::detail(const std::string& key) const {
    auto it = detail_.find(key);
    if (it == detail_.end()) return std::nullopt;
    return it->second;
}

void BuildingRun::start() {
    if (running() || !model_.app()) return;
    pick_ = model_.app()->id;
    // Numbers are not reused: if run 3 is cancelled and run 4 started, a late answer to run 3
    // fails current() instead of passing for the new run's.
    generation_ = ++lastGeneration_;
    failed_.reset();
    rawFailure_.reset();
    emit changed();
    // After a failure at at_ 2 this sends step 2 again. With all five done, only the keyword list
    // is read again.
    if (at_ < kSteps) send(generation_);
    else list(generation_);
}

void BuildingRun::cancel() {
    if (!running()) return;
    generation_ = 0;
    emit changed();
}

void BuildingRun::showStill() {
    // Ends a live run first, so that a late answer cannot overwrite the fixed figures.
    cancel();
    at_ = kSteps;
    failed_.reset();
    rawFailure_.reset();
    const auto& app = model_.app();
    detail_ = {{"app", QString::fromStdString(app && app->genre ? *app->genre : std::string())},
               {"keywords", "10 words"},
               {"rivals", "10 apps"},
               {"countries", "38"},
               {"ranks", "6 in top 10"}};
    emit changed();
}

void BuildingRun::send(std::uint64_t generation) {
    const std::string key = AddAppModel::steps()[at_].key;
    // The storefront is read afresh: the "app" step may have moved it.
    auto reply = feeds_.run<AddStepResult>({"add-app", key, pick_, "--cc", model_.cc()}, "kw_engine.py");
    Feed::deliver(
        std::move(reply), this,
        [this, generation, key](AddStepResult result) {
            if (!current(generation)) return;
            apply(key, result);
            ++at_;
            emit changed();
            if (at_ < kSteps) send(generation);
            else list(generation);
        },
        [this, generation](std::exception_ptr failure) {
            if (!current(generation)) return;
            // at_ is left alone, so the failed step is the one that start() repeats.
            generation_ = 0;
            rawFailure_ = Feed::describe(failure);
            failed_ = QString::fromStdString(UserMessage::plain(failure));
            emit changed();
        });
}

void BuildingRun::apply(const std::string& key, const AddStepResult& reply) {
    if (key == "app") {
        if (reply.cc && *reply.cc != model_.cc()) model_.setCc(*reply.cc);
        const auto& old = model_.app();
        if (reply.name && old) {
            // The id and genre are kept from the pick, as the reply supplies only a name and an
            // icon here. If the reply's icon is missing or has no scheme, the old one stays.
            OnboardingPick pick{pick_, *reply.name, old->genre, iconURL(reply.icon)};
            if (!pick.icon) pick.icon = old->icon;
            model_.setApp(pick);
        }
        const auto& now = model_.app();
        detail_[key] = now && now->genre ? QString::fromStdString(*now->genre) : QStringLiteral("Found");
    } else if (key == "keywords") {
        // A count missing from the reply becomes 0, so the step still finishes and reads "0
        // words"; the steps below do the same.
        model_.setKeywords(static_cast<int>(reply.keywords.value_or(0)));
        detail_[key] = QString::number(model_.keywords()) + " words";
    } else if (key == "rivals") {
        model_.setRivals(static_cast<int>(reply.rivals.value_or(0)));
        detail_[key] = QString::number(model_.rivals()) + " apps";
    } else if (key == "countries") {
        model_.setCountries(static_cast<int>(reply.countries.value_or(0)));
        detail_[key] = QString::number(model_.countries());
    } else {
        // Takes whatever key is left over, which showStill() calls "ranks"; a new step needs its
        // own branch above.
        model_.setTop10(static_cast<int>(reply.top10.value_or(0)));
        detail_[key] = QString::number(model_.top10()) + " in top 10";
    }
}

void BuildingRun::list(std::uint64_t generation) {
    auto moveOn = [this, generation] {
        later_(kSettle, this, [this, generation] {
            // Asked again after the 700 ms, because a cancel or another pick may have come during
            // the pause.
            if (!current(generation)) return;
            // Cleared before the signals, so that listeners see running() as false and may start a
            // new run.
            generation_ = 0;
            emit changed();
            emit finished();
        });
    };
    auto reply = feeds_.run<KWList>({"list", pick_, model_.cc()}, "kw_engine.py");
    Feed::deliver(
        std::move(reply), this,
        [this, generation, moveOn](KWList result) {
            if (!current(generation)) return;
            model_.setTerms(result.terms.value_or(std::vector<TrackedTerm>{}));
            moveOn();
        },
        [this, generation, moveOn](std::exception_ptr) {
            if (!current(generation)) return;
            // The plan shows without keywords; the list is read again on the board.
            model_.setTerms({});
            moveOn();
        });
}
