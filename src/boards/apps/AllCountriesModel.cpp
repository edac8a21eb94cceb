/*
 * Keeps one app's countries request and sorts its outcome into body, error or skeleton. The first
 * appearance, a retry, a new reload token and a change of this app's data all end in load(), which
 * emits changed before settled.
 */
#include "boards/apps/AllCountriesModel.h"

#include <utility>

#include "feeds/DataChanges.h"
#include "feeds/FeedRunner.h"

AllCountriesModel::AllCountriesModel(AppRow app, FeedRunner* feeds, QObject* parent)
    : QObject(parent), app_(std::move(app)), feeds_(feeds ? feeds : &FeedRunner::shared()) {
    // Every country's keywords and ranks are on show, so any change of this app's reloads.
    connect(&feeds_->changes(), &DataChanges::changed, this, [this](const DataChange& change) {
        if (reply_.appeared() && change.touches(app_.id)) load();
    });
}

void AllCountriesModel::appear() {
    if (reply_.appear()) load();
}

void AllCountriesModel::retry() {
    reply_.bump();
    load();
}

void AllCountriesModel::reloadTokenChanged(std::int64_t token) {
    if (reply_.tokenChanged(token)) retry();
}

AllCountriesModel::Shown AllCountriesModel::shown() const {
    // A good reply is tested first, so a failure held beside it does not replace the body. Without
    // either, an empty message means that nothing has come back yet.
    if (feed() && feed()->ok) return Shown::body;
    return message().empty() ? Shown::skeleton : Shown::error;
}

std::string AllCountriesModel::message() const {
    if (failed()) return *failed();
    if (feed() && feed()->error) return *feed()->error;
    return {};
}

void AllCountriesModel::load() {
    reply_.load(feeds_->run<CountriesFeed>({"countries", app_.id}, "today.py"), this, [this] {
        emit changed();
        emit settled();
    });
}
