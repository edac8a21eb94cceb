#pragma once
// The kit's push button, in one of six looks: plain (the chrome buttons'
// card under a hairline border), accent (white semibold text on the accent
// colour, the one call to action of a view), link (accent text without a
// frame), quiet (secondary text without a frame, the lesser choice beside a
// call to action), chip (the plain look as a capsule, a suggestion to pick)
// and hint (faint text in the smallest font without a frame, a key that also
// takes a click, such as a palette's "esc"). A button with a menu shows a small chevron after its title, never
// over it. Keyboard focus draws the accent ring.

#include <string>

#include <QPushButton>

#include "ui/kit/Theme.h"

class ActionButton : public QPushButton {
    Q_OBJECT
public:
    enum class Look { plain, accent, link, quiet, chip, hint };
    static bool framed(Look look) { return look != Look::link && look != Look::quiet && look != Look::hint; }

    // Regular: body font, 28 high; small: caption font, 22 high. A hint
    // keeps the smallest font at either height.
    ActionButton(const QString& title, Look look = Look::plain, bool small = false, QWidget* parent = nullptr);
    ActionButton(const QString& title, QWidget* parent) : ActionButton(title, Look::plain, false, parent) {}

    Look look() const { return look_; }
    void setLook(Look look);
    bool small() const { return small_; }
    // Extra text drawn after the title at 75 % opacity ("Ctrl+Return").
    void setTrailing(const QString& text);
    const QString& trailing() const { return trailing_; }
    // A symbol drawn before the title ("chevron.left"); empty for none.
    void setLeadingSymbol(std::string name);

    QFont labelFont() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    double padding() const;
    Look look_;
    bool small_;
    QString trailing_;
    std::string leading_;
};

// The frame of a plain or accent button in `rect`, drawn for `down`, `enabled`.
void paintButtonFrame(QPainter& painter, const QRectF& rect, ActionButton::Look look, bool down, bool enabled,
                      const Theme& theme);
// The accent focus ring inside `rect`.
void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const Theme& theme);
// The ring on a control filled with the accent, where an accent ring would
// not show: white, inside the fill.
void paintFocusRingOnAccent(QPainter& painter, const QRectF& rect, double radius);
// Whether `widget` has focus that came from the keyboard, so a ring shows.
bool showsFocusRing(const QWidget* widget);

// The accent look under the name the boards give their call to action.
class AccentButton : public ActionButton {
    Q_OBJECT
public:
    AccentButton(const QString& title, bool small, QWidget* parent = nullptr)
        : ActionButton(title, Look::accent, small, parent) {}
};
