#pragma once
// A frameless button that is only a symbol in the secondary ink ("xmark" to
// close or dismiss), centred in a square that is larger than the symbol so it
// is easy to hit. Keyboard focus draws the accent ring.

#include <string>

#include <QPushButton>

class SymbolButton : public QPushButton {
public:
    // `glyph` is the symbol's size, `box` the square's side.
    SymbolButton(std::string symbol, double glyph, int box, const QString& accessibleName, QWidget* parent = nullptr);

    const std::string& symbol() const { return symbol_; }

    QSize sizeHint() const override { return {box_, box_}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    std::string symbol_;
    double glyph_;
    int box_;
};
