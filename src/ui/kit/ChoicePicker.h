#pragma once
// The kit's pop-up picker: the current choice on the chrome buttons' card
// with an up-and-down chevron at its end; the list of choices opens as Qt's
// pop-up in the theme's colours. A combo box to Qt, so keyboard, screen
// readers and the item model work as they do for any combo box.

#include <QComboBox>

class ChoicePicker : public QComboBox {
    Q_OBJECT
public:
    // Regular: body font, 28 high; small: caption font, 22 high.
    explicit ChoicePicker(QWidget* parent = nullptr, bool small = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    void showPopup() override;

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    bool small_;
};
