/*
 * Draws a combo box by hand while Qt keeps its behaviour. The size hints reserve room for text and
 * chevrons, and `paintEvent` lays both out from the same constants, so a change to one needs the
 * other. `restyle` puts theme colours and the font into the pop-up's view; it runs at
 * construction, on palette and style changes, and again just before the list opens.
 */
#include "ui/kit/ChoicePicker.h"

#include <cmath>

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "ui/kit/ActionButton.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

constexpr double kPadding = 10;
constexpr double kChevron = 8;

}  // namespace

ChoicePicker::ChoicePicker(QWidget* parent, bool small) : QComboBox(parent), small_(small) {
    setFont(small_ ? Theme::asCaption() : Theme::asBody());
    setCursor(Qt::PointingHandCursor);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    restyle();
}

QSize ChoicePicker::sizeHint() const {
    QFontMetricsF metrics(font());
    double widest = 0;
    // The widest of all choices counts, not the current one, so the width holds as the choice
    // changes. A widest text of 80.3 gives 80.3 + 20 + 6 + 8 = 114.3, rounded up to 115.
    for (int i = 0; i < count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    return QSize(static_cast<int>(std::ceil(widest + 2 * kPadding + 6 + kChevron)), small_ ? 22 : 28);
}

QSize ChoicePicker::minimumSizeHint() const {
    QFontMetricsF metrics(font());
    // Room for two letters and an ellipsis; longer text is elided when painted.
    return QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(QStringLiteral("Wi…")) + 2 * kPadding + 6 + kChevron)),
                 small_ ? 22 : 28);
}

void ChoicePicker::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    paintButtonFrame(painter, frame, ActionButton::Look::plain, view() && view()->isVisible(), isEnabled(), theme);
    QColor ink = isEnabled() ? theme.primary : faded(theme.primary, 0.45);
    // At 28 high the centre is 14, so the box runs from 7 to 21 and each chevron gets a half 8
    // wide and 7 high.
    QRectF chevrons(frame.right() - kPadding - kChevron, frame.center().y() - kChevron + 1, kChevron, kChevron * 2 - 2);
    paintSymbol(painter, chevrons.adjusted(0, 0, 0, -chevrons.height() / 2), "chevron.up", faded(ink, 0.7));
    paintSymbol(painter, chevrons.adjusted(0, chevrons.height() / 2, 0, 0), "chevron.down", faded(ink, 0.7));
    QRectF text = frame.adjusted(kPadding, 0, -(kPadding + kChevron + 6), 0);
    painter.setFont(font());
    painter.setPen(ink);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetricsF(font()).elidedText(currentText(), Qt::ElideRight, text.width()));
    if (showsFocusRing(this)) paintFocusRing(painter, frame, 5, theme);
}

void ChoicePicker::showPopup() {
    restyle();
    QComboBox::showPopup();
}

void ChoicePicker::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
    QComboBox::changeEvent(event);
}

// The pop-up list follows the board's appearance, not the desktop's.
void ChoicePicker::restyle() {
    if (!view()) return;
    const Theme& theme = Theme::of(this);
    // Starts from the view's own palette, so roles not set here keep their colours.
    QPalette palette = view()->palette();
    palette.setColor(QPalette::Base, theme.windowBackground);
    palette.setColor(QPalette::Window, theme.windowBackground);
    palette.setColor(QPalette::Text, theme.primary);
    palette.setColor(QPalette::WindowText, theme.primary);
    palette.setColor(QPalette::Highlight, theme.accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    if (view()->palette() != palette) view()->setPalette(palette);
    view()->setFont(font());
}
