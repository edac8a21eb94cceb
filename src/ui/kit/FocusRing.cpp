#include "ui/kit/FocusRing.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QPainter>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Theme.h"

namespace {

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
                if (showsFocusRing(target_)) {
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
        if (!showsFocusRing(target_)) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintFocusRing(painter, QRectF(rect()), radius_, Theme::of(this));
    }

private:
    QWidget* target_;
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

}  // namespace FocusRing
