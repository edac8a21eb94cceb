#include "ui/kit/BoardLayout.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <QFontMetricsF>
#include <QPainter>
#include <QScrollArea>

#include "ui/kit/KitLook.h"
#include "ui/kit/Theme.h"

// The limits are inclusive: 1100 is already wide, and 800 already medium.
WidthClass widthClass(double boardWidth) {
    if (boardWidth >= 1100) return WidthClass::wide;
    if (boardWidth >= 800) return WidthClass::medium;
    return WidthClass::compact;
}

namespace TileGrid {

int columns(int n, double width, double minWidth, double spacing) {
    // With no finite width to divide, all tiles go in one row. The result is at least 1, as
    // callers divide by it.
    if (!std::isfinite(width) || n <= 0) return n >= 2 ? n : 1;
    double step = minWidth + spacing;
    if (step <= 0) return n;  // no caller passes this; every tile in one row
    // A row of k tiles has only k - 1 gaps, so one spacing is added to the width before dividing.
    // Width 1000 with tiles of 200 and gaps of 12 gives 1012 / 212 = 4.77, so 4 columns.
    double k = std::trunc((width + spacing) / step);
    if (k <= 0) return 1;
    // Compared as doubles, because a huge quotient might not fit an int before it is limited to n.
    return int(std::min<double>(n, k));
}

// Keeps the number of rows but uses the fewest columns that still fill it. Five tiles in 4 columns
// need 2 rows, and 5 / 2 rounded up is 3, so they stand 3 + 2 instead of 4 + 1.
int balanced(int n, int columns) {
    if (n <= 0 || columns <= 0) return std::max(1, columns);
    const int rows = (n + columns - 1) / columns;
    return (n + rows - 1) / rows;
}

double columnWidth(int columns, double width, double spacing) {
    return std::max(0.0, (width - spacing * (columns - 1)) / columns);
}

double idealWidth(int n, double minWidth, double spacing) {
    // Without tiles the formula gives minus one spacing, hence the floor at zero.
    return std::max(0.0, n * minWidth + (n - 1) * spacing);
}

}  // namespace TileGrid

TileGridLayout::TileGridLayout(double minWidth, double spacing, QWidget* parent)
    : QLayout(parent), minWidth_(minWidth), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

TileGridLayout::~TileGridLayout() {
    // A layout owns its items, and QLayout does not delete them for a subclass. The widgets inside
    // belong to their parent widget and are not deleted here.
    for (QLayoutItem* item : items_) delete item;
}

void TileGridLayout::setSingleRow(bool singleRow) {
    if (singleRow_ == singleRow) return;
    singleRow_ = singleRow;
    invalidate();
}

void TileGridLayout::setBalanced(bool balanced) {
    if (balanced_ == balanced) return;
    balanced_ = balanced;
    invalidate();
}

void TileGridLayout::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* TileGridLayout::itemAt(int index) const {
    // Qt walks a layout by raising the index until it gets null, so an index past the end is an
    // ordinary call.
    return index >= 0 && index < count() ? items_[std::size_t(index)] : nullptr;
}

