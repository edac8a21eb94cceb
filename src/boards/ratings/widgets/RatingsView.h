#pragma once
// The board of the Ratings section for one app and storefront: the skeleton
// while the first reply loads, the error panel when it failed, else the body.

#include <string>

#include <QPointer>
#include <QWidget>

#include "boards/ratings/RatingsModel.h"
#include "feeds/AppRecords.h"

class FeedRunner;
class RatingsBody;

class RatingsView : public QWidget {
    Q_OBJECT
public:
    // `feeds` defaults to the program's feed runner.
    RatingsView(AppRow app, std::string cc, FeedRunner* feeds = nullptr, QWidget* parent = nullptr);

    RatingsModel& model() { return model_; }
    // The content on show: a Skeleton, a WatchError or the RatingsBody.
    QWidget* content() const { return content_; }
    RatingsBody* body() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    RatingsModel model_;
    QPointer<QWidget> content_;
    RatingsModel::Shown shown_ = RatingsModel::Shown::skeleton;
};
