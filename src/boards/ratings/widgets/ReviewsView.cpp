/*
 * Loads the reviews feed and builds a fresh board over one long-lived model each time the loader
 * asks for content. The model's onSent callback starts a reload.
 */
#include "boards/ratings/widgets/ReviewsView.h"

#include <QVBoxLayout>

#include "boards/ratings/widgets/ReviewsBody.h"
#include "ui/kit/UiContext.h"

ReviewsView::ReviewsView(FeedRunner* feeds, QWidget* parent) : QWidget(parent), model_(feeds) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    loader_ = new Loader<ReviewsFeed>(
        {"reviews"}, "feed.py",
        [this](const ReviewsFeed& feed, std::function<void()>) -> QWidget* {
            model_.setFeed(feed.reviews.value_or(std::vector<Review>{}), feed.errors.value_or(std::vector<std::string>{}));
            return new ReviewsBody(model_, UiContext::of(this));
        },
        this, feeds);
    model_.onSent = [loader = loader_] { loader->reload(); };
    // A reload that fails keeps the board; the board says why it did not change.
    connect(loader_, &LoaderView::outcomeApplied, this, [this] {
        // The error goes to the model just while content is showing; otherwise the model's load
        // failure is cleared.
        model_.setLoadFailure(loader_->shown() == LoaderView::Shown::content ? loader_->error() : std::nullopt);
    });
    column->addWidget(loader_);
}

// Found by searching the loader's children, so it is null until a board exists.
ReviewsBody* ReviewsView::body() const { return loader_->findChild<ReviewsBody*>(); }
