/*
 * Builds the reviews board around one shared ReviewsModel. A click or key in the navigation column
 * or the reply filter is passed to the model, and the model's changed signal brings refresh() back
 * over the whole board. refresh() uses the widgets that build() makes, so build() has to run
 * first, both in the constructor and when a resize crosses into another width class. draftChanged
 * takes a shorter path and only syncs the detail pane. The navigation column works out its rows
 * afresh for painting, clicks, keys and tooltips, so all of these agree on one geometry.
 */
#include "boards/ratings/widgets/ReviewsBody.h"

#include <algorithm>

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QToolTip>
#include <QVBoxLayout>

#include "boards/ratings/widgets/ReviewDetail.h"
#include "boards/ratings/widgets/ReviewList.h"
#include "base/Text.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/RatingViews.h"
#include "ui/kit/ShortName.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UserMessage.h"

namespace {

// Rows repeat every 42 px, 40 of height plus the gap of 2. The topic bar block is 34 high: 12
// above the bar, 10 of bar and 12 below, the figures topicBar() and the tooltip zone use. Change
// them together.
constexpr double kNavPad = 10, kNavGap = 2, kTopicBarBlock = 34;

// Takes pointers that must stay valid for the call; an empty list gives 0.
int needsCount(const ReviewRefs& reviews, const std::set<std::string>& skipped) {
    int count = 0;
    for (const Review* review : reviews) count += ReviewsRules::needsReply(*review, skipped) ? 1 : 0;
    return count;
}

// The text format is fixed to plain because QLabel otherwise guesses, and a title or app name that
// looks like markup would be rendered instead of shown as written.
QLabel* plainLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// A tile: the content on the card colour, at least 74 high.
QWidget* tile(const QString& tip, QWidget* parent) {
    auto* card = new QWidget(parent);
    card->setObjectName("reviewTile");
    card->setMinimumHeight(74);
    card->setToolTip(tip.toHtmlEscaped());
    card->setAttribute(Qt::WA_StyledBackground);
    const Theme& theme = Theme::of(parent);
    // The id selector keeps the background off the labels and icons inside the card. HexArgb
    // carries the alpha of the theme colour into the style sheet; the default name would drop it.
    card->setStyleSheet(QString("#reviewTile { background: %1; border-radius: 12px; }").arg(theme.card.name(QColor::HexArgb)));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(8);
    return card;
}

// The returned layout has no parent yet, so the caller must add it to the card's own layout. The
// labels already belong to the card. Baseline alignment lets the small caption and the large value
// sit on one line of text.
QHBoxLayout* headerLine(const QString& title, const QString& value, const QColor& valueColor, QWidget* card) {
    const Theme& theme = Theme::of(card);
    auto* line = new QHBoxLayout;
    line->addWidget(plainLabel(title, Theme::asCaption(), theme.secondary, card), 0, Qt::AlignBaseline);
    line->addStretch(1);
    line->addWidget(plainLabel(value, Theme::font(22, QFont::Bold), valueColor, card), 0, Qt::AlignBaseline);
    return line;
}

// The flag and icon cell of a recent low review.
QWidget* lowCell(const Review& review, QWidget* parent) {
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(new AppIcon(review.appId, 14, cell));
    row->addWidget(plainLabel(QString::fromStdString(flag(review.cc)), Theme::asCaption(), Theme::of(parent).primary, cell));
    cell->setToolTip(QString::fromStdString(review.app + " \u00B7 " + Text::upper(review.cc)).toHtmlEscaped());
    return cell;
}

// A fixed square of 46 with the ring's 40 px box set in by 3, which leaves room around the box for
// the stroke. The theme is looked up on each paint, not stored.
class RingLabel : public QWidget {
public:
    RingLabel(double fraction, QString text, QWidget* parent)
        : QWidget(parent), fraction_(fraction), text_(std::move(text)) {
        setFixedSize(46, 46);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintRing(painter, QRectF(3, 3, 40, 40), fraction_, theme.good, theme);
        painter.setFont(Theme::font(11, QFont::Bold));
        painter.setPen(theme.primary);
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    double fraction_;
    QString text_;
};

}  // namespace

ReviewsNav::ReviewsNav(ReviewsModel& board, QWidget* parent) : QWidget(parent), board_(board) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Apps and topics");
    connect(&board_, &ReviewsModel::changed, this, [this] {
        // The height hint depends on how many apps the feed has, so the layout must ask for it
        // again; a repaint alone would leave the column at its old height.
        updateGeometry();
        update();
    });
}

