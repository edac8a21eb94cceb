#pragma once
// The kit's look for the pieces Qt draws by itself: tooltips in the theme's
// colours instead of the desktop's yellow, wrapped when long, and thin scroll bars (a rounded
// thumb on a clear track, no arrow buttons) that follow light and dark.

class QAbstractScrollArea;
class QPalette;
class QScrollBar;
class QString;
class QStyle;
class QWidget;
struct Theme;

// Sets a style sheet unless the widget has that one already: setting even the
// same sheet polishes the widget and every child again, and a restyle runs on
// each move to another parent.
void setStyleSheetIfNew(QWidget* widget, const QString& sheet);

// Once per program, after the application exists: every tooltip takes the
// theme of the widget it belongs to, and a long one wraps at kToolTipWidth.
void installKitToolTips();
constexpr int kToolTipWidth = 420;
// The tooltip colours of a theme.
QPalette toolTipPalette(const Theme& theme);

// The style that draws a kit scroll bar; shared, owned by the application.
QStyle* kitScrollBarStyle();
void useKitScrollBar(QScrollBar* bar);
// Both bars of a scroll area; a scroll area of a page also stops taking the focus.
void useKitScrollBars(QAbstractScrollArea* area);
