#pragma once
// A one-line plain text of the window chrome in a colour of the theme, set
// again whenever the widget may have moved to another appearance (shown,
// reparented, a new palette), so light and dark both read right.

#include <functional>

#include <QLabel>

#include "ui/kit/Theme.h"

class ChromeText : public QLabel {
public:
    using Tone = std::function<QColor(const Theme&)>;

    // No tone: the theme's primary colour.
    ChromeText(const QString& text, const QFont& font, Tone tone = {}, QWidget* parent = nullptr);

    void setTone(Tone tone);
    QColor color() const;

    static Tone secondary() {
        return [](const Theme& theme) { return theme.secondary; };
    }

protected:
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void restyle();

    Tone tone_;
};