// Lays out the column from the top: "All apps", one row per app group, the block for the
// proportion bar, then the topics. Each row is returned by value with its look, rectangle, tap
// action and tip, so a caller can go on using the list while a tap changes the model.
std::vector<ReviewsNav::Row> ReviewsNav::rows() const {
    const Theme& theme = Theme::of(this);
    const auto& all = board_.all();
    const auto& state = board_.state();
    const auto groups = board_.groups();
    const auto tints = ReviewsRules::tints(groups);
    std::vector<Row> out;
    double y = kNavPad;
    const double width = this->width() - 2 * kNavPad;
    // Appends one row at the running y and moves y on, so the order of the calls is the order on
    // screen and the index that current_ refers to.
    auto place = [&](ReviewNavRow look, std::function<void()> tap, QString tip = {}) {
        out.push_back({std::move(look), QRectF(kNavPad, y, width, kReviewNavRowHeight), std::move(tap), std::move(tip)});
        y += kReviewNavRowHeight + kNavGap;
    };
    ReviewRefs everything;
    for (const Review& review : all) everything.push_back(&review);
    place({std::nullopt, std::nullopt, "All apps", int(all.size()), 1.0, needsCount(everything, state.skipped),
           theme.secondary, !state.appFilter},
          [this] { board_.tapApp(std::nullopt); });
    // The first group sets the full length of the bars, so shares stay within 1 only while
    // groups() puts the largest group first. With groups of 20 and 5 reviews the shares are 1.0
    // and 0.25. The floor of 1 avoids dividing by zero.
    const double largest = groups.empty() ? 1.0 : std::max<double>(1, double(groups.front().reviews.size()));
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const auto& group = groups[i];
        // tints is read by the same index as groups, so the two must keep one order and length. A
        // group must also hold at least one review, since its name comes from the front one.
        place({std::nullopt, group.appId, QString::fromStdString(shortName(group.reviews.front()->app)),
               int(group.reviews.size()), double(group.reviews.size()) / largest,
               needsCount(group.reviews, state.skipped), appGroupColor(tints[i].second),
               state.appFilter == group.appId},
              [this, id = group.appId] { board_.tapApp(id); }, QString::fromStdString(group.reviews.front()->app));
    }
    // Leaves the gap that topicBar() draws into. With three app groups y is 10 + 4 * 42 = 178
    // here, and the first topic row starts at 212.
    y += kTopicBarBlock;
    const auto counts = ReviewsRules::topicCounts(board_.scope());
    // Topic bars are scaled to the busiest topic, not to the total. The floor of 1 covers a scope
    // without reviews, and the double keeps count / top from being an integer division.
    const double top = std::max(1, *std::max_element(counts.begin(), counts.end()));
    for (ReviewTopic topic : kReviewTopics) {
        const int count = counts[std::size_t(topic)];
        const QColor color = topicColor(topic, theme);
        // The needs count is passed as 0, so a topic row never gets the "Needs reply" tip in
        // event().
        place({color, std::nullopt, ReviewsRules::label(topic), count, count / top, 0, color,
               state.topicFilter == topic},
              [this, topic] { board_.tapTopic(topic); });
    }
    return out;
}

// Repeats the arithmetic of rows() for the rows above the bar, "All apps" plus the groups, without
// building them. A new row above the topics has to be counted here and in sizeHint() as well.
QRectF ReviewsNav::topicBar() const {
    const double rowsAbove = 1 + double(board_.groups().size());
    const double y = kNavPad + rowsAbove * (kReviewNavRowHeight + kNavGap);
    return QRectF(kNavPad + 8, y + 12, width() - 2 * kNavPad - 16, 10);
}

