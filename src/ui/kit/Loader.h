#pragma once
// The generic feed loader view: asks the feed runner for one record and shows
// a skeleton while none has come, the content once one has, and an error box
// with Retry when the first load fails. A failed reload keeps the content.
// Every load carries a generation; an outcome older than the newest load is
// dropped, and a cancelled load shows nothing.

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include <QFuture>
#include <QPointer>
#include <QWidget>

#include "engine/Engine.h"
#include "feeds/FeedRunner.h"

class QStackedLayout;
class Skeleton;

class LoaderView : public QWidget {
    Q_OBJECT
public:
    enum class Shown { skeleton, error, content };

    LoaderView(Engine::Command args, std::string script, QWidget* parent);

    // Loads once more (the content's reload action, Retry, a raised token).
    void reload();
    int tick() const { return tick_; }
    // The root view's reload counter: a change reloads, the first value does not.
    void setReloadToken(int token);
    // Hands the token to every loader below `root`.
    static void raiseReloadToken(QWidget* root, int token);

    Shown shown() const { return shown_; }
    // The raw message of the last failed load, if any.
    const std::optional<std::string>& error() const { return error_; }

signals:
    void outcomeApplied();

protected:
    const Engine::Command& args() const { return args_; }
    const std::string& script() const { return script_; }
    bool current(int generation) const { return generation == generation_; }
    // Starts the request of load `generation`; its outcome comes back through
    // applyRecord or applyFailure.
    virtual void startLoad(int generation) = 0;
    virtual QWidget* buildContent() = 0;
    void applyRecord(int generation);
    void applyFailure(int generation, std::exception_ptr failure);
    void showEvent(QShowEvent* event) override;

private:
    void load();
    void present();

    Engine::Command args_;
    std::string script_;
    QStackedLayout* stack_;
    Skeleton* skeleton_;
    QPointer<QWidget> errorBox_;
    QPointer<QWidget> content_;
    bool hasValue_ = false;
    std::optional<std::string> error_;
    int tick_ = 0;
    int generation_ = 0;
    bool started_ = false;
    std::optional<int> reloadToken_;
    Shown shown_ = Shown::skeleton;
};

template <class Record>
class Loader : public LoaderView {
public:
    using Content = std::function<QWidget*(const Record&, std::function<void()> reload)>;

    // `runner` defaults to the program's feed runner.
    Loader(Engine::Command args, std::string script, Content content, QWidget* parent = nullptr,
           FeedRunner* runner = nullptr)
        : LoaderView(std::move(args), std::move(script), parent), content_(std::move(content)),
          runner_(runner ? runner : &FeedRunner::shared()) {}

    const std::optional<Record>& value() const { return value_; }

protected:
    void startLoad(int generation) override {
        if (running_.isRunning()) running_.cancel();
        running_ = runner_->run<Record>(args(), script());
        Feed::deliver(
            running_, this,
            [this, generation](Record record) {
                if (!current(generation)) return;
                value_ = std::move(record);
                applyRecord(generation);
            },
            [this, generation](std::exception_ptr failure) { applyFailure(generation, failure); });
    }

    QWidget* buildContent() override {
        return content_(*value_, [self = QPointer<LoaderView>(this)] {
            if (self) self->reload();
        });
    }

private:
    Content content_;
    FeedRunner* runner_;
    std::optional<Record> value_;
    QFuture<Record> running_;
};
