#pragma once
// The accent (call-to-action) button: white semibold text on the accent
// colour, dimmed while pressed; the card look when disabled.

#include <QPushButton>

class AccentButton : public QPushButton {
    Q_OBJECT
public:
    AccentButton(const QString& title, bool small, QWidget* parent = nullptr);

    bool small() const { return small_; }
    // Extra text drawn after the title at 75 % opacity ("Ctrl+Return").
    void setTrailing(const QString& text);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QFont labelFont() const;
    bool small_;
    QString trailing_;
};
