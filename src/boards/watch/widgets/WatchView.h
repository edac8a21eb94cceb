#pragma once
// The board of the Watch section for one app and storefront: the period
// picker over the report's content, the skeleton while the first report
// loads, the error panel when it failed.

#include <functional>
#include <string>

#include <QPointer>
#include <QWidget>

#include "boards/watch/WatchModel.h"
#include "feeds/AppRecords.h"

class FeedRunner;
class WatchBody;

// "7 d", "30 d" and "90 d" side by side, one of them chosen.
class PeriodPicker : public QWidget {
public:
    PeriodPicker(std::function<void(std::int64_t)> pick, QWidget* parent = nullptr);
    void setDays(std::int64_t days);
    std::int64_t days() const { return days_; }
    // What a click on a segment does.
    void choose(int segment);
    QSize sizeHint() const override { return {180, 24}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void(std::int64_t)> pick_;
    std::int64_t days_ = 30;
};

class WatchView : public QWidget {
    Q_OBJECT
public:
    // `feeds` defaults to the program's feed runner.
    WatchView(AppRow app, std::string cc, FeedRunner* feeds = nullptr, QWidget* parent = nullptr);

    WatchModel& model() { return model_; }
    PeriodPicker* picker() const { return picker_; }
    QWidget* pickerRow() const { return pickerRow_; }
    // The content on show: a Skeleton, a WatchError or the WatchBody.
    QWidget* content() const { return content_; }
    WatchBody* body() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void render();

    WatchModel model_;
    QWidget* pickerRow_;
    PeriodPicker* picker_;
    QPointer<QWidget> content_;
    WatchModel::Shown shown_ = WatchModel::Shown::skeleton;
};
