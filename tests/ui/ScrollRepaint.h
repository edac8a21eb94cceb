#pragma once
// What a view repaints when it scrolls. Qt moves the pixels that stay by
// copying them and repaints only the strip the scroll uncovered, unless some
// other widget lies over the view: then the view is repainted whole.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QScrollBar>

namespace ScrollRepaint {

// The regions a widget was asked to paint.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
            ++paints;
        }
        return false;
    }
};

inline void settle() {
    for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// The height of the viewport's part that repaints when `view` scrolls down by
// `pixels`; 0 when nothing repainted.
inline int repaintedHeight(QAbstractScrollArea* view, int pixels) {
    settle();
    PaintLog rows(view->viewport());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() + pixels);
    settle();
    return rows.paints ? rows.painted.boundingRect().height() : 0;
}

// Focuses `widget` as a Tab press does, so its ring shows; whether it took the focus.
inline bool focusFromKeyboard(QWidget* widget) {
    QApplication::setActiveWindow(widget->window());
    // The window hands its first stop the focus when it opens, without a ring.
    widget->clearFocus();
    settle();
    widget->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    widget->setFocus(Qt::TabFocusReason);
    settle();
    return widget->hasFocus();
}

}  // namespace ScrollRepaint