// The caller owns the returned item from here on.
QLayoutItem* TileGridLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[std::size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

int TileGridLayout::columnsFor(double width) const {
    int n = count();
    // At least 1 even when empty, since the column count is used as a divisor.
    if (singleRow_) return std::max(1, n);
    const int columns = TileGrid::columns(n, width, minWidth_, spacing_);
    return balanced_ ? TileGrid::balanced(n, columns) : columns;
}

std::vector<double> TileGridLayout::rowHeights(double width) const {
    int cols = columnsFor(width);
    double colW = TileGrid::columnWidth(cols, width, spacing_);
    std::vector<double> heights;
    for (int i = 0; i < count(); ++i) {
        // The first tile of each row opens a new entry, so back() below refers to the current row.
        if (i % cols == 0) heights.push_back(0);
        QLayoutItem* item = items_[std::size_t(i)];
        double h = item->hasHeightForWidth() ? item->heightForWidth(int(colW)) : item->sizeHint().height();
        heights.back() = std::max(heights.back(), h);
    }
    return heights;
}

int TileGridLayout::heightForWidth(int width) const {
    auto heights = rowHeights(std::max(0, width));
    double total = 0;
    for (double h : heights) total += h;
    // Gaps lie only between rows: heights of 80 and 60 with a spacing of 12 make 152.
    if (!heights.empty()) total += spacing_ * double(heights.size() - 1);
    return int(std::ceil(total));
}

// Asks for all tiles side by side at their minimum width: three of 200 with gaps of 12 want 624.
QSize TileGridLayout::sizeHint() const {
    double width = TileGrid::idealWidth(count(), minWidth_, spacing_);
    return {int(std::ceil(width)), heightForWidth(int(width))};
}

// A zero minimum lets the parent become narrower than the hint, and the grid then wraps into fewer
// columns.
QSize TileGridLayout::minimumSize() const { return {0, 0}; }

void TileGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    double width = rect.width();
    int cols = columnsFor(width);
    double colW = TileGrid::columnWidth(cols, width, spacing_);
    auto heights = rowHeights(width);
    double y = rect.top();
    for (int i = 0; i < count(); ++i) {
        int r = i / cols, c = i % cols;
        // At the first tile of a later row, y moves past the row above. Each tile gets its row's
        // full height, so neighbours end level.
        if (r > 0 && c == 0) y += heights[std::size_t(r - 1)] + spacing_;
        double x = rect.left() + c * (colW + spacing_);
        items_[std::size_t(i)]->setGeometry(QRectF(x, y, colW, heights[std::size_t(r)]).toRect());
    }
}

