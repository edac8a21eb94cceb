#pragma once
// The review list: a view over the visible reviews with one drawn row per
// review; a click picks the review for the detail pane.

#include <unordered_map>

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

#include "boards/ratings/ReviewsModel.h"
#include "boards/ratings/widgets/ReviewPieces.h"

class ReviewListModel : public QAbstractListModel {
public:
    explicit ReviewListModel(const ReviewsModel& board, QObject* parent = nullptr);
    // Takes the board's visible reviews anew.
    void refresh();
    const ReviewRefs& rows() const { return rows_; }
    ReviewLineInputs line(int row) const;
    // The row's height at `width`, remembered per review until the feed or the width changes.
    double height(int row, double width) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const ReviewsModel& board_;
    ReviewRefs rows_;
    mutable std::unordered_map<const Review*, double> heights_;
    mutable double heightsWidth_ = -1;
    std::uint64_t heightsFeed_ = 0;
};

class ReviewLineDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};

class ReviewList : public QListView {
public:
    ReviewList(ReviewsModel& board, QWidget* parent = nullptr);
    ReviewListModel& rows() { return rows_; }
    void refresh();

protected:
    void paintEvent(QPaintEvent* event) override;
    // The arrows pick the review they move to, as a click does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    ReviewsModel& board_;
    ReviewListModel rows_;
    ReviewLineDelegate delegate_;
};
