#include "ui/kit/FocusRing.h"

#include <algorithm>
#include <vector>

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>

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
// its children paint; the target's focus changes repaint it.
class RingOverlay : public QWidget {
public:
    RingOverlay(QWidget* target, double radius) : QWidget(target), target_(target), radius_(radius) {
        setObjectName("focusRing");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        setGeometry(target->rect());
        target->installEventFilter(this);
        // Shown only with the ring: over a view it would make every scroll repaint it whole.
        hide();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == target_) {
            switch (event->type()) {
            case QEvent::Resize: setGeometry(target_->rect()); break;
            case QEvent::FocusIn:
            case QEvent::FocusOut:
                if (showsFocusRing(target_) && !hostOf(target_)) {
                    raise();
                    show();
                } else {
                    hide();
                }
                break;
            case QEvent::ChildAdded:
                if (isVisible()) raise();
                break;
            default: break;
            }
        }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent*) override {
        if (!showsFocusRing(target_) || hostOf(target_)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), radius_, Theme::of(this));
    }

private:
    QWidget* target_;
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

}  // namespace

namespace FocusRing {

void around(QWidget* target, double radius) {
    if (target->findChild<QWidget*>("focusRing", Qt::FindDirectChildrenOnly)) return;
    new RingOverlay(target, radius);
}

void oneTabStop(QAbstractItemView* view, double radius) {
    view->setTabKeyNavigation(false);
    if (view->focusPolicy() == Qt::NoFocus) view->setFocusPolicy(Qt::StrongFocus);
    around(view, radius);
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
        if (widget != root && widget->focusPolicy() != Qt::NoFocus) stops.push_back(widget);
        const QObjectList& children = widget->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* inner = qobject_cast<QWidget*>(*child); inner && !inner->isWindow()) open.push_back(inner);
    }
    // The stop before the root, outside it, keeps its place before them all.
    QWidget* previous = nullptr;
    for (QWidget* back = root->previousInFocusChain(); back != root && !previous; back = back->previousInFocusChain())
        if (!root->isAncestorOf(back) && back->focusPolicy() != Qt::NoFocus) previous = back;
    for (QWidget* stop : stops) {
        if (previous) QWidget::setTabOrder(previous, stop);
        previous = stop;
    }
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

}  // namespace FocusRing
