#include "ui/kit/FocusRing.h"

#include <algorithm>
#include <set>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QStyledItemDelegate>
#include <QTableView>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Theme.h"

namespace {

const char* const kHost = "ringsFocusWithin";

// The widget that draws the ring of `widget` instead of an overlay, if any.
const QWidget* hostOf(const QWidget* widget) {
    for (const QWidget* up = widget->parentWidget(); up; up = up->isWindow() ? nullptr : up->parentWidget())
        if (up->property(kHost).toBool()) return up;
    return nullptr;
}

// Lies over its target and draws the ring on top of whatever the target and
// its children paint, while `focused` (the target or a field inside it) has
// the keyboard's focus; the focus changes repaint it.
class RingOverlay : public QWidget {
public:
    RingOverlay(QWidget* target, QWidget* focused, double radius)
        : QWidget(target), target_(target), focused_(focused), radius_(radius) {
        setObjectName("focusRing");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
        if (focused != target) focused->installEventFilter(this);
        // Shown only with the ring: over a view it would make every scroll repaint it whole.
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == focused_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
            if (showsFocusRing(focused_) && !hostOf(focused_)) {
                raise();
                show();
            } else {
                hide();
            }
        }
        if (watched == target_) {
            switch (event->type()) {
            case QEvent::Resize: setGeometry(target_->rect()); break;
            case QEvent::ChildAdded:
                if (isVisible()) raise();
                break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!showsFocusRing(focused_) || hostOf(focused_)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), radius_, Theme::of(this));
    }

private:
    QWidget* target_;
    QWidget* focused_;
    double radius_;
};

// Paints as the view's own delegate, then the part of the current row's ring
// that falls in the cell, so a row of many cells gets one ring.
class CurrentRowDelegate : public QStyledItemDelegate {
public:
    CurrentRowDelegate(QAbstractItemView* view, double inset, double radius)
        : QStyledItemDelegate(view), view_(view), inner_(view->itemDelegate()), inset_(inset), radius_(radius) {
        view->installEventFilter(this);
        // The view repaints only the cells that change; the ring spans the row.
        auto repaint = [view] { view->viewport()->update(); };
        connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this, repaint);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        if (inner_)
            inner_->paint(painter, option, index);
        else
            QStyledItemDelegate::paint(painter, option, index);
        if (index.row() != view_->currentIndex().row() || !showsFocusRing(view_)) return;
        const QRectF row = QRectF(0, option.rect.top(), view_->viewport()->width(), option.rect.height())
                               .adjusted(inset_, 0, -inset_, 0);
        painter->save();
        painter->setClipRect(option.rect);
        painter->setRenderHint(QPainter::Antialiasing);
        paintFocusRing(*painter, row, radius_, Theme::of(view_));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return inner_ ? inner_->sizeHint(option, index) : QStyledItemDelegate::sizeHint(option, index);
    }

protected:
    // Watches only the view, never an editor: the base filter would take the
    // view for one and swallow its Tab.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == view_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
            view_->viewport()->update();
        return false;
    }

private:
    QAbstractItemView* view_;
    QPointer<QAbstractItemDelegate> inner_;
    double inset_;
    double radius_;
};

// The column header of a table, when the keys reach it.
QHeaderView* keyHeader(const QWidget* widget) {
    const auto* table = qobject_cast<const QTableView*>(widget);
    QHeaderView* header = table ? table->horizontalHeader() : nullptr;
    return header && header->focusPolicy() != Qt::NoFocus && !header->isHidden() ? header : nullptr;
}

bool isStop(const QWidget* widget) { return widget->focusPolicy() != Qt::NoFocus && !widget->focusProxy(); }

// The stop that leads into `root`: of the stops that come before it in the
// widget tree (the page's reading order), the one the window's Tab order
// reaches last, so that the order they already have among themselves holds.
// Hidden parts and a table's header, which stands before its rows, aside.
QWidget* stopBefore(QWidget* root) {
    QWidget* window = root->window();
    std::set<const QWidget*> before;
    std::vector<QWidget*> open{window};
    while (!open.empty()) {
        QWidget* widget = open.back();
        open.pop_back();
        if (widget == root) break;
        if (widget->isHidden()) continue;
        if (widget != window && isStop(widget)) before.insert(widget);
        const QObjectList& children = widget->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* inner = qobject_cast<QWidget*>(*child); inner && !inner->isWindow()) open.push_back(inner);
    }
    QWidget* previous = nullptr;
    for (QWidget* next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain())
        if (before.count(next) && !root->isAncestorOf(next)) previous = next;
    return previous;
}

}  // namespace

