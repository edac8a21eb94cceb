/*
 * Runs the watch report and the rival search as commands and holds their results for the widgets.
 * First show, period change, retry and new reload token all end in load(), whose reply object
 * keeps the report or the failure. A finished search reloads the report as well.
 */
#include "boards/watch/WatchModel.h"

#include <utility>

#include "feeds/FeedRunner.h"
#include "ui/kit/UserMessage.h"

// The runner is borrowed, so it must outlive the model.
WatchModel::WatchModel(AppRow app, std::string cc, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), feeds_(feeds ? feeds : &FeedRunner::shared()) {}

void WatchModel::appear() {
    if (reply_.appear()) load();
}

void WatchModel::setDays(std::int64_t days) {
    if (days != 7 && days != 30 && days != 90) return;
    if (days == days_) return;
    days_ = days;
    // Sent before the reply arrives, so the picker can show the new period at once.
    emit changed();
    load();
}

void WatchModel::retry() { bump(); }

void WatchModel::reloadTokenChanged(std::int64_t token) {
    if (reply_.tokenChanged(token)) bump();
}

void WatchModel::bump() {
    reply_.bump();
    load();
}

bool WatchModel::hasEvents() const { return feed() && feed()->rows && !feed()->rows->empty(); }

bool WatchModel::showsPeriod() const {
    if (!feed()) return false;
    return hasEvents() || feed()->rivals.value_or(0) > 0;
}

// A held report wins over a failure.
WatchModel::Shown WatchModel::shown() const {
    if (feed()) return Shown::body;
    return failed() ? Shown::error : Shown::skeleton;
}

void WatchModel::load() {
    // A new period or tick supersedes the load under way.
    reply_.load(
        feeds_->run<WatchFeed>({"watch", app_.id, "--days", std::to_string(days_), "--cc", cc_}, "kw_engine.py"), this,
        [this] {
            emit changed();
            emit settled();
        });
}

void WatchModel::addRivals() {
    // One search at a time; a second click is ignored.
    if (adding_) return;
    adding_ = true;
    addFailed_.reset();
    emit changed();
    auto search = feeds_->run<AddStepResult>({"add-app", "rivals", app_.id, "--cc", cc_}, "kw_engine.py");
    Feed::deliver(
        std::move(search), this,
        [this](AddStepResult result) {
            // Zero or a missing count sets the message, yet the report still reloads; settled then
            // comes from that load.
            if (result.rivals.value_or(0) == 0) addFailed_ = kNobodyFound;
            adding_ = false;
            emit changed();
            bump();
        },
        [this](std::exception_ptr failure) {
            addFailed_ = UserMessage::plain(failure);
            adding_ = false;
            emit changed();
            emit settled();
        });
}
