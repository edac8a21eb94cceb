#pragma once
// The all-countries board as the window shows it: the skeleton while the
// first reply loads, the error panel while no good reply exists, else the
// body. A failed reload keeps the body on screen.

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "boards/apps/AllCountriesModel.h"
#include "boards/apps/widgets/AllCountriesBody.h"

class FeedRunner;

class AllCountriesView : public QWidget {
    Q_OBJECT
public:
    // `feeds` defaults to the program's feed runner.
    AllCountriesView(AppRow app, std::string cc, AllCountriesBody::Actions actions, FeedRunner* feeds = nullptr,
                     QWidget* parent = nullptr);

    AllCountriesModel& model() { return model_; }
    // A Skeleton, a WatchError or the AllCountriesBody.
    QWidget* content() const { return content_; }
    AllCountriesBody* body() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    AllCountriesModel model_;
    std::string cc_;
    AllCountriesBody::Actions actions_;
    QPointer<QWidget> content_;
    std::optional<CountriesFeed> drawn_;
    AllCountriesModel::Shown shown_ = AllCountriesModel::Shown::skeleton;
};
