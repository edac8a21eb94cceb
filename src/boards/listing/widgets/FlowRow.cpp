/*
 * Places items left to right at their size hints and wraps them, leaving the arithmetic to
 * FlowGeometry. The two size questions go through measure, with or without a width limit, and
 * setGeometry turns the frames from place into item positions. Empty items, such as hidden
 * widgets, take no space.
 */
#include "boards/listing/widgets/FlowRow.h"

#include <cmath>

#include <QWidget>

#include "boards/listing/FlowGeometry.h"

FlowRow::FlowRow(double spacing, QWidget* parent) : QLayout(parent), gap_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns the items it stores, so it frees them here; one removed by takeAt belongs to the
// caller.
FlowRow::~FlowRow() {
    for (QLayoutItem* item : items_) delete item;
}

void FlowRow::addItem(QLayoutItem* item) { items_.push_back(item); }

QLayoutItem* FlowRow::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[size_t(index)] : nullptr;
}

QLayoutItem* FlowRow::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[size_t(index)];
    items_.erase(items_.begin() + index);
    return item;
}

std::vector<QSizeF> FlowRow::ideals() const {
    // Every child at its ideal size, so a text never wraps inside a child.
    std::vector<QSizeF> sizes;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) sizes.emplace_back(item->sizeHint());
    return sizes;
}

QSize FlowRow::sizeHint() const {
    QMargins m = contentsMargins();
    QSizeF size = FlowGeometry::measure(std::nullopt, ideals(), gap_);
    return {int(std::ceil(size.width())) + m.left() + m.right(), int(std::ceil(size.height())) + m.top() + m.bottom()};
}

// Before the first layout the width is 0, so 600 stands in for it.
QSize FlowRow::minimumSize() const { return {0, heightForWidth(geometry().width() > 0 ? geometry().width() : 600)}; }

int FlowRow::heightForWidth(int width) const {
    QMargins m = contentsMargins();
    double inner = double(width - m.left() - m.right());
    return int(std::ceil(FlowGeometry::measure(inner, ideals(), gap_).height())) + m.top() + m.bottom();
}

void FlowRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    std::vector<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.push_back(item);
    // ideals() skips the same empty items in the same order, so frames[i] belongs to shown[i].
    std::vector<QRectF> frames = FlowGeometry::place(QRectF(contentsRect()), ideals(), gap_);
    for (size_t i = 0; i < shown.size(); ++i) shown[i]->setGeometry(frames[i].toRect());
}
