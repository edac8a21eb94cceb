/*
 * Feeds the board's visible reviews to a list view and reports picks back to the board. The list
 * model keeps a snapshot of review pointers that changes only on refresh(), together with a cache
 * of row heights. The delegate takes heights and row state from that model and leaves drawing and
 * tooltips to the shared row functions. Clicks and arrow keys both end in the board's pick(), and
 * the selected look comes from the board's state, not from the view's own selection.
 */
#include "boards/ratings/widgets/ReviewList.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "ui/kit/FocusRing.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Theme.h"

namespace {
// A private role that carries the review's id from an index to pick(), apart from the text roles.
constexpr int kReviewRole = Qt::UserRole + 1;
}

ReviewListModel::ReviewListModel(const ReviewsModel& board, QObject* parent)
    : QAbstractListModel(parent), board_(board) {}

// The reset surrounds the swap of the rows, so the view drops its old indexes and measures again.
void ReviewListModel::refresh() {
    beginResetModel();
    rows_ = board_.visible();
    // A new feed moves every review; a filter change keeps them where they were.
    if (board_.feedGeneration() != heightsFeed_) {
        // Heights are keyed by address. A new feed may reuse an address for a different review,
        // which would then get the old one's height.
        heights_.clear();
        heightsFeed_ = board_.feedGeneration();
    }
    endResetModel();
}

// One width is cached at a time. Going from 400 to 500 and back measures the rows again both
// times, while calls at the same width measure a review once.
double ReviewListModel::height(int row, double width) const {
    if (width != heightsWidth_) {
        heights_.clear();
        heightsWidth_ = width;
    }
    const Review* review = rows_.at(std::size_t(row));
    // A single lookup both finds and inserts; the placeholder 0.0 is replaced at once when the
    // entry is new.
    auto [it, fresh] = heights_.try_emplace(review, 0.0);
    if (fresh) it->second = reviewLineHeight(*review, width);
    return it->second;
}

// Worked out at each call and not stored, so a repaint shows a changed selection or skip without a
// model reset.
ReviewLineInputs ReviewListModel::line(int row) const {
    const Review* review = rows_.at(std::size_t(row));
    const auto& state = board_.state();
    return {review, ReviewsRules::needsReply(*review, state.skipped), state.sel == review->id};
}

int ReviewListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(rows_.size()); }

QVariant ReviewListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= int(rows_.size())) return {};
    const Review& review = *rows_[std::size_t(index.row())];
    if (role == kReviewRole) return QString::fromStdString(review.id);
    // A review without a title is announced by its body, so a row is not read out as blank when it
    // has text.
    if (role == Qt::AccessibleTextRole || role == Qt::DisplayRole)
        return QString::fromStdString(review.title.empty() ? review.body : review.title);
    return {};
}

// The cast, here and in the other delegate methods, relies on the view using ReviewListModel
// directly; a proxy model in between would break it.
void ReviewLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const ReviewListModel*>(index.model());
    paintReviewLine(*painter, option.rect, rows->line(index.row()), Theme::of(option.widget));
}

QSize ReviewLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* rows = static_cast<const ReviewListModel*>(index.model());
    // Without a widget to ask, the row is measured at a width of 400.
    const double width = option.widget ? option.widget->width() : 400;
    return {int(width), int(rows->height(index.row(), width))};
}

bool ReviewLineDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                   const QModelIndex& index) {
    const auto* rows = static_cast<const ReviewListModel*>(index.model());
    const QString tip = reviewLineTip(option.rect, rows->line(index.row()), event->pos());
    // Where the row has no tip of its own, the standard handling takes over.
    if (tip.isEmpty()) return QStyledItemDelegate::helpEvent(event, view, option, index);
    QToolTip::showText(event->globalPos(), tip.toHtmlEscaped(), view);
    return true;
}

// The model and delegate are members that also have the list as parent. Members are destroyed
// before the base class deletes its children, so neither is deleted twice. The board must outlive
// the list.
ReviewList::ReviewList(ReviewsModel& board, QWidget* parent)
    : QListView(parent), board_(board), rows_(board, this), delegate_(this) {
    setModel(&rows_);
    setItemDelegate(&delegate_);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    // Rows are measured a batch at a time, so a long list shows its top at once.
    setLayoutMode(QListView::Batched);
    setBatchSize(64);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(this);
    FocusRing::oneTabStop(this);
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    viewport()->setAutoFillBackground(false);
    setToolTip(QStringLiteral("Written reviews from App Store Connect; star-only ratings are in Ratings. Nothing is "
                              "sent until you press Send."));
    // It only sets: clicking the picked row keeps it picked.
    connect(this, &QListView::clicked, this,
            [this](const QModelIndex& index) { board_.pick(index.data(kReviewRole).toString().toStdString()); });
    rows_.refresh();
}

void ReviewList::refresh() { rows_.refresh(); }

// The base class moves the current index first. Comparing before and after means that a key which
// moves nothing, such as Up on the first row, does not pick again.
void ReviewList::keyPressEvent(QKeyEvent* event) {
    const QModelIndex before = currentIndex();
    QListView::keyPressEvent(event);
    const QModelIndex now = currentIndex();
    if (now.isValid() && now != before) board_.pick(now.data(kReviewRole).toString().toStdString());
}

void ReviewList::paintEvent(QPaintEvent* event) {
    // The rows are drawn first, so the outline lies over their edges. It is painted on the
    // viewport and therefore stays in place while the rows scroll.
    QListView::paintEvent(event);
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(viewport()->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}
