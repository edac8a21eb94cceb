/*
 * Shows the model's phrases as painted lines with a real check box laid over each. refresh()
 * copies the rows in display order, sets the height and then matches the boxes to the lines by
 * position; it has to run again after the model changes, since painting, hit tests and boxes all
 * work from that copy. Picks, filter and prefix are read from the model while painting, and clicks
 * on a box go back to it. One set of geometry functions serves painting, box placement and help
 * texts, so these stay aligned. An event filter on the boxes handles arrow keys and focus.
 */
#include "boards/discover/widgets/DiscoverTableView.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>

#include "boards/discover/DiscoverModel.h"
#include "ui/kit/PointHelp.h"
#include "boards/discover/DiscoverRules.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TickBox.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

// A phrase without a popularity is not below the filter, and neither is one exactly at it.
bool below(const DiscoverRow& row, std::int64_t minPop) { return row.pop && *row.pop < minPop; }

// The keyword table's scale, so one difficulty has one colour on every board.
QColor bandColour(std::optional<double> difficulty, const Theme& theme) {
    return difficulty ? difficultyColor(*difficulty, theme) : theme.secondary;
}

// This wording and the difficulty's serve both the pointer help and the box's spoken description.
QString popHelp(const DiscoverRow& row) {
    return row.pop ? QStringLiteral("Popularity %1 of 100").arg(*row.pop) : QStringLiteral("No popularity yet");
}

QString difficultyHelp(const DiscoverRow& row) {
    return row.difficulty ? QStringLiteral("Difficulty %1 of 100").arg(Discover::rounded(*row.difficulty))
                          : QStringLiteral("No difficulty yet");
}

QString rankHelp(const DiscoverRow& row) {
    // An untracked phrase has no rank text at all, whereas a tracked one without a rank says so.
    if (!row.tracked) return {};
    return row.rank ? QStringLiteral("Tracked · rank #%1").arg(*row.rank)
                    : QStringLiteral("Tracked · not in the top results");
}

// A number 26 wide and a bar 48 × 4, 6 apart, at the right of the frame.
void paintMetric(QPainter& painter, const QRectF& frame, std::optional<double> value, const QColor& colour,
                 const QColor& ink, const Theme& theme) {
    // Number, gap and bar take 26 + 6 + 48 = 80 of a 92 wide column, so 12 stay free at the left.
    QRectF bar(frame.right() - 48, frame.center().y() - 2, 48, 4);
    QRectF number(bar.left() - 6 - 26, frame.top(), 26, frame.height());
    painter.setFont(Theme::asCaption());
    painter.setPen(value ? ink : theme.secondary);
    painter.drawText(number, Qt::AlignRight | Qt::AlignVCenter,
                     value ? QString::number(Discover::rounded(*value)) : QStringLiteral("\u2013"));
    // The bar takes a share of 1, so a value of 45 fills 0.45 of it. A missing value gets the
    // pending bar, which keeps it apart from a true zero.
    if (value)
        paintBar(painter, bar, Bar{*value / 100, colour, 48, 4}, theme);
    else
        paintPendingBar(painter, bar, theme);
}

}  // namespace

DiscoverTableView::DiscoverTableView(DiscoverModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    // Padding, tick, the phrase's 140 and the three metric columns.
    setMinimumWidth(10 + 18 + 12 + 140 + 12 + 92 + 12 + 92 + 12 + 100 + 10);
    refresh();
}

void DiscoverTableView::refresh() {
    // The lines come first because the height and the boxes are both worked out from their number.
    lines_ = Discover::order(model_.rows(), Discover::prefixKey(model_.prefix()));
    setFixedHeight(heightForWidth(width()));
    syncBoxes();
    update();
}

