#include "boards/apps/AllCountriesModel.h"

#include <utility>

#include "feeds/FeedRunner.h"

AllCountriesModel::AllCountriesModel(AppRow app, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), feeds_(feeds ? feeds : &FeedRunner::shared()) {}

AllCountriesModel::~AllCountriesModel() {
    if (running_.isRunning()) running_.cancel();
}

void AllCountriesModel::appear() {
    if (appeared_) return;
    appeared_ = true;
    load();
}

void AllCountriesModel::retry() {
    ++tick_;
    load();
}

void AllCountriesModel::reloadTokenChanged(std::int64_t token) {
    const bool first = !reloadToken_;
    if (reloadToken_ == token) return;
    reloadToken_ = token;
    if (!first && appeared_) retry();
}

AllCountriesModel::Shown AllCountriesModel::shown() const {
    if (feed_ && feed_->ok) return Shown::body;
    return message().empty() ? Shown::skeleton : Shown::error;
}

std::string AllCountriesModel::message() const {
    if (failed_) return *failed_;
    if (feed_ && feed_->error) return *feed_->error;
    return {};
}

void AllCountriesModel::load() {
    // A new tick supersedes the load under way; its end, cancelled or not, is dropped.
    if (running_.isRunning()) running_.cancel();
    const int generation = ++generation_;
    running_ = feeds_->run<CountriesFeed>({"countries", app_.id}, "today.py");
    Feed::deliver(
        running_, this,
        [this, generation](CountriesFeed record) {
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
