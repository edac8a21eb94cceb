#pragma once
// The button look of the window chrome's controls (toolbar tools, keyword
// controls): its content padded 10 left and right at a fixed height, on a
// card-coloured rounded rectangle (the accent tint while held down) under a
// 0.5-point inner border. The content is a row of child widgets the caller
// adds; they take no clicks, so the whole rectangle is the button.

#include <QAbstractButton>
#include <QColor>

#include "ui/kit/Theme.h"

class QHBoxLayout;
class QLabel;

class ChromeButton : public QAbstractButton {
public:
    explicit ChromeButton(double height = 28, QWidget* parent = nullptr);

    // The row the label's pieces go into (spacing 6, centred vertically).
    QHBoxLayout* content() const { return row_; }
    // Adds a child to the row and makes it transparent to the mouse.
    void add(QWidget* piece);
    // Adds a one-line text in the body font (or `font`), in a theme colour.
    QLabel* addText(const QString& text, QColor Theme::*role = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The fill of the background for a pressed or released button.
    static QColor background(const Theme& theme, bool pressed);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double height_;
    QHBoxLayout* row_ = nullptr;
};
