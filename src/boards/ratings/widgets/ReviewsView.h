#pragma once
// The Reviews section of the window: the reviews feed through the loader,
// then the board over a model that keeps its filters, pick, skips and
// draft across reloads.

#include <QWidget>

#include "boards/ratings/ReviewsModel.h"
#include "feeds/ListingRecords.h"
#include "ui/kit/Loader.h"

class FeedRunner;
class ReviewsBody;

class ReviewsView : public QWidget {
    Q_OBJECT
public:
    // `feeds` defaults to the program's feed runner.
    explicit ReviewsView(FeedRunner* feeds = nullptr, QWidget* parent = nullptr);

    ReviewsModel& model() { return model_; }
    Loader<ReviewsFeed>* loader() const { return loader_; }
    ReviewsBody* body() const;

private:
    ReviewsModel model_;
    Loader<ReviewsFeed>* loader_;
};
