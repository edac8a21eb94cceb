/*
 * Shows a label in a colour that a Tone function picks from the current theme; construction,
 * setTone, showing and appearance changes all go through restyle, which writes the palette only
 * when the colour differs.
 */
#include "app/widgets/ChromeText.h"

#include <QEvent>

#include "ui/kit/UiContext.h"

ChromeText::ChromeText(const QString& text, const QFont& font, Tone tone, QWidget* parent)
    : QLabel(parent), tone_(std::move(tone)) {
    setTextFormat(Qt::PlainText);
    setFont(font);
    setText(text);
    restyle();
}

void ChromeText::setTone(Tone tone) {
    tone_ = std::move(tone);
    restyle();
}

QColor ChromeText::color() const {
    const Theme& theme = Theme::of(this);
    return tone_ ? tone_(theme) : theme.primary;
}

void ChromeText::restyle() {
    QColor wanted = color();
    if (palette().color(QPalette::WindowText) == wanted) return;
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, wanted);
    setPalette(colours);
}

void ChromeText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // PaletteChange is left out because restyle sets the palette itself and so causes that event.
    if (event->type() != QEvent::PaletteChange && UiContext::mayChangeAppearance(*event)) restyle();
}

void ChromeText::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    restyle();
}
