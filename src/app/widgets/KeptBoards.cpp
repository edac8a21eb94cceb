/*
 * Shows one section's board at a time and keeps recently left ones for a quick return.
 * setCurrent() records the visit first, removes the board that visits_ says has fallen out, then
 * finds the wanted board or has the factory build it. The other boards are hidden and disabled,
 * and the wanted one is sized, shown and raised. The boards are children of this widget, and
 * boards_ only points at them, so an entry must go whenever its widget does.
 */
#include "app/widgets/KeptBoards.h"

#include <QEasingCurve>
#include <QPropertyAnimation>

#include "ui/kit/FocusRing.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

KeptBoards::KeptBoards(Factory factory, QWidget* parent) : QWidget(parent), factory_(std::move(factory)) {}

QWidget* KeptBoards::board(Section section) const {
    auto found = boards_.find(section);
    return found == boards_.end() ? nullptr : found->second;
}

QWidget* KeptBoards::currentBoard() const { return current_ ? board(*current_) : nullptr; }

void KeptBoards::setCurrent(Section section) {
    // The board is tested too because discard() can remove the current section's board; asking for
    // that section again then rebuilds it.
    if (current_ == section && board(section)) return;
    // Read before current_ changes, so that the very first board appears without the slide.
    bool switching = current_.has_value();
    current_ = section;
    if (std::optional<Section> dropped = visits_.visit(section)) {
        if (QWidget* gone = board(*dropped)) {
            gone->hide();
            // Deleted later, since the switch may come from a handler inside the board that is
            // going; hiding it takes it off the screen at once.
            gone->deleteLater();
        }
        boards_.erase(*dropped);
    }
    QWidget* shown = board(section);
    if (!shown) {
        shown = factory_(section);
        shown->setParent(this);
        // A screen reader names the board as its tab does.
        if (shown->accessibleName().isEmpty()) shown->setAccessibleName(QString::fromStdString(Sections::title(section)));
        boards_[section] = shown;
    }
    for (const auto& [kept, widget] : boards_) {
        if (widget == shown) continue;
        widget->hide();
        widget->setEnabled(false);
    }
    shown->setEnabled(true);
    shown->setGeometry(rect());
    shown->show();
    shown->raise();
    // Made after the window, the board would stand last in its Tab order.
    FocusRing::moveToPlace(shown);
    if (switching && UiContext::of(this).animates()) {
        // The board comes up from just below, where the hidden ones wait.
        auto* rise = new QPropertyAnimation(shown, "pos", shown);
        // The response is in seconds, the duration in milliseconds.
        rise->setDuration(int(Theme::motion.smooth.response * 1000));
        rise->setEasingCurve(QEasingCurve::OutCubic);
        rise->setStartValue(QPoint(0, int(Theme::motion.slide)));
        rise->setEndValue(QPoint(0, 0));
        rise->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

// Leaves current_ as it is, so after discarding the current section nothing is shown until
// setCurrent() is called.
void KeptBoards::discard(Section section) {
    QWidget* gone = board(section);
    if (!gone) return;
    boards_.erase(section);
    gone->hide();
    gone->deleteLater();
}

void KeptBoards::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Hidden boards are resized too, so they already fit when they come back.
    for (const auto& [section, widget] : boards_) widget->setGeometry(rect());
}
