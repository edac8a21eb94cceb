#pragma once
// Keyboard focus made visible on widgets that do not draw it themselves, and
// tables and lists as one Tab stop: Tab and Shift+Tab leave them in one
// press while the arrows move inside, and their focus draws the accent ring.

class QAbstractItemView;
class QWidget;

namespace FocusRing {

// Draws the accent ring around `target` while it has keyboard focus, on a
// child laid over it that lets every click through.
void around(QWidget* target, double radius = 6);

// `view` as one Tab stop, ringed while it has keyboard focus.
void oneTabStop(QAbstractItemView* view, double radius = 6);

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

// What a key does to a drawn list's current row among `count`: Up, Down,
// Home and End move it (kept in the list), Return, Enter and Space press it.
struct RowStep {
    enum Kind { none, move, press } kind = none;
    int row = 0;
};
RowStep rowStep(int key, int current, int count);

}  // namespace FocusRing
