#include "boards/watch/WatchModel.h"

#include <utility>

#include "feeds/FeedRunner.h"
#include "ui/kit/UserMessage.h"

WatchModel::WatchModel(AppRow app, std::string cc, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), feeds_(feeds ? feeds : &FeedRunner::shared()) {}

WatchModel::~WatchModel() {
    if (running_.isRunning()) running_.cancel();
}

void WatchModel::appear() {
    if (appeared_) return;
    appeared_ = true;
    load();
}

void WatchModel::setDays(std::int64_t days) {
    if (days != 7 && days != 30 && days != 90) return;
    if (days == days_) return;
    days_ = days;
    emit changed();
    load();
}

void WatchModel::retry() { bump(); }

void WatchModel::reloadTokenChanged(std::int64_t token) {
    const bool first = !reloadToken_;
    if (reloadToken_ == token) return;
    reloadToken_ = token;
    if (!first && appeared_) bump();
}

void WatchModel::bump() {
    ++tick_;
    load();
}

bool WatchModel::hasEvents() const { return feed_ && feed_->rows && !feed_->rows->empty(); }

bool WatchModel::showsPeriod() const {
    if (!feed_) return false;
    return hasEvents() || feed_->rivals.value_or(0) > 0;
}

WatchModel::Shown WatchModel::shown() const {
    if (feed_) return Shown::body;
    return failed_ ? Shown::error : Shown::skeleton;
}

void WatchModel::load() {
    // A new period or tick supersedes the load under way.
    if (running_.isRunning()) running_.cancel();
    const int generation = ++generation_;
    running_ = feeds_->run<WatchFeed>({"watch", app_.id, "--days", std::to_string(days_), "--cc", cc_}, "kw_engine.py");
    Feed::deliver(
        running_, this,
        [this, generation](WatchFeed record) {
            if (generation != generation_) return;
            feed_ = std::move(record);
            failed_.reset();
            emit changed();
            emit settled();
        },
        [this, generation](std::exception_ptr failure) {
            if (generation != generation_) return;
            failed_ = Feed::describe(failure);
            emit changed();
            emit settled();
        });
}

void WatchModel::addRivals() {
    if (adding_) return;
    adding_ = true;
    addFailed_.reset();
    emit changed();
    auto search = feeds_->run<AddStepResult>({"add-app", "rivals", app_.id, "--cc", cc_}, "kw_engine.py");
    Feed::deliver(
        std::move(search), this,
        [this](AddStepResult result) {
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