// The flag starts as the opposite of the wanted state; otherwise setStacked would return early and
// never apply the direction.
AdaptiveStack::AdaptiveStack(bool stacked, double spacing, QWidget* parent) : QWidget(parent), stacked_(!stacked) {
    layout_ = new QBoxLayout(QBoxLayout::TopToBottom, this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(int(spacing));
    setStacked(stacked);
}

void AdaptiveStack::setStacked(bool stacked) {
    if (stacked_ == stacked) return;
    stacked_ = stacked;
    layout_->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    Qt::Alignment alignment = stacked ? Qt::AlignLeft : Qt::AlignTop;
    // Alignment is stored per child when it is added, so a change of direction has to update those
    // already present.
    for (int i = 0; i < layout_->count(); ++i) layout_->setAlignment(layout_->itemAt(i)->widget(), alignment);
}

void AdaptiveStack::addWidget(QWidget* child) {
    layout_->addWidget(child, 1, stacked_ ? Qt::AlignLeft : Qt::AlignTop);
}

TileRow::TileRow(WidthClass wc, double minWidth, double spacing, QWidget* parent) : QWidget(parent) {
    layout_ = new TileGridLayout(minWidth, spacing, this);
    setWidthClass(wc);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Just the wide class forces one row; the other classes let the tiles wrap by width.
void TileRow::setWidthClass(WidthClass wc) { layout_->setSingleRow(wc == WidthClass::wide); }

void TileRow::addTile(QWidget* tile) { layout_->addWidget(tile); }

FitRow::FitRow(std::vector<QWidget*> cells, int cap, double spacing, QWidget* parent)
    : QWidget(parent), cells_(std::move(cells)), cap_(std::max(0, cap)), spacing_(spacing) {
    // Reparenting hands the cells to this row, which deletes them with itself. The pointers must
    // not be null.
    for (QWidget* cell : cells_) cell->setParent(this);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    arrange();
}

// Counts to try, largest first and without repeats, none above the cap or the number of items. Ten
// items with a cap of 9 give 9, 8, 6, 4, 2; three items with a cap of 20 give 3, 2.
std::vector<int> FitRow::candidates(int items, int cap) {
    cap = std::max(0, cap);
    std::set<int, std::greater<>> counts;
    for (int b : {cap, 16, 12, 8, 6, 4, 2}) counts.insert(std::min(items, std::min(cap, b)));
    return {counts.begin(), counts.end()};
}

double FitRow::chipWidth(int hidden) const {
    QFontMetricsF metrics(Theme::asMicro());
    return metrics.horizontalAdvance(chipText(hidden)) + 10;
}

// The chip is part of the width whenever cells are hidden. Two of five cells, each 20 wide with
// gaps of 4, take 20 + 4 + 20 + 4 plus the chip for 3.
double FitRow::rowWidth(int count) const {
    double width = 0;
    for (int i = 0; i < count; ++i) width += cells_[std::size_t(i)]->sizeHint().width() + (i > 0 ? spacing_ : 0);
    int hidden = int(cells_.size()) - count;
    if (hidden > 0) width += (count > 0 ? spacing_ : 0) + chipWidth(hidden);
    return width;
}

QSize FitRow::sizeHint() const {
    auto counts = candidates(int(cells_.size()), cap_);
    int widest = counts.empty() ? 0 : counts.front();
    // The chip's height is the lower bound, so it fits even beside flatter cells.
    int height = QFontMetricsF(Theme::asMicro()).height() + 2;
    for (QWidget* cell : cells_) height = std::max(height, cell->sizeHint().height());
    return {int(std::ceil(rowWidth(widest))), height};
}

void FitRow::resizeEvent(QResizeEvent*) { arrange(); }

void FitRow::arrange() {
    auto counts = candidates(int(cells_.size()), cap_);
    // Falls back to the smallest count, which is used even when that row is too wide as well.
    shown_ = counts.empty() ? 0 : counts.back();
    for (int count : counts) {
        if (rowWidth(count) <= width()) {
            shown_ = count;
            break;
        }
    }
    double x = 0;
    int height = sizeHint().height();
    for (std::size_t i = 0; i < cells_.size(); ++i) {
        QWidget* cell = cells_[i];
        bool visible = int(i) < shown_;
        cell->setVisible(visible);
        if (!visible) continue;
        QSize hint = cell->sizeHint();
        cell->setGeometry(int(x), (height - hint.height()) / 2, hint.width(), hint.height());
        // After the last shown cell x already includes a gap, so the chip can start right there.
        x += hint.width() + spacing_;
    }
    int hidden = int(cells_.size()) - shown_;
    // A null rectangle tells paintEvent that nothing is hidden and no chip is drawn.
    chip_ = QRectF();
    if (hidden > 0) {
        double chipHeight = QFontMetricsF(Theme::asMicro()).height() + 2;
        chip_ = QRectF(x, (height - chipHeight) / 2, chipWidth(hidden), chipHeight);
    }
    update();
}

void FitRow::paintEvent(QPaintEvent*) {
    if (chip_.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QColor fill = theme.secondary;
    // Scales the colour's own alpha, so a secondary colour that is already translucent becomes
    // fainter still.
    fill.setAlphaF(fill.alphaF() * 0.15);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(chip_, chip_.height() / 2, chip_.height() / 2);
    painter.setPen(theme.secondary);
    painter.setFont(Theme::asMicro());
    painter.drawText(chip_, Qt::AlignCenter, chipText(int(cells_.size()) - shown_));
}

namespace {

// Lays its one child out from the top at the child's height for the width,
// clipping whatever extends past the bottom.
class StillScroller : public QWidget {
public:
    StillScroller(QWidget* content, QWidget* parent) : QWidget(parent), content_(content) {
        content_->setParent(this);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }
    QSize sizeHint() const override { return content_->sizeHint(); }
    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Content whose height depends on its width must be measured at the current width; its
        // plain size hint could be wrong here.
        int h = content_->hasHeightForWidth() ? content_->heightForWidth(width()) : content_->sizeHint().height();
        content_->setGeometry(0, 0, width(), std::max(h, 0));
    }

private:
    QWidget* content_;
};

}  // namespace

QWidget* makeScroller(QWidget* content, const UiContext& context, QWidget* parent) {
    if (context.snapshot) return new StillScroller(content, parent);
    auto* area = new QScrollArea(parent);
    // The content follows the viewport's width, which suits the horizontal bar being switched off:
    // it wraps instead of running out sideways.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(area);
    area->setWidget(content);
    return area;
}

// Callers must go on with the returned widget, which is the content itself when scrolling is off
// and a wrapper around it otherwise.
QWidget* makeBoardScroll(bool on, QWidget* content, const UiContext& context, QWidget* parent) {
    if (!on) {
        if (parent) content->setParent(parent);
        return content;
    }
    return makeScroller(content, context, parent);
}

// Hiding comes before detaching, so the content does not appear as a window of its own. Deletion
// waits for the event loop, which lets a signal handler inside the content finish first.
void retireContent(QWidget* content) {
    if (!content) return;
    if (QWidget* parent = content->parentWidget(); parent && parent->layout()) parent->layout()->removeWidget(content);
    content->hide();
    content->setParent(nullptr);
    content->deleteLater();
}
