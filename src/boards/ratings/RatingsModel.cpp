#include "boards/ratings/RatingsModel.h"

#include <utility>

#include "feeds/FeedRunner.h"

RatingsModel::RatingsModel(AppRow app, std::string cc, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), feeds_(feeds ? feeds : &FeedRunner::shared()) {}

RatingsModel::~RatingsModel() {
    if (running_.isRunning()) running_.cancel();
}

void RatingsModel::appear() {
    if (appeared_) return;
    appeared_ = true;
    load();
}

void RatingsModel::retry() {
    ++tick_;
    load();
}

void RatingsModel::reloadTokenChanged(std::int64_t token) {
    const bool first = !reloadToken_;
    if (reloadToken_ == token) return;
    reloadToken_ = token;
    if (!first && appeared_) retry();
}

void RatingsModel::setSort(RatingsSort sort) {
    if (sort == sort_) return;
    sort_ = sort;
    emit changed();
}

std::vector<RivalRow> RatingsModel::rows() const {
    if (!feed_) return {};
    return RatingsRules::counted(feed_->rows.value_or(std::vector<RivalRow>{}));
}

RatingsModel::Shown RatingsModel::shown() const {
    if (feed_) return Shown::body;
    return failed_ ? Shown::error : Shown::skeleton;
}

void RatingsModel::load() {
    // A newer tick supersedes the load under way.
    if (running_.isRunning()) running_.cancel();
    const int generation = ++generation_;
    running_ = feeds_->run<RivalsFeed>({"rivals", app_.id, cc_}, "kw_engine.py");
    Feed::deliver(
        running_, this,
        [this, generation](RivalsFeed record) {
            if (generation != generation_) return;
            feed_ = std::move(record);
            failed_.reset();
            emit changed();
            emit settled();
        },
        [this, generation](std::exception_ptr failure) {
            if (generation != generation_) return;
            // A failed reload leaves the earlier reply on screen.
            failed_ = Feed::describe(failure);
            emit changed();
            emit settled();
        });
}
