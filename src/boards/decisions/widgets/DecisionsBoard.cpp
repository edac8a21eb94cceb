/*
 * Builds and draws the decisions board and routes its mouse and keys to the shared inbox state. A
 * loaded reply goes into the inbox, a body builds its page from it, and the inbox's two signals
 * come back to that body. Each signal compares a key of the layout with the one the page was built
 * for: equal keys update the existing widgets, different ones rebuild the page. The child views
 * keep no copy of the lists and read the inbox whenever they paint. Filters, selection and hidden
 * items survive a new body because the inbox belongs to the outer view.
 */
#include "boards/decisions/widgets/DecisionsBoard.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QPainterPath>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>

#include "boards/decisions/widgets/DecisionsDetail.h"
#include "boards/decisions/widgets/DecisionsPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Loader.h"
#include "ui/kit/Theme.h"

namespace {

using namespace DecisionsPieces;

// Holds no numbers of its own: each paint reads the inbox, so a plain update() is enough after a
// change.
class TileView : public QWidget {
public:
    TileView(DecisionsInbox* inbox, Tile tile, QWidget* parent) : QWidget(parent), inbox_(inbox), tile_(tile) {
        setMinimumHeight(64);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setToolTip(tileTip(tile));
    }
    QSize sizeHint() const override { return {280, 64}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintTile(painter, QRectF(rect()), tile_, *inbox_, Theme::of(this));
    }

private:
    DecisionsInbox* inbox_;
    Tile tile_;
};

class NavView : public QWidget {
public:
    NavView(DecisionsInbox* inbox, QWidget* parent) : QWidget(parent), inbox_(inbox) {
        setMinimumHeight(int(navHeight(*inbox)));
        setCursor(Qt::PointingHandCursor);
        // One Tab stop whose arrows choose the row above or below; a click
        // leaves the focus where it was.
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName("Filters");
    }
    QSize sizeHint() const override { return {210, int(navHeight(*inbox_))}; }
    // The height is computed from the inbox, so a change there can call for a different one; a
    // repaint alone would keep the old minimum.
    void refresh() {
        setMinimumHeight(int(navHeight(*inbox_)));
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintNav(painter, QRectF(rect()), *inbox_, Theme::of(this));
        // The ring goes around the chosen row, since the whole column is a single Tab stop.
        if (showsFocusRing(this))
            paintFocusRing(painter, navRowRect(QRectF(rect()), navChosen(*inbox_)).adjusted(1, 1, -1, -1), 6,
                           Theme::of(this));
    }
    void mousePressEvent(QMouseEvent* event) override { choose(navHit(*inbox_, event->position().y())); }
    void keyPressEvent(QKeyEvent* event) override {
        const auto step = FocusRing::rowStep(event->key(), int(navChosen(*inbox_)), int(navCount(*inbox_)));
        if (step.kind == FocusRing::RowStep::none) return QWidget::keyPressEvent(event);
        // An arrow that ends on the same row must not choose it again, because choosing the
        // current proposer a second time clears it. A press is allowed to do exactly that, so it
        // goes through on any row.
        if (step.kind == FocusRing::RowStep::press || std::size_t(step.row) != navChosen(*inbox_))
            choose(navEntry(*inbox_, std::size_t(step.row)));
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            if (help->pos().y() > height() - 36)
                QToolTip::showText(help->globalPos(),
                                   "Tab takes the predicted call, Esc skips. Approve logs your choice; the agent "
                                   "acts on its next run. Nothing here writes to Apple, RevenueCat or ad consoles.",
                                   this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    // A hit with neither field set does nothing.
    void choose(const NavHit& hit) {
        if (hit.filter) inbox_->chooseFilter(*hit.filter);
        if (hit.source) inbox_->chooseSource(*hit.source);
    }

    DecisionsInbox* inbox_;
};

class DecidedListView : public QWidget {
public:
    DecidedListView(DecisionsInbox* inbox, std::size_t limit, QWidget* parent)
        : QWidget(parent), inbox_(inbox), limit_(limit) {
        setFixedHeight(int(decidedListHeight(rows().size())));
    }
    std::vector<DecidedRow> rows() const {
        const auto& all = inbox_->decided();
        // The min keeps the end inside the list: with a limit of 3 and only 2 decided rows, both
        // are returned.
        return {all.begin(), all.begin() + long(std::min(limit_, all.size()))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath clip;
        clip.addRoundedRect(frame, 12, 12);
        painter.setClipPath(clip);
        paintDecidedList(painter, frame, rows(), theme);
        // Clipping ends before the border is drawn, or the rounded clip would cut off the outer
        // half of its line.
        painter.setClipping(false);
        painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(frame, 12, 12);
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            auto list = rows();
            // Rows start at 26 and are 34 high, so y = 60 gives row 1, the second one. A y of 10
            // would also divide to row 0, hence the separate check of y below.
            long row = long((help->pos().y() - 26) / 34);
            if (help->pos().y() >= 26 && row < long(list.size()) && help->pos().x() > width() - 90)
                QToolTip::showText(help->globalPos(),
                                   QString::fromStdString("Read on " + list[std::size_t(row)].readOn.value_or("—")),
                                   this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    DecisionsInbox* inbox_;
    std::size_t limit_;
};

}  // namespace

// The table: the header above a list that paints only the rows in view.
class DecisionsTable : public QAbstractScrollArea {
public:
    DecisionsTable(DecisionsInbox* inbox, DecisionsBody* body, WidthClass wc, bool snapshot, QWidget* parent)
        : QAbstractScrollArea(parent), inbox_(inbox), body_(body), wc_(wc) {
        setFrameShape(QFrame::NoFrame);
        // The top margin leaves room for the header, which therefore stays put while the rows
        // scroll.
        setViewportMargins(0, int(kHeaderHeight), 0, 0);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        if (snapshot) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        useKitScrollBars(this);
        viewport()->setAutoFillBackground(false);
        viewport()->setMouseTracking(true);
        // The table does not take the focus itself; a click hands it to the body, whose arrow keys
        // move the selection.
        setFocusPolicy(Qt::NoFocus);
        refresh();
    }
    void refresh() {
        double total = double(inbox_->shown().size()) * kRowHeight;
        // The range is the height that does not fit: 1000 of rows in a viewport of 300 scrolls
        // from 0 to 700, and rows that all fit give 0.
        verticalScrollBar()->setRange(0, std::max(0, int(total) - viewport()->height()));
        verticalScrollBar()->setPageStep(viewport()->height());
        verticalScrollBar()->setSingleStep(int(kRowHeight));
        viewport()->update();
        update();
    }
    // Where the page scrolls: the header and the rows, at most 420 high.
    int fittedHeight() const {
        const double rows = inbox_->shown().empty() ? 80 : double(inbox_->shown().size()) * kRowHeight;
        return int(std::ceil(std::min(420.0, kHeaderHeight + rows + 1)));
    }
    // Brings the current row into view and repaints.
    void follow() {
        if (auto row = inbox_->currentRow()) {
            int top = int(double(*row) * kRowHeight), bottom = top + int(kRowHeight);
            QScrollBar* bar = verticalScrollBar();
            // Scrolls by the least that shows the whole row: a row above goes to the top edge, one
            // below to the bottom edge, and a row already in full view leaves the list where it
            // is.
            if (top < bar->value()) bar->setValue(top);
            else if (bottom > bar->value() + viewport()->height()) bar->setValue(bottom - viewport()->height());
        }
        viewport()->update();
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QAbstractScrollArea::resizeEvent(event);
        refresh();
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const auto& shown = inbox_->shown();
        double width = viewport()->width();
        if (shown.empty()) {
            painter.setPen(theme.secondary);
            painter.setFont(Theme::font(13, QFont::Normal));
            painter.drawText(QRectF(30, 30, width - 60, 20), Qt::AlignCenter, "Nothing waiting here");
            return;
        }
        std::int64_t maxAge = inbox_->largestAge();
        auto current = inbox_->currentRow();
        int offset = verticalScrollBar()->value();
        std::size_t first = std::size_t(offset / kRowHeight);
        // One past the last visible row: scrolled by 2.5 rows in a viewport 4 rows high, first is
        // 2 and last is 7, so rows 2 to 6 are painted. The min stops at the end of a short list.
        std::size_t last = std::min(shown.size(), std::size_t((offset + viewport()->height()) / kRowHeight) + 1);
        for (std::size_t i = first; i < last; ++i) {
            QRectF row(0, double(i) * kRowHeight - offset, width, kRowHeight);
            paintRow(painter, row, *shown[i], maxAge, current && *current == i, wc_, theme);
        }
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (auto item = itemAt(event->position().y())) {
            inbox_->select(item->id);
            body_->setFocus(Qt::MouseFocusReason);
        }
    }
    bool viewportEvent(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            QString tip;
            if (auto item = itemAt(help->pos().y())) {
                // The row's top in viewport coordinates, negative when the row is partly scrolled
                // off, so rowHelp measures against the same rectangle the row was painted in.
                double top = std::floor((help->pos().y() + verticalScrollBar()->value()) / kRowHeight) * kRowHeight -
                             verticalScrollBar()->value();
                tip = rowHelp(QRectF(0, top, viewport()->width(), kRowHeight), help->pos(), *item, wc_);
            }
            if (tip.isEmpty()) QToolTip::hideText();
            else QToolTip::showText(help->globalPos(), tip, viewport());
            return true;
        }
        if (event->type() == QEvent::MouseButtonPress) {
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        }
        return QAbstractScrollArea::viewportEvent(event);
    }
    void scrollContentsBy(int, int) override { viewport()->update(); }

    // The header and the frame sit outside the scrolled viewport.
    bool event(QEvent* event) override {
        // The base class paints first, so the header and the border end up on top of what it
        // draws.
        bool handled = QAbstractScrollArea::event(event);
        if (event->type() == QEvent::Paint) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            const Theme& theme = Theme::of(this);
            QPainterPath clip;
            QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
            clip.addRoundedRect(frame, 12, 12);
            painter.setClipPath(clip);
            paintTableHeader(painter, QRectF(0, 0, width(), kHeaderHeight), wc_, theme);
            painter.setClipping(false);
            painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(frame, 12, 12);
        }
        return handled;
    }

private:
    // Null below the last row, so a click on the empty space there selects nothing.
    const DecisionItem* itemAt(double y) const {
        const auto& shown = inbox_->shown();
        double at = y + verticalScrollBar()->value();
        if (at < 0) return nullptr;
        std::size_t i = std::size_t(at / kRowHeight);
        return i < shown.size() ? shown[i] : nullptr;
    }

    DecisionsInbox* inbox_;
    DecisionsBody* body_;
    WidthClass wc_;
};

DecisionsBody::DecisionsBody(DecisionsInbox* inbox, QWidget* parent) : QWidget(parent), inbox_(inbox) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(inbox_, &DecisionsInbox::changed, this, &DecisionsBody::refresh);
    connect(inbox_, &DecisionsInbox::selectionMoved, this, &DecisionsBody::selectionMoved);
    rebuild();
}

QWidget* DecisionsBody::table() const { return table_; }

WidthClass DecisionsBody::widthClass() const { return ::widthClass(UiContext::of(this).boardWidth); }

// Names what decides which widgets the page holds and how they are arranged. An ending of "t1p"
// means the table, at least one decided row, and a current item with its panel. Which item is
// current is left out, since the panel can present another one in place.
std::string DecisionsBody::layoutKey() const {
    bool decided = inbox_->view() == DecisionsFilter::decided;
    return std::to_string(int(widthClass())) + (sideBySide() ? "s" : "") + "/" +
           std::to_string(int(UiContext::of(this).appearance)) + "/" +
           (decided ? "d" : "t") + (inbox_->decided().empty() ? "0" : "1") +
           (inbox_->current() && !decided ? "p" : "-");
}

void DecisionsBody::refresh() {
    if (layoutKey() != builtFor_) {
        rebuild();
        return;
    }
    for (QWidget* child : content_->findChildren<QWidget*>()) {
        if (auto* nav = dynamic_cast<NavView*>(child)) nav->refresh();
        else if (dynamic_cast<TileView*>(child) || dynamic_cast<DecidedListView*>(child)) child->update();
    }
    if (table_) {
        // Where the page scrolls, the table's height follows its row count. It is set before the
        // refresh, which computes the scroll range from the viewport height.
        if (!sideBySide()) table_->setFixedHeight(table_->fittedHeight());
        table_->refresh();
    }
    // A panel is built only for a key ending in "p", and the key was just found equal, so
    // current() is not null here.
    if (detail_) detail_->present(*inbox_->current(), inbox_->busy(), inbox_->err());
}

std::optional<DecisionsBody::WideWidths> DecisionsBody::wideWidths(double boardWidth) {
    // Padding and the two gaps between the three columns.
    const double free = boardWidth - 2 * 18 - 2 * 14;
    // The table's fixed columns and padding, with the prediction, and the title's room.
    const double table = 2 * 14 + 84 + 120 + 104 + 56 + 4 * 12 + DecisionsPieces::kTitleRoom;
    // With T for kTitleRoom, the table needs 440 + T, and padding and gaps take 64, so the full
    // columns fit from a board width of 1114 + T.
    if (free - 210 - 400 >= table) return WideWidths{210, 400};
    // Narrower: the navigation as in the medium class, the table without its
    // prediction column (the panel shows it), the panel down to 360.
    const double withoutPrediction = table - 104 - 12;
    // Dropping the prediction column and one gap saves 116, so this form fits from 938 + T.
    if (free - 190 - 360 < withoutPrediction) return std::nullopt;
    // The panel takes what the table does not need: 360 at a board width of 938 + T, growing to
    // its cap of 400 at 978 + T. Beyond that the table gets the extra.
    return WideWidths{190, std::min(400.0, free - 190 - withoutPrediction)};
}

bool DecisionsBody::sideBySide() const {
    // The wide class alone is not enough: a wide board too narrow for three columns is arranged
    // like the medium one.
    return widthClass() == WidthClass::wide && wideWidths(UiContext::of(this).boardWidth).has_value();
}

void DecisionsBody::selectionMoved() {
    // Moving between rows normally keeps the key, so the table only scrolls and repaints and the
    // panel changes its item.
    if (layoutKey() != builtFor_) {
        rebuild();
        return;
    }
    if (table_) table_->follow();
    if (detail_ && inbox_->current()) detail_->present(*inbox_->current(), inbox_->busy(), inbox_->err());
}

void DecisionsBody::rebuild() {
    // What had the focus in the page going away gets it back in the new one.
    QWidget* had = QApplication::focusWidget();
    const bool inPage = content_ && content_->isAncestorOf(had);
    const bool onNav = inPage && dynamic_cast<NavView*>(had);
    // The focused button is remembered by its text, because its widget is about to be replaced by
    // a new one.
    const QString button = inPage ? had->property("text").toString() : QString();
    builtFor_ = layoutKey();
    UiContext context = UiContext::of(this);
    WidthClass wc = widthClass();
    // Three columns side by side on a wide board that holds them; otherwise
    // the page scrolls and the panel stands under the table.
    bool compact = wc == WidthClass::compact, wide = sideBySide();
    // Cleared first, since the new page may have no table or panel, and refresh() and
    // selectionMoved() read null as absent.
    table_ = nullptr;
    detail_ = nullptr;
    centre_ = nullptr;

    auto* page = new QWidget;
    auto* stack = new QVBoxLayout(page);
    double pad = compact ? 14 : 18;
    stack->setContentsMargins(int(pad), int(pad), int(pad), int(pad));
    stack->setSpacing(14);

    // Tiles of at least 200 stay in one row at 900 and go two by two below:
    // at 280 a medium board put three in a row and the fourth alone.
    auto* tiles = new TileRow(wc, 200, 12, page);
    tiles->gridLayout()->setBalanced(true);
    for (Tile tile : {Tile::waiting, Tile::older, Tile::predicted, Tile::measured})
        tiles->addTile(new TileView(inbox_, tile, tiles));
    stack->addWidget(tiles);

    auto* nav = new NavView(inbox_, page);
    nav_ = nav;
    auto* centre = new QWidget(page);
    auto* centreStack = new QVBoxLayout(centre);
    centreStack->setContentsMargins(0, 0, 0, 0);
    centreStack->setSpacing(12);
    if (inbox_->view() == DecisionsFilter::decided) {
        // The decided view lists every decided row in place of the table; the other views put the
        // first three under it.
        centreStack->addWidget(new DecidedListView(inbox_, inbox_->decided().size(), centre));
        if (wide) centreStack->addStretch(1);
    } else {
        table_ = new DecisionsTable(inbox_, this, wc, context.snapshot, centre);
        // Where the page scrolls the table ends under its last row (at most
        // 420), so the panel of the current item follows it in sight.
        if (!wide) table_->setFixedHeight(table_->fittedHeight());
        centreStack->addWidget(table_, wide ? 1 : 0);
        if (!inbox_->decided().empty()) centreStack->addWidget(new DecidedListView(inbox_, 3, centre));
    }
    // Made after the centre column, so the Tab stops walk the page in the
    // order it reads: the list's before the panel's.
    if (inbox_->current() && inbox_->view() != DecisionsFilter::decided) {
        detail_ = new DecisionsDetail(this, page);
        detail_->present(*inbox_->current(), inbox_->busy(), inbox_->err());
        // Index 1 is right after the table and before the short decided list. The other layouts
        // place the panel further down: as the third column when wide, last on the page when
        // compact.
        if (!wide && !compact) centreStack->insertWidget(1, detail_);
    }

    if (wide) {
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        // Dereferenced without a test because wide already means that wideWidths() returned a
        // value.
        const WideWidths widths = *wideWidths(context.boardWidth);
        nav->setFixedWidth(int(widths.nav));
        row->addWidget(nav, 0, Qt::AlignTop);
        row->addWidget(centre, 1);
        if (detail_) {
            detail_->setFixedWidth(int(widths.detail));
            row->addWidget(detail_);
        }
        stack->addLayout(row, 1);
    } else if (!compact) {
        // The panel stands under the table in the centre column, beside the
        // navigation: below the whole row it fell out of the picture.
        auto* row = new QHBoxLayout;
        row->setSpacing(14);
        nav->setFixedWidth(190);
        row->addWidget(nav, 0, Qt::AlignTop);
        row->addWidget(centre, 1, Qt::AlignTop);
        stack->addLayout(row);
        stack->addStretch(1);
    } else {
        stack->addWidget(nav);
        stack->addWidget(centre);
        if (detail_) stack->addWidget(detail_);
        stack->addStretch(1);
    }

    QWidget* next = makeBoardScroll(!wide, page, context, this);
    layout()->addWidget(next);
    retireContent(content_);
    content_ = next;
    // The new page joined the end of the window's Tab order; it goes back in
    // reading order, the board's own stop standing where its list is.
    centre_ = centre;
    orderTabStops();
    // A rebuild takes no focus from widgets outside the page. Inside it, the navigation gets the
    // focus back, or else the panel button with the same text, and failing that the body itself.
    if (!inPage) return;
    if (onNav) nav->setFocus(Qt::TabFocusReason);
    else if (!detail_ || !detail_->focusButton(button)) setFocus(Qt::OtherFocusReason);
}

void DecisionsBody::orderTabStops() { FocusRing::readingOrder(this, centre_); }

bool DecisionsBody::event(QEvent* event) {
    // Tab reaches the board before the focus moves; a consumed Tab stays here.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Shift+Tab and Ctrl+Tab keep their usual meaning. When tab() finds nothing to decide, the
        // key falls through and moves the focus.
        if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) &&
            inbox_->tab())
            return true;
    }
    return QWidget::event(event);
}