QSize ReviewsNav::sizeHint() const {
    // One row for "All apps", one per group and 5 for the topics; the 5 must match the number of
    // topic rows that rows() places. Three groups give 20 + 9 * 42 + 34 = 432 px.
    const double rows = 1 + double(board_.groups().size()) + 5;
    return {200, int(2 * kNavPad + rows * (kReviewNavRowHeight + kNavGap) + kTopicBarBlock)};
}

void ReviewsNav::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const auto all = rows();
    for (const Row& row : all) paintReviewNavRow(painter, row.rect, row.look, theme);
    // The feed may have shrunk since the column took the focus, so the index is checked before it
    // is used.
    if (showsFocusRing(this) && current_ < int(all.size()))
        paintFocusRing(painter, all[std::size_t(current_)].rect.adjusted(-1, -1, 1, 1), 6, theme);

    // The topic proportion bar over the app scope.
    const QRectF bar = topicBar();
    const ReviewRefs scope = board_.scope();
    const auto counts = ReviewsRules::topicCounts(scope);
    const double total = scope.empty() ? 1.0 : double(scope.size());
    QPainterPath capsule;
    capsule.addRoundedRect(bar, bar.height() / 2, bar.height() / 2);
    // The clip rounds the ends of the bar and cuts off segments that the minimum width pushes past
    // it. It stays set on the painter, so rows and the focus ring have to be drawn before it.
    painter.setClipPath(capsule);
    double x = bar.left();
    for (ReviewTopic topic : kReviewTopics) {
        const int count = counts[std::size_t(topic)];
        if (count <= 0) continue;
        // Six pixels are held back for the gaps of 1 between segments. In a column 200 wide the
        // bar is 164, so 5 of 10 reviews take 5 * 158 / 10 = 79 px. A topic with 1 of 400 would
        // get 0.4 px and is raised to 2 to stay visible.
        const double width = std::max(2.0, count * (bar.width() - 6) / total);
        painter.fillRect(QRectF(x, bar.top(), width, bar.height()), topicColor(topic, theme));
        x += width + 1;
    }
}

void ReviewsNav::mousePressEvent(QMouseEvent* event) {
    const auto all = rows();
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].rect.contains(event->position())) {
            // The keyboard row follows the click, so the arrow keys go on from the row last
            // pressed. It is set before the tap, which may change the model. Clicks in the gaps or
            // on the topic bar do nothing.
            current_ = int(i);
            all[i].tap();
            return;
        }
}

void ReviewsNav::keyPressEvent(QKeyEvent* event) {
    const auto all = rows();
    const int count = int(all.size());
    // FocusRing decides what the key means for the current row. A move only shifts the ring and
    // leaves the filters alone; a press runs the row's tap; other keys go to QWidget, so they can
    // still reach the parent.
    const auto step = FocusRing::rowStep(event->key(), current_, count);
    if (step.kind == FocusRing::RowStep::move) {
        current_ = step.row;
        update();
    } else if (step.kind == FocusRing::RowStep::press) {
        if (current_ < count) all[std::size_t(current_)].tap();
    } else {
        QWidget::keyPressEvent(event);
    }
}

void ReviewsNav::focusInEvent(QFocusEvent* event) {
    // Apps come and go with the feed; the ring stays on a row that exists.
    current_ = std::clamp(current_, 0, std::max(0, int(rows().size()) - 1));
    QWidget::focusInEvent(event);
    update();
}