// One kit tick box per line, kept across refreshes so focus stays where it is.
void DiscoverTableView::syncBoxes() {
    while (boxes_.size() > lines_.size()) {
        // Deletion waits for the event loop, so the box is hidden at once. The delay also lets a
        // box finish its own signal if that signal led to this refresh.
        boxes_.back()->hide();
        boxes_.back()->deleteLater();
        boxes_.pop_back();
    }
    while (boxes_.size() < lines_.size()) {
        const std::size_t index = boxes_.size();
        auto* box = new TickBox(QString(), this);
        box->setLabelHidden(true);
        box->installEventFilter(this);
        connect(box, &QAbstractButton::clicked, this, [this, index](bool on) {
            // The box keeps its position while phrases move between lines, so the term is looked
            // up at the click and not captured. The bounds check covers a position that no longer
            // has a line.
            if (index < lines_.size()) model_.setPicked(lines_[index].term, on);
        });
        boxes_.push_back(box);
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const DiscoverRow& row = lines_[i];
        TickBox* box = boxes_[i];
        // Filling in a line is not a user's action, so the box's signals are held back until this
        // pass of the loop ends.
        QSignalBlocker quiet(box);
        box->setText(q(row.term));
        box->setAccessibleName(q(row.term));
        QStringList spoken{row.tracked ? QStringLiteral("Already tracked") : QStringLiteral("Tick to track"),
                           popHelp(row), difficultyHelp(row)};
        if (row.tracked) spoken << rankHelp(row);
        if (below(row, model_.minPop())) spoken << QStringLiteral("Below the popularity filter");
        box->setAccessibleDescription(spoken.join(QStringLiteral(", ")));
        // A tracked phrase is in already: its box is dimmed and deaf, and
        // ticked only while the phrase is picked, as the count says.
        box->setChecked(model_.picked().count(row.term) > 0);
        box->setEnabled(!row.tracked);
        box->setCursor(row.tracked ? Qt::ArrowCursor : Qt::PointingHandCursor);
        const QRectF tick = columns(lineRect(i)).tick;
        box->setGeometry(QRect(static_cast<int>(tick.center().x() - 9), static_cast<int>(tick.center().y() - 9), 18, 18));
        box->show();
    }
    // Keeps the Tab stop where it was if that box still exists and can be ticked; otherwise the
    // first tickable one takes over, or 0 if there is none. The size test comes first so that an
    // empty table is never indexed.
    if (rover_ >= lines_.size() || !boxes_[rover_]->isEnabled()) rover_ = tickable(0, 1).value_or(0);
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setFocusPolicy(i == rover_ ? Qt::StrongFocus : Qt::ClickFocus);
}

std::optional<std::size_t> DiscoverTableView::tickable(std::size_t from, int step) const {
    // The index is signed so that a step of -1 can run past 0 and end the loop. A start beyond the
    // last box finds nothing, which is what Down on the last line relies on.
    for (auto i = static_cast<std::ptrdiff_t>(from); i >= 0 && i < static_cast<std::ptrdiff_t>(boxes_.size()); i += step)
        if (boxes_[static_cast<std::size_t>(i)]->isEnabled()) return static_cast<std::size_t>(i);
    return std::nullopt;
}

void DiscoverTableView::setRover(std::size_t index) {
    if (index >= boxes_.size()) return;
    // Only the old stop has to be demoted, because every other box already has click focus.
    if (rover_ < boxes_.size() && rover_ != index) boxes_[rover_]->setFocusPolicy(Qt::ClickFocus);
    rover_ = index;
    boxes_[index]->setFocusPolicy(Qt::StrongFocus);
}

bool DiscoverTableView::focusLines() {
    // After a refresh the stop is disabled only when no box can be ticked, so this test answers
    // for the whole table.
    if (rover_ >= boxes_.size() || !boxes_[rover_]->isEnabled()) return false;
    boxes_[rover_]->setFocus(Qt::TabFocusReason);
    return true;
}

