#pragma once
// The all-countries board as the window shows it: the skeleton while the
// first reply loads, the error panel while no good reply exists, else the
// body. A failed reload keeps the body on screen. It enters fading in and
// rising a little; under reduced motion it only fades, in a snapshot neither.

#include <functional>
#include <string>

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include "boards/apps/AllCountriesModel.h"
#include "boards/apps/widgets/AllCountriesBody.h"

class FeedRunner;
class QGraphicsOpacityEffect;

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
    // The entrance while it runs (null before the first show, in a snapshot
    // and once it ended), and how far below its place the board is drawn.
    QVariantAnimation* entrance() const { return entrance_; }
    int entranceOffset() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void render();
    void enter();
    void stepEntrance(double progress);

    AllCountriesModel model_;
    std::string cc_;
    AllCountriesBody::Actions actions_;
    QPointer<QWidget> content_;
    std::optional<CountriesFeed> drawn_;
    AllCountriesModel::Shown shown_ = AllCountriesModel::Shown::skeleton;
    bool entered_ = false;
    bool slides_ = false;
    QPointer<QVariantAnimation> entrance_;
    QGraphicsOpacityEffect* fade_ = nullptr;
};