void ReviewsNav::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// Tooltips are worked out by position because the rows are painted, not widgets of their own.
bool ReviewsNav::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    QString tip;
    for (const Row& row : rows()) {
        if (!row.rect.contains(help->pos())) continue;
        // The right-hand 40 px of a row explain the badge, and only when the row has reviews to
        // answer. In a column 200 wide the row ends at 190, so the badge zone starts past 150;
        // elsewhere the row's own tip shows.
        const double badgeLeft = row.rect.right() - 40;
        tip = row.look.needs > 0 && help->pos().x() > badgeLeft ? QStringLiteral("Needs reply") : row.tip;
    }
    // Widening the bar by 12 above and below covers the whole 34 px block, as a bar of 10 px alone
    // would be hard to hit. This test comes after the rows, so the bar's tip wins where they
    // touch.
    if (topicBar().adjusted(0, -12, 0, 12).contains(help->pos()))
        tip = "Topics across " + QString::number(board_.scope().size()) + " written reviews";
    if (tip.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(help->globalPos(), tip.toHtmlEscaped(), this);
    return true;
}

// Holds no selection of its own: painting and keys read the filter from the model, and the changed
// signal triggers the repaint.
ReplyFilterPicker::ReplyFilterPicker(ReviewsModel& board, QWidget* parent) : QWidget(parent), board_(board) {
    setFixedSize(250, 24);
    setAccessibleName("Reply filter");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    connect(&board_, &ReviewsModel::changed, this, qOverload<>(&QWidget::update));
}

void ReplyFilterPicker::choose(int segment) {
    // The mouse and key handlers pass indexes without checking them. A click on the far right
    // edge, or an arrow key at either end, gives -1 or the segment count and is dropped here, so
    // the choice does not wrap round.
    if (segment < 0 || segment >= int(kReplyFilters.size())) return;
    board_.setFilter(kReplyFilters[std::size_t(segment)]);
}

void ReplyFilterPicker::mousePressEvent(QMouseEvent* event) {
    // Dividing by the width of one segment and cutting the fraction gives the index; it assumes
    // equal segments, as paintEvent() draws them.
    choose(int(event->position().x() / (width() / double(kReplyFilters.size()))));
}

void ReplyFilterPicker::keyPressEvent(QKeyEvent* event) {
    const auto at = std::find(kReplyFilters.begin(), kReplyFilters.end(), board_.state().filter);
    const int chosen = int(at - kReplyFilters.begin());
    if (event->key() == Qt::Key_Left) choose(chosen - 1);
    else if (event->key() == Qt::Key_Right) choose(chosen + 1);
    else QWidget::keyPressEvent(event);
}

void ReplyFilterPicker::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void ReplyFilterPicker::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void ReplyFilterPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.cardStroke, 0.5));
    // The strength is divided by the colour's own alpha to make up for it: an alpha of 0.6 gives
    // 0.12 / 0.6 = 0.2. The floor of 0.01 keeps a fully transparent colour from dividing by zero.
    painter.setBrush(faded(theme.secondary, 0.12 / std::max<double>(0.01, theme.secondary.alphaF())));
    painter.drawRoundedRect(all, 6, 6);
    const double segment = all.width() / double(kReplyFilters.size());
    for (std::size_t i = 0; i < kReplyFilters.size(); ++i) {
        const QRectF cell(all.left() + double(i) * segment, all.top(), segment, all.height());
        const bool chosen = kReplyFilters[i] == board_.state().filter;
        if (chosen) {
            painter.setPen(QPen(theme.cardStroke, 0.5));
            painter.setBrush(theme.dark ? QColor(0x5A5A5E) : QColor(Qt::white));
            painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 5, 5);
        }
        QFont font = Theme::asCaption();
        if (chosen) font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(theme.primary);
        painter.drawText(cell, Qt::AlignCenter, ReviewsRules::label(kReplyFilters[i]));
    }
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 6, theme);
}

// The first width class comes from the context because the widget has no real size yet;
// resizeEvent() corrects it if the board ends up in another class.
ReviewsBody::ReviewsBody(ReviewsModel& board, const UiContext& context, QWidget* parent)
    : QWidget(parent), board_(board), wc_(::widthClass(context.boardWidth)), context_(context) {
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    build();

    connect(&board_, &ReviewsModel::changed, this, &ReviewsBody::refresh);
    // Only the detail pane depends on the draft here, so a draft change does not rebuild the tiles
    // or refresh the list. There is no pane while no review is shown.
    connect(&board_, &ReviewsModel::draftChanged, this, [this] {
        if (detail_) detail_->sync();
    });
    refresh();
}

void ReviewsBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const WidthClass wc = ::widthClass(width());
    // Within one class the layouts stretch by themselves; the board is rebuilt only when the class
    // changes.
    if (wc == wc_) return;
    wc_ = wc;
    context_.boardWidth = width();
    // The pieces hold nothing of their own: the model keeps the filters, the
    // pick and the draft, so the board is laid out anew for its class.
    QWidget* focus = QApplication::focusWidget();
    // The focus has to be noted before the old content is retired, since the focused widget goes
    // with it.
    const bool writing = detail_ && detail_->editor() && detail_->editor() == focus;
    const bool inside = content_->isAncestorOf(focus);
    retireContent(content_);
    // The pane belonged to the retired content. Clearing the pointer makes refresh() create a new
    // one instead of syncing the old.
    detail_ = nullptr;
    build();
    refresh();
    // Someone writing a reply gets the new editor back. If the new pane has none, or the focus was
    // elsewhere on the board, it goes to the list; focus outside the board is left alone.
    if (writing && detail_ && detail_->editor()) detail_->editor()->setFocus(Qt::OtherFocusReason);
    else if (inside) list_->setFocus(Qt::OtherFocusReason);
}

void ReviewsBody::build() {
    const Theme& theme = Theme::of(this);
    // These pointed into the content just retired; clearing them keeps rebuildTiles() from
    // retiring the old tiles again.
    empty_ = nullptr;
    tiles_ = nullptr;
    content_ = new QWidget(this);
    // The pieces of one class must not hold the board at their width: a
    // narrower board is laid out for its own class instead.
    content_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* outer = new QHBoxLayout(content_);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    layout()->addWidget(content_);
    QWidget* const self = content_;
    // Created on the content first, then moved by the layouts below: into the side column, or
    // under the list on a compact board.
    nav_ = new ReviewsNav(board_, self);
    if (wc_ != WidthClass::compact) {
        auto* side = new QWidget(self);
        side->setObjectName("reviewsSide");
        side->setAttribute(Qt::WA_StyledBackground);
        side->setStyleSheet(QString("#reviewsSide { background: %1; border-right: 1px solid %2; }")
                                .arg(faded(theme.secondary, 0.05).name(QColor::HexArgb),
                                     theme.cardStroke.name(QColor::HexArgb)));
        side->setFixedWidth(wc_ == WidthClass::wide ? 230 : 200);
        auto* sideColumn = new QVBoxLayout(side);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->addWidget(makeScroller(nav_, context_, side));
        outer->addWidget(side);
    }

    auto* area = new QWidget(self);
    auto* column = new QVBoxLayout(area);
    const int pad = wc_ == WidthClass::compact ? 14 : 18;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(14);

    failures_ = new FailureLines(area);
    column->addWidget(failures_);

    auto* top = new AdaptiveStack(wc_ != WidthClass::wide, 10, area);
    // The holder keeps its place in the layout while rebuildTiles() swaps the row inside it.
    tilesHolder_ = new QWidget(top);
    auto* holder = new QVBoxLayout(tilesHolder_);
    holder->setContentsMargins(0, 0, 0, 0);
    tilesHolder_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    top->addWidget(tilesHolder_);
    // An empty alignment lets the tiles fill their cell instead of shrinking to their size hint.
    top->boxLayout()->setAlignment(tilesHolder_, {});
    filter_ = new ReplyFilterPicker(board_, top);
    top->addWidget(filter_);
    column->addWidget(top);

    auto* lists = new AdaptiveStack(wc_ != WidthClass::wide, 14, area);
    list_ = new ReviewList(board_, lists);
    // Stacked boards give the list a fixed height of its own. On a wide board it takes the height
    // left over, through the stretch of 1 below.
    if (wc_ != WidthClass::wide) list_->setFixedHeight(380);
    lists->addWidget(list_);
    listRow_ = lists->boxLayout();
    // The list fills its share of the row (wide) or the width (stacked).
    listRow_->setAlignment(list_, {});
    column->addWidget(lists, wc_ == WidthClass::wide ? 1 : 0);

    if (wc_ == WidthClass::compact) {
        auto* bottom = new QWidget(area);
        bottom->setObjectName("reviewsBottomNav");
        bottom->setAttribute(Qt::WA_StyledBackground);
        bottom->setStyleSheet(QString("#reviewsBottomNav { background: %1; border-radius: 12px; }")
                                  .arg(faded(theme.secondary, 0.05).name(QColor::HexArgb)));
        auto* bottomColumn = new QVBoxLayout(bottom);
        bottomColumn->setContentsMargins(0, 0, 0, 0);
        bottomColumn->addWidget(nav_);
        column->addWidget(bottom);
    } else if (wc_ != WidthClass::wide) {
        // Takes up the spare height so that the pieces stay at the top.
        column->addStretch(1);
    }
    if (board_.all().empty()) {
        // An empty feed: say why there is nothing, rather than draw empty tiles and a blank list.
        top->hide();
        lists->hide();
        // Nothing read because a load failed is not "no reviews yet": the lines below say what failed.
        const bool failed = board_.loadFailure() || !board_.failures().empty();
        empty_ = new EmptyNote("text.bubble", failed ? QStringLiteral("No reviews to show")
                                                     : QStringLiteral("No reviews yet"),
                               failed ? QStringLiteral("The reviews that could not be read are named below.")
                                      : QStringLiteral("Written reviews of the apps in your App Store Connect "
                                                       "account show here once customers write them."),
                               area);
        // Index 0 puts the note above the failure lines, which its text refers to as being below.
        column->insertWidget(0, empty_, 1);
    }
    outer->addWidget(makeBoardScroll(wc_ != WidthClass::wide, area, context_, self), 1);
}

