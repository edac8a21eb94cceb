#pragma once
// Small pieces the step screens share: a plain-text label whose colour
// follows the theme, light or dark, and the kit's link-style button.

#include <functional>

#include <QColor>
#include <QLabel>

#include "ui/kit/ActionButton.h"

struct Theme;

// Plain text, centred and wrapped, in `ink` of the current theme.
class ThemedLabel : public QLabel {
public:
    ThemedLabel(const QString& text, const QFont& font, std::function<QColor(const Theme&)> ink, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    std::function<QColor(const Theme&)> ink_;
};

// The kit's link look, running `action` when clicked.
class LinkButton : public ActionButton {
public:
    LinkButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);
};

namespace StepInk {
QColor secondary(const Theme& theme);
QColor tertiary(const Theme& theme);
QColor primary(const Theme& theme);
}  // namespace StepInk
