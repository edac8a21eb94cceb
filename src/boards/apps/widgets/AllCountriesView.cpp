#include "boards/apps/widgets/AllCountriesView.h"

#include <QVBoxLayout>

#include "feeds/FeedRecord.h"
#include "ui/kit/StatusViews.h"

AllCountriesView::AllCountriesView(AppRow app, std::string cc, AllCountriesBody::Actions actions, FeedRunner* feeds,
                                   QWidget* parent)
    : QWidget(parent), model_(std::move(app), feeds), cc_(std::move(cc)), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AllCountriesModel::changed, this, &AllCountriesView::render);
    render();
}

AllCountriesBody* AllCountriesView::body() const { return qobject_cast<AllCountriesBody*>(content_.data()); }

void AllCountriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.appear();
}

void AllCountriesView::render() {
    const auto shown = model_.shown();
    // The body keeps its search and sort while the same reply stays.
    const bool sameFeed = drawn_ && model_.feed() && FeedRecord::equal(*drawn_, *model_.feed());
    if (content_ && shown == shown_ && (shown != AllCountriesModel::Shown::body || sameFeed)) return;
    QWidget* next = nullptr;
    switch (shown) {
        case AllCountriesModel::Shown::skeleton: next = new Skeleton(this); break;
        case AllCountriesModel::Shown::error:
            next = new WatchError(model_.message(), [this] { model_.retry(); }, this, QString("Couldn't load your countries"));
            break;
        case AllCountriesModel::Shown::body:
            drawn_ = model_.feed();
            next = new AllCountriesBody(model_.app(), *model_.feed(), cc_, actions_, this);
            break;
    }
    shown_ = shown;
    layout()->addWidget(next);
    if (content_) {
        layout()->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = next;
}