bool DiscoverTableView::eventFilter(QObject* watched, QEvent* event) {
    auto* box = qobject_cast<TickBox*>(watched);
    const auto at = std::find(boxes_.begin(), boxes_.end(), box);
    if (!box || at == boxes_.end()) return QWidget::eventFilter(watched, event);
    const auto index = static_cast<std::size_t>(at - boxes_.begin());
    // Focus from a click or from focusTerm() passes here too, so the Tab stop follows it however
    // it came. The event itself still goes on to the box.
    if (event->type() == QEvent::FocusIn) setRover(index);
    if (event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    std::optional<std::size_t> next;
    switch (static_cast<QKeyEvent*>(event)->key()) {
    case Qt::Key_Up: next = index == 0 ? std::nullopt : tickable(index - 1, -1); break;
    case Qt::Key_Down: next = tickable(index + 1, 1); break;
    case Qt::Key_Home: next = tickable(0, 1); break;
    case Qt::Key_End: next = boxes_.empty() ? std::nullopt : tickable(boxes_.size() - 1, -1); break;
    // Keys not handled here, Space among them, go on to the box.
    default: return QWidget::eventFilter(watched, event);
    }
    // At either end the arrow stays on the box rather than leaving the table.
    if (next) boxes_[*next]->setFocus(Qt::TabFocusReason);
    return true;
}

std::optional<std::string> DiscoverTableView::focusedTerm() const {
    // Pairs with focusTerm(): boxes belong to positions, so after a reorder the focused box may
    // stand for another phrase. Reading the term before a refresh and handing it back afterwards
    // lets the focus follow the phrase.
    for (std::size_t i = 0; i < boxes_.size() && i < lines_.size(); ++i)
        if (boxes_[i]->hasFocus()) return lines_[i].term;
    return std::nullopt;
}

void DiscoverTableView::focusTerm(const std::string& term) {
    // Does nothing when the term is gone or its phrase is tracked, since a disabled box cannot
    // take the focus.
    for (std::size_t i = 0; i < boxes_.size() && i < lines_.size(); ++i)
        if (lines_[i].term == term && boxes_[i]->isEnabled()) boxes_[i]->setFocus(Qt::TabFocusReason);
}

QSize DiscoverTableView::sizeHint() const { return QSize(600, heightForWidth(600)); }

int DiscoverTableView::heightForWidth(int) const {
    // The 1 is the divider under the header, and one more lies between each two lines: three lines
    // give 26 + 1 + 90 + 2 = 119, none give 27. The width plays no part.
    return static_cast<int>(kHeader + 1 + kLine * static_cast<double>(lines_.size()) +
                            (lines_.empty() ? 0 : static_cast<double>(lines_.size() - 1)));
}

QRectF DiscoverTableView::lineRect(std::size_t index) const {
    return QRectF(0, kHeader + 1 + static_cast<double>(index) * (kLine + 1), width(), kLine);
}

DiscoverTableView::Columns DiscoverTableView::columns(const QRectF& line) const {
    QRectF inner = line.adjusted(10, 0, -10, 0);
    Columns c;
    // The columns are set from the right edge inwards and the phrase gets what is left. At a width
    // of 600 rank starts at 490, difficulty at 386 and popularity at 282, so the phrase runs from
    // 40 for 230.
    c.rank = QRectF(inner.right() - 100, line.top(), 100, line.height());
    c.difficulty = QRectF(c.rank.left() - 12 - 92, line.top(), 92, line.height());
    c.pop = QRectF(c.difficulty.left() - 12 - 92, line.top(), 92, line.height());
    c.tick = QRectF(inner.left(), line.top(), 18, line.height());
    c.phrase = QRectF(c.tick.right() + 12, line.top(), std::max(140.0, c.pop.left() - 12 - c.tick.right() - 12),
                      line.height());
    return c;
}

QRectF DiscoverTableView::tickRect(std::size_t index) const {
    QRectF tick = columns(lineRect(index)).tick;
    return QRectF(tick.center().x() - TickBox::kBox / 2, tick.center().y() - TickBox::kBox / 2, TickBox::kBox,
                  TickBox::kBox);
}

std::optional<std::size_t> DiscoverTableView::lineAt(QPointF point) const {
    // The 1 high gaps between lines belong to no line, so a point inside one finds nothing.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lineRect(i).contains(point)) return i;
    return std::nullopt;
}

QString DiscoverTableView::helpAt(QPointF point) const {
    if (point.y() < kHeader) {
        Columns header = columns(QRectF(0, 0, width(), kHeader));
        if (header.pop.contains(point)) return QStringLiteral("Popularity 0–100 from Apple Ads");
        if (header.difficulty.contains(point)) return QStringLiteral("How hard the top results are to beat, 0–100");
        return {};
    }
    auto index = lineAt(point);
    if (!index) return {};
    const DiscoverRow& row = lines_[*index];
    Columns c = columns(lineRect(*index));
    if (c.tick.contains(point)) return row.tracked ? QStringLiteral("Already tracked") : QStringLiteral("Tick to track");
    if (c.pop.contains(point)) return popHelp(row);
    if (c.difficulty.contains(point)) return difficultyHelp(row);
    // An untracked phrase's rank cell falls through to the filter text below, as do the phrase
    // cell and the spaces between columns.
    if (c.rank.contains(point) && row.tracked) return rankHelp(row);
    if (below(row, model_.minPop())) return QStringLiteral("Below the popularity filter");
    return {};
}

void DiscoverTableView::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF frame = QRectF(rect());
    QPainterPath outline;
    outline.addRoundedRect(frame.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    painter.save();
    // The fills are plain rectangles, so the clip gives the table its rounded corners. It is
    // lifted again before the border is drawn, or the outer half of that stroke would be cut off.
    painter.setClipPath(outline);
    painter.fillRect(frame, theme.windowBackground);

    QRectF header(0, 0, width(), kHeader);
    painter.fillRect(header, theme.card);
    Columns h = columns(header);
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    painter.drawText(h.phrase, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Phrase"));
    painter.drawText(h.pop, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Popularity"));
    painter.drawText(h.difficulty, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Difficulty"));
    painter.drawText(h.rank, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Your rank"));
    QColor divider = theme.secondary;
    divider.setAlphaF(0.25);
    painter.fillRect(QRectF(0, kHeader, width(), 1), divider);

    // The same key that refresh() passes to the ordering; the phrase equal to it is set in
    // semibold.
    const std::string exact = Discover::prefixKey(model_.prefix());
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        const DiscoverRow& row = lines_[i];
        QRectF line = lineRect(i);
        bool on = model_.picked().count(row.term) > 0;
        // A picked line keeps its tint under the pointer, so hovering does not hide the pick.
        if (on)
            painter.fillRect(line, theme.tint(theme.accent));
        else if (hover_ == i)
            painter.fillRect(line, theme.card);
        QColor ink = below(row, model_.minPop()) ? theme.secondary : theme.primary;
        Columns c = columns(line);

        QFont phrase = Theme::asBody();
        if (row.term == exact) phrase.setWeight(QFont::DemiBold);
        painter.setFont(phrase);
        painter.setPen(ink);
        painter.drawText(c.phrase, Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(phrase).elidedText(q(row.term), Qt::ElideRight, c.phrase.width()));

        std::optional<double> pop = row.pop ? std::optional<double>(static_cast<double>(*row.pop)) : std::nullopt;
        paintMetric(painter, c.pop, pop, theme.accent, ink, theme);
        paintMetric(painter, c.difficulty, row.difficulty, bandColour(row.difficulty, theme), ink, theme);

        painter.setFont(Theme::asCaption());
        if (row.tracked) {
            QString text = row.rank ? QStringLiteral("#%1").arg(*row.rank) : QStringLiteral("Unranked");
            double textWidth = QFontMetricsF(Theme::asCaption()).horizontalAdvance(text);
            // The label is only as wide as its text so that the icon can sit right beside it. With
            // text 20 wide and the column ending at 590, the label starts at 570 and the icon
            // fills 554 to 566.
            QRectF label(c.rank.right() - textWidth, c.rank.top(), textWidth, c.rank.height());
            QRectF icon(label.left() - 4 - 12, c.rank.center().y() - 6, 12, 12);
            paintBrandIcon(painter, icon, BrandIcon::termTracked, BrandIconStyle::templateStyle, theme, theme.secondary);
            painter.setPen(row.rank ? ink : theme.secondary);
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, text);
        } else {
            painter.setPen(theme.secondary);
            painter.drawText(c.rank, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("Not tracked"));
        }
        if (i + 1 < lines_.size() && row.term != lines_.back().term) {
            // Fills the gap that lineRect() leaves between this line and the next.
            painter.fillRect(QRectF(0, line.bottom(), width(), 1), faded(divider, 0.5));
        }
    }
    painter.restore();
    painter.setPen(QPen(theme.cardStroke, 0.5));
    painter.drawPath(outline);
}

void DiscoverTableView::mouseMoveEvent(QMouseEvent* event) {
    auto index = lineAt(event->position());
    // Compares the optionals as a whole, so entering, leaving and changing lines each repaint
    // once, while moves within a line cost nothing.
    if (index != hover_) {
        hover_ = index;
        update();
    }
}

void DiscoverTableView::leaveEvent(QEvent*) {
    // No move event reports that the pointer has left the widget, so the last line would otherwise
    // stay lit.
    hover_.reset();
    update();
}

bool DiscoverTableView::event(QEvent* event) {
    if (showPointHelp(this, event, [this](QPointF point) { return helpAt(point); })) return true;
    return QWidget::event(event);
}
