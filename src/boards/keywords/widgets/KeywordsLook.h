#pragma once
// Small pieces of the keywords screen's tiles: plain-text labels inked in a
// theme colour and font, the metric style of tile numbers and link buttons.

#include <QColor>
#include <QFont>

class QLabel;
class QPushButton;
class QString;
class QWidget;
struct Theme;

namespace KeywordsLook {

// A label that shows outside text as plain text.
QLabel* plainLabel(QWidget* parent);
// A one-line plain label that may be narrower than its text: the text then
// ends in "…" (text() keeps all of it).
QLabel* elidedLabel(QWidget* parent);
void ink(QLabel* label, const QColor& colour, const QFont& font);
// The metric font with a tracking of −0.3.
QFont metricFont();
// The kit's small link button.
QPushButton* link(const QString& title, QWidget* parent);
// A table header in the window colour with secondary titles over a faint rule.
QString headerSheet(const Theme& theme, const QString& padding);

}  // namespace KeywordsLook
