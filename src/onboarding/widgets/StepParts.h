#pragma once
// Small pieces the step screens share: a plain-text label and a link-style
// button whose colours follow the theme, light or dark.

#include <functional>

#include <QColor>
#include <QLabel>
#include <QPushButton>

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

// A borderless button drawn as a link in the accent colour.
class LinkButton : public QPushButton {
public:
    LinkButton(const QString& title, std::function<void()> action, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();
};

namespace StepInk {
QColor secondary(const Theme& theme);
QColor tertiary(const Theme& theme);
QColor primary(const Theme& theme);
}  // namespace StepInk
