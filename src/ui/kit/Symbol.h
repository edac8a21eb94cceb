#pragma once
// Stand-ins for the system's symbol images: small line glyphs drawn in one
// colour, named as the system names them ("magnifyingglass", "chevron.down").
// A name without a glyph draws a plain rounded square, so a missing glyph
// shows as a shape rather than a hole.

#include <string>
#include <string_view>

#include <QColor>
#include <QWidget>

#include "ui/kit/Theme.h"

class QPainter;

// Whether `name` has a glyph of its own.
bool hasSymbol(std::string_view name);
// Draws the glyph centred in `rect`, scaled to the rect's shorter side.
void paintSymbol(QPainter& painter, const QRectF& rect, std::string_view name, const QColor& color);

// A glyph at a fixed point size, in a theme colour (followed when the
// appearance changes) or a fixed colour. Decorative: it takes no clicks.
class SymbolView : public QWidget {
public:
    SymbolView(std::string name, double size, QColor Theme::*role, QWidget* parent = nullptr);
    SymbolView(std::string name, double size, QColor color, QWidget* parent = nullptr);

    const std::string& name() const { return name_; }
    void setName(std::string name);
    void setRole(QColor Theme::*role);
    void setColor(const QColor& color);
    QColor color() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string name_;
    double size_;
    QColor Theme::*role_ = nullptr;
    QColor color_;
};
