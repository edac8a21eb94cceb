#include "ui/kit/KeyboardHeader.h"

#include <algorithm>

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Theme.h"

KeyboardHeader::KeyboardHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    // Tab reaches it; a click that sorts leaves the focus with the rows.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName("Column headers");
}

int KeyboardHeader::stepped(int step) const {
    int visual = current_ >= 0 && !isSectionHidden(current_) ? visualIndex(current_) : -1;
    if (visual < 0) step = step < 0 ? -1 : 1;
    const int from = visual < 0 ? (step < 0 ? count() : -1) : visual;
    for (int at = from + step; at >= 0 && at < count(); at += step)
        if (int logical = logicalIndex(at); !isSectionHidden(logical)) return logical;
    return current_;
}

void KeyboardHeader::setCurrent(int logical) {
    if (logical == current_) return;
    current_ = logical;
    viewport()->update();
    announce();
}

QAccessibleInterface* KeyboardHeader::heardAs() const {
    if (!model() || current_ < 0 || current_ >= count()) return nullptr;
    QAccessibleInterface* table = parentWidget() ? QAccessible::queryAccessibleInterface(parentWidget()) : nullptr;
    if (!table) return nullptr;
    const QString title = model()->headerData(current_, orientation()).toString();
    // The header cells come first among the table's children, before any row.
    const int first = std::min(table->childCount(), count() + 2);
    for (int i = 0; i < first; ++i)
        if (QAccessibleInterface* cell = table->child(i);
            cell && cell->role() == QAccessible::ColumnHeader && cell->text(QAccessible::Name) == title)
            return cell;
    return nullptr;
}

void KeyboardHeader::announce() {
    // The focus goes to the header, which is no element of the table's tree:
    // a screen reader hears it on the current column's title instead.
    if (!hasFocus()) return;
    if (QAccessibleInterface* cell = heardAs()) {
        QAccessibleEvent event(cell, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void KeyboardHeader::keyPressEvent(QKeyEvent* event) {
    // Other keys stop here: passed on to the table they would move, select
    // or edit its rows, which have a stop of their own. Esc, the menu key and
    // combinations still reach the board around.
    if ((event->modifiers() & ~Qt::KeypadModifier) || event->key() == Qt::Key_Escape ||
        event->key() == Qt::Key_Menu) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Left: setCurrent(stepped(-1)); break;
    case Qt::Key_Right: setCurrent(stepped(+1)); break;
    case Qt::Key_Home:
        current_ = -1;
        setCurrent(stepped(+1));
        break;
    case Qt::Key_End:
        current_ = -1;
        setCurrent(stepped(-1));
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (current_ >= 0 && current_ < count()) emit sectionClicked(current_);
        break;
    default: break;
    }
    event->accept();
}

void KeyboardHeader::focusInEvent(QFocusEvent* event) {
    QHeaderView::focusInEvent(event);
    // The keys start on the column the table is sorted by.
    if (const int sorted = sortIndicatorSection(); sorted >= 0 && sorted < count() && !isSectionHidden(sorted))
        current_ = sorted;
    else if (current_ < 0 || current_ >= count() || isSectionHidden(current_))
        current_ = stepped(+1);
    viewport()->update();
    announce();
}

void KeyboardHeader::focusOutEvent(QFocusEvent* event) {
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

void KeyboardHeader::paintSection(QPainter* painter, const QRect& rect, int logical) const {
    // The section's own drawing leaves the painter clipped to nothing.
    painter->save();
    QHeaderView::paintSection(painter, rect, logical);
    painter->restore();
    if (logical != current_ || !showsFocusRing(this)) return;
    painter->save();
    painter->setClipRect(rect);
    painter->setRenderHint(QPainter::Antialiasing);
    paintFocusRing(*painter, QRectF(rect).adjusted(1, 1, -1, -1), 4, Theme::of(this));
    painter->restore();
}

bool KeyboardHeader::event(QEvent* event) {
    // The header is made after its table, so it would follow the rows in
    // the Tab order; it belongs before them, so that Tab from the rows leaves
    // the table in one press. The order is kept as the table moves with its
    // window, and set again whenever the table comes back on screen.
    if (event->type() == QEvent::Show)
        if (QWidget* table = parentWidget(); table && table->focusPolicy() != Qt::NoFocus && !table->isWindow())
            QWidget::setTabOrder(this, table);
    return QHeaderView::event(event);
}
