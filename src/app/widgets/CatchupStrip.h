#pragma once
// The catch-up status card at the foot of the sidebar: title, a stop, show
// or retry control, a progress bar while ranks update, and a detail line.
// It takes no space while the catch-up has nothing to report.

#include <functional>

#include <QAbstractButton>
#include <QWidget>

#include "app/CatchupStatus.h"
#include "ui/kit/ActionButton.h"

class QLabel;
class QProgressBar;
class QPushButton;

// The round "stop" symbol button: a filled circle with a cross.
class StopButton : public QAbstractButton {
public:
    explicit StopButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {16, 16}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

class CatchupStrip : public QWidget {
public:
    CatchupStrip(CatchupStatus::Loop loop, std::function<void()> show, QWidget* parent = nullptr);

    CatchupStatus& status() { return status_; }
    void setNames(std::map<std::string, std::string> names);
    // The loop's phase changed: redraw, and restart the result's wait.
    void phaseChanged();

    QLabel* titleLabel() const { return title_; }
    QLabel* detailLabel() const { return detail_; }
    QProgressBar* progress() const { return bar_; }
    QAbstractButton* stopButton() const { return stop_; }
    // "Show" or "Retry" when offered.
    QPushButton* actionButton() const { return action_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void render();

    CatchupStatus status_;
    QWidget* card_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    QProgressBar* bar_ = nullptr;
    StopButton* stop_ = nullptr;
    ActionButton* action_ = nullptr;
};
