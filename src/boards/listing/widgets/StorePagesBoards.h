#pragma once
// The store pages boards: the screenshot sets of each version in the
// storefront's locale, the custom product pages, and the product page
// optimisation tests, each with the listing tests beside them when the
// producer has any. Each loads one feed of the external feed producer.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QFuture>
#include <QImage>
#include <QWidget>

#include "feeds/AppRecords.h"
#include "feeds/StorePageRecords.h"

class FeedRunner;
class QThreadPool;

// One screenshot, loaded off the GUI thread from its address; a rounded
// placeholder stands until it has come, and stays when it cannot.
class ShotImage : public QWidget {
    Q_OBJECT
public:
    ShotImage(std::string url, QWidget* parent = nullptr);
    ~ShotImage() override;
    bool loaded() const { return !image_.isNull(); }
    // Whether a load was started (never in a snapshot or for a non-address).
    bool requested() const { return requested_; }
    QSize sizeHint() const override { return {180, 390}; }
    // The pool all screenshots share, so only a few download at once.
    static QThreadPool& pool();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent*) override;

signals:
    void finished();

private:
    std::string url_;
    QImage image_;
    bool requested_ = false;
    QFuture<std::optional<QImage>> loading_;
};

class ShotsBody : public QWidget {
    Q_OBJECT
public:
    ShotsBody(const ShotsFeed& feed, const std::string& locale, std::function<void()> refresh, QWidget* parent = nullptr);
};

class CPPBody : public QWidget {
    Q_OBJECT
public:
    CPPBody(const CPPFeed& feed, std::function<void()> refresh, QWidget* parent = nullptr);
};

class PPOBody : public QWidget {
    Q_OBJECT
public:
    PPOBody(const PPOFeed& feed, std::function<void()> refresh, QWidget* parent = nullptr);
};

// A divider, a title and the table of listing tests.
class LabList : public QWidget {
    Q_OBJECT
public:
    LabList(const std::string& title, const std::vector<LabTest>& tests, QWidget* parent = nullptr);
};

// The boards of the Screenshots, CPP and PPO sections. `runner` defaults to
// the program's feed runner.
class ShotsView : public QWidget {
    Q_OBJECT
public:
    ShotsView(const AppRow& app, const std::string& cc, QWidget* parent = nullptr, FeedRunner* runner = nullptr);
};

class CPPView : public QWidget {
    Q_OBJECT
public:
    explicit CPPView(const AppRow& app, QWidget* parent = nullptr, FeedRunner* runner = nullptr);
};

class PPOView : public QWidget {
    Q_OBJECT
public:
    explicit PPOView(const AppRow& app, QWidget* parent = nullptr, FeedRunner* runner = nullptr);
};
