#pragma once
// The reviews board: summary tiles and the reply filter, the review list and
// the detail pane, and the navigation by app and topic (a side column on
// wide and medium boards, at the bottom on compact ones), laid out anew when
// a resize crosses into another width class. It draws the state of a
// ReviewsModel, which outlives reloads.

#include <functional>
#include <vector>

#include <QPointer>
#include <QWidget>

#include "boards/ratings/ReviewsModel.h"
#include "boards/ratings/widgets/ReviewPieces.h"
#include "boards/ratings/widgets/ReviewDetail.h"
#include "boards/ratings/widgets/ReviewList.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/UiContext.h"



class FailureLines;
class EmptyNote;
class QBoxLayout;

// The navigation column: "All apps", one row per app, the topic bar, five topic rows.
class ReviewsNav : public QWidget {
public:
    ReviewsNav(ReviewsModel& board, QWidget* parent = nullptr);
    // One tappable row and what a tap does.
    struct Row {
        ReviewNavRow look;
        QRectF rect;
        std::function<void()> tap;
        QString tip;
    };
    std::vector<Row> rows() const;
    QRectF topicBar() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {160, sizeHint().height()}; }
    // The row the arrows are on; Return or Space taps it.
    int current() const { return current_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool event(QEvent* event) override;

private:
    ReviewsModel& board_;
    int current_ = 0;
};

// "Needs reply", "All", "1–2 stars" side by side.
class ReplyFilterPicker : public QWidget {
public:
    ReplyFilterPicker(ReviewsModel& board, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {250, 24}; }
    void choose(int segment);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    ReviewsModel& board_;
};

class ReviewsBody : public QWidget {
    Q_OBJECT
public:
    ReviewsBody(ReviewsModel& board, const UiContext& context, QWidget* parent = nullptr);

    WidthClass widthClass() const { return wc_; }
    ReviewList* list() const { return list_; }
    ReviewDetail* detail() const { return detail_; }
    ReviewsNav* nav() const { return nav_; }
    ReplyFilterPicker* filter() const { return filter_; }
    QWidget* tiles() const { return tiles_; }
    FailureLines* failures() const { return failures_; }
    // What shows when the feed has no reviews at all; null otherwise.
    EmptyNote* empty() const { return empty_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The pieces, laid out for the width class.
    void build();
    void refresh();
    void showFailures();
    void rebuildTiles();

    ReviewsModel& board_;
    WidthClass wc_;
    UiContext context_;
    QWidget* content_ = nullptr;
    FailureLines* failures_ = nullptr;
    QWidget* tilesHolder_ = nullptr;
    QPointer<QWidget> tiles_;
    ReplyFilterPicker* filter_ = nullptr;
    ReviewList* list_ = nullptr;
    QBoxLayout* listRow_ = nullptr;
    QPointer<ReviewDetail> detail_;
    ReviewsNav* nav_ = nullptr;
    EmptyNote* empty_ = nullptr;
};