namespace FocusRing {

void around(QWidget* target, double radius) {
    if (target->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly)) return;
    new RingOverlay(target, target, radius);
}

void aroundField(QWidget* frame, QWidget* field, double radius) {
    if (frame->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly)) return;
    new RingOverlay(frame, field, radius);
}

void oneTabStop(QAbstractItemView* view, double radius) {
    view->setTabKeyNavigation(false);
    if (view->focusPolicy() == Qt::NoFocus) view->setFocusPolicy(Qt::StrongFocus);
    around(view, radius);
}

void scrollStop(QAbstractScrollArea* area, const QString& name, double radius) {
    area->setFocusPolicy(Qt::StrongFocus);
    area->setAccessibleName(name);
    around(area, radius);
}

void hostRings(QWidget* host) { host->setProperty(kHost, true); }

bool hostShows(const QWidget* host) {
    const QWidget* focused = QApplication::focusWidget();
    return focused && hostOf(focused) == host && focused->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly) &&
           showsFocusRing(focused);
}

void currentRow(QAbstractItemView* view, double inset, double radius) {
    auto* ring = new CurrentRowDelegate(view, inset, radius);
    view->setItemDelegate(ring);
}

void readingOrder(QWidget* root, const QWidget* rootAt) {
    const bool rootStops = root->focusPolicy() != Qt::NoFocus;
    std::vector<QWidget*> stops;
    if (rootStops && !rootAt) stops.push_back(root);
    std::vector<QWidget*> open{root};
    while (!open.empty()) {
        QWidget* widget = open.back();
        open.pop_back();
        if (widget == rootAt && rootStops) stops.push_back(root);
        if (widget != root && widget->focusPolicy() != Qt::NoFocus) {
            // A table's header that the keys reach is the stop just before its rows.
            if (QHeaderView* header = keyHeader(widget)) stops.push_back(header);
            if (keyHeader(widget->parentWidget()) != widget) stops.push_back(widget);
        }
        const QObjectList& children = widget->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* inner = qobject_cast<QWidget*>(*child); inner && !inner->isWindow()) open.push_back(inner);
    }
    // The stop before the root leads to them all. A root that is a stop
    // keeps its own place; a part that is none (a board's content) may have
    // been made after its window, at the end of the window's chain, so its
    // place there says nothing and the page's order says where it stands.
    QWidget* previous = rootStops ? nullptr : stopBefore(root);
    for (QWidget* back = root->previousInFocusChain(); back != root && !previous; back = back->previousInFocusChain())
        if (!root->isAncestorOf(back) && back->focusPolicy() != Qt::NoFocus) previous = back;
    for (QWidget* stop : stops) {
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void moveToPlace(QWidget* root) {
    QWidget* window = root->window();
    std::vector<QWidget*> stops;
    for (QWidget* next = window->nextInFocusChain(); next != window; next = next->nextInFocusChain())
        if ((next == root || root->isAncestorOf(next)) && next->focusPolicy() != Qt::NoFocus) stops.push_back(next);
    QWidget* previous = stopBefore(root);
    if (!previous) return;
    for (QWidget* stop : stops) {
        QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
}

void focusFirstStop(QWidget* area, Qt::FocusReason reason) {
    std::vector<QWidget*> open{area};
    while (!open.empty()) {
        QWidget* widget = open.back();
        open.pop_back();
        if (widget->isHidden() || !widget->isEnabled()) continue;
        if (widget != area && (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) {
            widget->setFocus(reason);
            return;
        }
        const QObjectList& children = widget->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* inner = qobject_cast<QWidget*>(*child); inner && !inner->isWindow()) open.push_back(inner);
    }
    area->setFocus(reason);
}

void bringIntoView(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up && !up->isWindow(); up = up->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 8, 8);
}

RowStep rowStep(int key, int current, int count) {
    int next = current;
    switch (key) {
    case Qt::Key_Up: next = current - 1; break;
    case Qt::Key_Down: next = current + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space: return {RowStep::press, current};
    default: return {};
    }
    return {RowStep::move, std::clamp(next, 0, std::max(0, count - 1))};
}

int segmentStep(const QKeyEvent& event, int current, int count) {
    if (event.modifiers() & ~Qt::KeypadModifier) return -1;
    int next = -1;
    switch (event.key()) {
    case Qt::Key_Left: next = current - 1; break;
    case Qt::Key_Right: next = current + 1; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = count - 1; break;
    default: return -1;
    }
    return std::clamp(next, 0, std::max(0, count - 1));
}

}  // namespace FocusRing
