#pragma once
// What a view learns of its surroundings: whether it is drawn for a snapshot,
// the measured board width, light or dark, and whether motion is reduced.

#include <QPalette>

class QEvent;
class QWidget;

enum class Appearance { light, dark };

struct UiContext {
    bool snapshot = false;
    double boardWidth = 1400;
    Appearance appearance = Appearance::light;
    bool reduceMotion = false;

    // Whether views may animate at all.
    bool animates() const { return !snapshot && !reduceMotion; }

    // The context of the nearest ancestor (the widget included) that was
    // given one, else the process default.
    static UiContext of(const QWidget* widget);
    static void set(QWidget* widget, const UiContext& context);
    static UiContext fallback();
    static void setFallback(const UiContext& context);

    // The desktop's appearance, judged by the lightness of the window colour.
    static Appearance appearanceOf(const QPalette& palette);
    // Whether a widget's event may bring a new appearance (a new palette for
    // it or for the application, or a new parent with a context of its own),
    // so a view that set colours of the theme on its children sets them again.
    static bool mayChangeAppearance(const QEvent& event);
};
