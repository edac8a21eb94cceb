#pragma once
// A section of a settings form in the grouped style: an optional header
// above, a rounded card of rows split by hairlines, an optional footer in
// the caption font below. Header and footer are named "caption". A row is a label on the leading side with its
// content on the trailing side, or one widget across the card.

#include <QWidget>

class QLabel;
class QVBoxLayout;

class FormSection : public QWidget {
public:
    explicit FormSection(const QString& header = {}, QWidget* parent = nullptr);

    // A labelled row; the row itself, to hide or show as a whole.
    QWidget* addRow(const QString& label, QWidget* content);
    // A row of one widget across the card.
    QWidget* addRow(QWidget* wide);
    // The footer under the card (made on first call).
    QLabel* setFooter(const QString& text);

    QWidget* card() const { return card_; }

    // A plain-text label in `font` that wraps, coloured by restyle().
    static QLabel* text(const QString& text, const QFont& font, QWidget* parent);
    // Sets a widget's text colour, sending no change when it is already so.
    static void ink(QWidget* widget, const QColor& color);

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QVBoxLayout* column_ = nullptr;
    QLabel* header_ = nullptr;
    QWidget* card_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* footer_ = nullptr;
};