void DecisionsBody::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        // Escape passes over the item without logging anything, so it is the same step as Down.
        case Qt::Key_Escape:
        case Qt::Key_Down: inbox_->step(1); return;
        case Qt::Key_Up: inbox_->step(-1); return;
        default: QWidget::keyPressEvent(event);
    }
}

void DecisionsBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Lets the keys work as soon as the board appears, with no click needed.
    setFocus(Qt::OtherFocusReason);
}

void DecisionsBody::resizeEvent(QResizeEvent*) {
    // Outside a snapshot the board measures its own width.
    UiContext context = UiContext::of(this);
    // The measured width is stored before the key is compared, because layoutKey() reads it from
    // the context. A width of 0 is not stored.
    if (!context.snapshot && context.boardWidth != width() && width() > 0) {
        context.boardWidth = width();
        UiContext::set(this, context);
    }
    if (layoutKey() != builtFor_) {
        rebuild();
    } else if (sideBySide() && nav_) {
        // Same layout at another width: the fixed columns are resized in place and the centre
        // takes the rest.
        const WideWidths widths = *wideWidths(UiContext::of(this).boardWidth);
        nav_->setFixedWidth(int(widths.nav));
        if (detail_) detail_->setFixedWidth(int(widths.detail));
    }
}

void DecisionsBody::changeEvent(QEvent* event) {
    // The appearance is part of the key, so an event that leaves it as it was causes no rebuild.
    // The content_ test skips events that arrive before the first page exists.
    if (UiContext::mayChangeAppearance(*event) && content_ && layoutKey() != builtFor_) rebuild();
    QWidget::changeEvent(event);
}

DecisionsView::DecisionsView(FeedRunner* feeds, QWidget* parent) : QWidget(parent) {
    // Starts with an empty reply and no reload callback; both are supplied when the loader
    // delivers.
    inbox_ = new DecisionsInbox({}, {feeds, {}}, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* loader = new Loader<DecisionsFeed>(
        {"decisions"}, "team.py",
        [this](const DecisionsFeed& feed, std::function<void()> reload) -> QWidget* {
            // The inbox is filled before the body is made, because the body builds its first page
            // from it in its constructor. The reload callback lets an approval request the list
            // again.
            inbox_->setReload(std::move(reload));
            inbox_->setFeed(feed);
            return new DecisionsBody(inbox_);
        },
        this, feeds);
    loader_ = loader;
    layout->addWidget(loader);
}

void DecisionsView::setReloadToken(int token) { loader_->setReloadToken(token); }
