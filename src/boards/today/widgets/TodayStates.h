#pragma once
// What stands in for the Today board's cards: the pulsing skeleton while the
// feed loads, the empty state, and the error panel with Retry and details.

#include <functional>
#include <string>

#include <QWidget>

#include "ui/kit/BoardLayout.h"

class QLabel;
class QPushButton;
class QVariantAnimation;

// Event and app columns of the board's two grids.
struct TodayColumns {
    int events = 0;
    int apps = 0;
};
TodayColumns todayColumns(WidthClass wc, double boardWidth);

class TodaySkeleton : public QWidget {
    Q_OBJECT
public:
    explicit TodaySkeleton(QWidget* parent = nullptr);
    double opacity() const { return opacity_; }
    // The placeholders of each grid: two rows of its columns.
    TodayColumns placeholders() const;
    // Cards of the header row: one in compact, else four.
    int headerCards() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    double opacity_ = 1.0;
    QVariantAnimation* pulse_ = nullptr;
};

class TodayEmpty : public QWidget {
    Q_OBJECT
public:
    explicit TodayEmpty(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
};

class TodayError : public QWidget {
    Q_OBJECT
public:
    TodayError(const std::string& message, std::function<void()> retry, QWidget* parent = nullptr);
    bool detailsShown() const { return details_; }
    QPushButton* retryButton() const { return retryButton_; }
    QPushButton* detailsButton() const { return detailsButton_; }
    QLabel* messageLabel() const { return message_; }
    QLabel* causeLabel() const { return cause_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void toggleDetails();
    bool details_ = false;
    QPushButton* retryButton_;
    QPushButton* detailsButton_;
    QLabel* message_;
    QLabel* cause_;
};