// Replaces the whole row on each refresh, so no tile needs updating in place. The review pointers
// in t are used only during this call; icons and labels are built from the ids and texts.
void ReviewsBody::rebuildTiles() {
    retireContent(tiles_);
    const Theme& theme = Theme::of(this);
    const ReviewTiles t = board_.tiles();
    auto* row = new TileRow(wc_, 180, 12, tilesHolder_);

    QWidget* need = tile("Need a reply", row);
    // The cast relies on tile() giving each card a QVBoxLayout; the other tiles depend on the same
    // thing.
    auto* needColumn = static_cast<QVBoxLayout*>(need->layout());
    needColumn->addLayout(headerLine("Need a reply", QString::number(t.needing.size()),
                                     t.needing.empty() ? theme.secondary : theme.warnText, need));
    std::vector<QWidget*> icons;
    for (const Review* review : t.needing) {
        auto* icon = new AppIcon(review->appId, 16, need);
        icon->setToolTip(QString::fromStdString(review->app).toHtmlEscaped());
        icons.push_back(icon);
    }
    needColumn->addWidget(new FitRow(icons, 24, 3, need));
    row->addTile(need);

    QWidget* low = tile("1\u20132 stars, last 30 days", row);
    auto* lowColumn = static_cast<QVBoxLayout*>(low->layout());
    lowColumn->addLayout(headerLine("1\u20132 stars \u00B7 30 days", QString::number(t.recentLow.size()),
                                    t.recentLow.empty() ? theme.secondary : theme.badText, low));
    std::vector<QWidget*> cells;
    for (const Review* review : t.recentLow) cells.push_back(lowCell(*review, low));
    lowColumn->addWidget(new FitRow(cells, 12, 4, low));
    row->addTile(low);

    QWidget* replied = tile("Replied: " + QString::number(t.replied) + " of " + QString::number(t.total) +
                                " written reviews",
                            row);
    auto* repliedRow = new QHBoxLayout;
    repliedRow->setSpacing(12);
    // With no reviews the fraction is 0 rather than a division by zero; 3 replies to 12 reviews
    // fill a quarter of the ring.
    repliedRow->addWidget(new RingLabel(t.total > 0 ? double(t.replied) / t.total : 0,
                                        ReviewsRules::repliedPercent(t.replied, t.total), replied));
    auto* repliedText = new QVBoxLayout;
    repliedText->addWidget(plainLabel("Replied", Theme::asCaption(), theme.secondary, replied));
    QFont semibold = Theme::asBody();
    semibold.setWeight(QFont::DemiBold);
    repliedText->addWidget(plainLabel(QString::number(t.replied) + " / " + QString::number(t.total), semibold,
                                      theme.primary, replied));
    repliedRow->addLayout(repliedText);
    repliedRow->addStretch(1);
    static_cast<QVBoxLayout*>(replied->layout())->addLayout(repliedRow);
    row->addTile(replied);

    QWidget* average = tile("Average of written reviews; star-only ratings not included", row);
    auto* averageColumn = static_cast<QVBoxLayout*>(average->layout());
    const QString averageText = ReviewsRules::averageText(t);
    averageColumn->addLayout(
        headerLine("Avg written", averageText, t.rated > 0 ? theme.primary : theme.secondary, average));
    // Without a rated review there is no average to draw, so the tile keeps only its header, in
    // the secondary colour.
    if (t.rated > 0) averageColumn->addWidget(new RatingStars(t.average, 15, average));
    row->addTile(average);

    tilesHolder_->layout()->addWidget(row);
    tiles_ = row;
}

