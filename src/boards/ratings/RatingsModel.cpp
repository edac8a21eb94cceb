/*
 * Runs the rivals request of one app and storefront through reply_: the first appear, Retry and a
 * reload token that reply_ reports as changed all end in load(), and the widgets read the outcome
 * through shown(), feed() and failed().
 */
#include "boards/ratings/RatingsModel.h"

#include <utility>

#include "feeds/FeedRunner.h"

RatingsModel::RatingsModel(AppRow app, std::string cc, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), cc_(std::move(cc)), feeds_(feeds ? feeds : &FeedRunner::shared()) {}

void RatingsModel::appear() {
    if (reply_.appear()) load();
}

void RatingsModel::retry() {
    reply_.bump();
    load();
}

void RatingsModel::reloadTokenChanged(std::int64_t token) {
    if (reply_.tokenChanged(token)) retry();
}

void RatingsModel::setSort(RatingsSort sort) {
    if (sort == sort_) return;
    sort_ = sort;
    emit changed();
}

std::vector<RivalRow> RatingsModel::rows() const {
    if (!feed()) return {};
    return RatingsRules::counted(feed()->rows.value_or(std::vector<RivalRow>{}));
}

// A feed wins over a failure, so the error panel appears just when reply_ holds a failure and no
// feed.
RatingsModel::Shown RatingsModel::shown() const {
    if (feed()) return Shown::body;
    return failed() ? Shown::error : Shown::skeleton;
}

void RatingsModel::load() {
    reply_.load(feeds_->run<RivalsFeed>({"rivals", app_.id, cc_}, "kw_engine.py"), this, [this] {
        emit changed();
        emit settled();
    });
}
