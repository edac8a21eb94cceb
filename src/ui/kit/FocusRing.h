#pragma once
// Keyboard focus made visible on widgets that do not draw it themselves, and
// tables and lists as one Tab stop: Tab and Shift+Tab leave them in one
// press while the arrows move inside, and their focus draws the accent ring.

#include <Qt>

class QAbstractItemView;
class QAbstractScrollArea;
class QKeyEvent;
class QString;
class QWidget;

namespace FocusRing {

// Draws the accent ring around `target` while it has keyboard focus, on a
// child laid over it that lets every click through.
void around(QWidget* target, double radius = 6);

// Draws the ring around `frame` while `field`, a text field drawn inside
// it, has keyboard focus.
void aroundField(QWidget* frame, QWidget* field, double radius = 6);

// `view` as one Tab stop, ringed while it has keyboard focus.
void oneTabStop(QAbstractItemView* view, double radius = 6);

// A scrolling list of drawn rows as one Tab stop named `name`, ringed while
// it has keyboard focus; the arrows scroll it.
void scrollStop(QAbstractScrollArea* area, const QString& name, double radius = 6);

// Has `host` draw the ring of a ringed widget inside it, along the host's own
// edge, instead of a ring laid over the widget: a card around a table, whose
// rows then still scroll by copying while the ring shows.
void hostRings(QWidget* host);
// Whether a ringed widget inside `host`, which `host` rings, shows its focus now.
bool hostShows(const QWidget* host);

// Rings the current row of `view` while the view shows its focus, so the
// arrows' moves can be followed; the ring is drawn over what the view's own
// delegate paints (set it first), `inset` points in from the row's sides.
void currentRow(QAbstractItemView* view, double inset = 1, double radius = 6);

// Orders the Tab stops inside `root`, with `root` itself, by the widget tree
// (the page's reading order), where `root` stood in the Tab order: widgets
// made after the window was built otherwise join the end of its Tab order.
// A root that takes the keys of a part of itself (`rootAt`) stands where
// that part does; without one it comes first.
void readingOrder(QWidget* root, const QWidget* rootAt = nullptr);

// Gives the focus to the first stop inside `area` in reading order, which
// shows it, or to `area` itself when it holds none.
void focusFirstStop(QWidget* area, Qt::FocusReason reason);

// Scrolls every scroll area around `widget` so that it is in sight: a
// control given the focus by the program, not by Tab, is not scrolled to.
void bringIntoView(QWidget* widget);

// Moves the Tab stops inside `root`, keeping their own order, to where `root`
// stands on the page: after the stop before it in the widget tree. For a
// part made after its window, whose stops would otherwise come last.
void moveToPlace(QWidget* root);

// What a key does to a drawn list's current row among `count`: Up, Down,
// Home and End move it (kept in the list), Return, Enter and Space press it.
struct RowStep {
    enum Kind { none, move, press } kind = none;
    int row = 0;
};
RowStep rowStep(int key, int current, int count);

// The segment of a drawn picker of `count` that a key press moves its choice
// to: Left and Right step (kept in the picker), Home and End go to the ends;
// -1 for every other key and for combinations.
int segmentStep(const QKeyEvent& event, int current, int count);

}  // namespace FocusRing