// What the board could not read stays in view beside the reviews it kept:
// a reload that failed as a whole, then each app the engine could not read,
// by its name and a sentence. Without them a board whose every app failed
// would read as an app without reviews.
void ReviewsBody::showFailures() {
    QStringList lines;
    if (const auto& failure = board_.loadFailure()) lines << QString::fromStdString(UserMessage::connectPlain(*failure));
    for (const std::string& line : board_.failures()) {
        // Splits at the first ": " into app and message, so "Notes: timeout: 30s" gives "Notes"
        // and "timeout: 30s". Only the message is put into plain words, then the name goes back in
        // front. A line without the separator is treated as all message.
        const std::size_t colon = line.find(": ");
        const std::string app = colon == std::string::npos ? std::string() : line.substr(0, colon);
        const std::string said = colon == std::string::npos ? line : line.substr(colon + 2);
        const std::string sentence = UserMessage::connectPlain(said);
        lines << QString::fromStdString(app.empty() ? sentence : app + ": " + sentence);
    }
    // Called even when nothing failed, so that an empty list replaces the lines of an earlier
    // load.
    failures_->setLines(board_.all().empty() ? "Reviews didn't load" : "Some reviews didn't load", lines);
}

// Runs on every change of the model and after each build(). The tiles are made anew, while the
// list, navigation and filter are kept and only told to update.
void ReviewsBody::refresh() {
    showFailures();
    rebuildTiles();
    list_->refresh();
    nav_->update();
    filter_->update();
    const Review* shown = board_.detail();
    // A new pane is made only when the review or the pane's mode differs. Otherwise the existing
    // one is synced, so its editor, with the focus and cursor, survives changes elsewhere on the
    // board.
    const bool rebuild = !detail_ || !shown || detail_->reviewId() != shown->id ||
                         detail_->mode() != ReviewDetail::modeFor(board_);
    if (rebuild) {
        retireContent(detail_);
        detail_ = nullptr;
        if (shown) {
            detail_ = new ReviewDetail(board_, content_);
            if (wc_ == WidthClass::wide) detail_->setFixedWidth(470);
            // Added after the list, so it stands beside it on a wide board and under it on a
            // stacked one.
            listRow_->addWidget(detail_);
        }
    } else {
        detail_->sync();
    }
}
