/*
 * Gives labels a colour computed from the current theme rather than a fixed one. A ThemedLabel
 * keeps its ink function and calls it again on each appearance change, then writes the result into
 * its own palette through setInk; the StepInk functions are made to be passed as that ink.
 */
#include "onboarding/widgets/StepParts.h"

#include <QEvent>

#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// A palette change comes back to ThemedLabel::changeEvent, which calls this again; the equality
// test is what ends that loop.
void setInk(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    // Setting the same colour again would only send another palette change.
    if (widget->palette().color(role) == color) return;
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}

}  // namespace

namespace StepInk {
QColor primary(const Theme& theme) { return theme.primary; }
QColor secondary(const Theme& theme) { return theme.secondary; }
// The system's tertiary label: fainter than the secondary one.
QColor tertiary(const Theme& theme) { return faded(theme.primary, 0.3); }
}  // namespace StepInk

ThemedLabel::ThemedLabel(const QString& text, const QFont& font, std::function<QColor(const Theme&)> ink,
                         QWidget* parent)
    : QLabel(text, parent), ink_(std::move(ink)) {
    // With automatic detection, a text that looks like markup would be rendered as rich text.
    setTextFormat(Qt::PlainText);
    setFont(font);
    setAlignment(Qt::AlignHCenter);
    restyle();
}

void ThemedLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// ink_ is called unchecked, so a label must be given a callable ink.
void ThemedLabel::restyle() { setInk(this, QPalette::WindowText, ink_(Theme::of(this))); }

LinkButton::LinkButton(const QString& title, std::function<void()> action, QWidget* parent)
    : ActionButton(title, Look::link, false, parent) {
    setAutoDefault(false);
    // An empty action is allowed and makes the click do nothing.
    connect(this, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}
