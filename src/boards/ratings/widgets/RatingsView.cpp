/*
 * Shows one of three widgets for the state of the ratings model and swaps them when the model
 * reports a change. The constructor connects to that signal and renders once, so there is content
 * before the first show; showing the view then calls the model's appear. A render compares the
 * wanted state with the one last drawn, and either keeps the widget or retires it and builds
 * another.
 */
#include "boards/ratings/widgets/RatingsView.h"

#include <QVBoxLayout>

#include "boards/ratings/widgets/RatingsBody.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/StatusViews.h"

RatingsView::RatingsView(AppRow app, std::string cc, FeedRunner* feeds, QWidget* parent)
    : QWidget(parent), model_(std::move(app), std::move(cc), feeds) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    connect(&model_, &RatingsModel::changed, this, &RatingsView::render);
    render();
}

RatingsBody* RatingsView::body() const { return qobject_cast<RatingsBody*>(content_.data()); }

void RatingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.appear();
}

void RatingsView::render() {
    const RatingsModel::Shown shown = model_.shown();
    if (content_ && shown == shown_ && shown == RatingsModel::Shown::body) {
        // The body stays, with its sort and icons; only new rows replace the old.
        body()->setSort(model_.sort());
        body()->setRows(model_.rows());
        return;
    }
    if (content_ && shown == shown_ && shown == RatingsModel::Shown::skeleton) return;
    // An unchanged error state still gets here, unlike body and skeleton, so its panel is rebuilt
    // with the model's present failure.
    retireContent(content_);
    shown_ = shown;
    QWidget* next = nullptr;
    switch (shown) {
        case RatingsModel::Shown::skeleton: next = new Skeleton(this); break;
        case RatingsModel::Shown::error: next = new WatchError(*model_.failed(), [this] { model_.retry(); }, this); break;
        case RatingsModel::Shown::body: {
            auto* board = new RatingsBody(model_.rows(), model_.cc(), std::nullopt, RatingsRules::today(), this);
            board->setSort(model_.sort());
            connect(board, &RatingsBody::sortChanged, &model_, &RatingsModel::setSort);
            next = board;
            break;
        }
    }
    content_ = next;
    static_cast<QVBoxLayout*>(layout())->addWidget(next, 1);
    FocusRing::readingOrder(this);
}
