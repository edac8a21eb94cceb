#pragma once
// The kit's alert: a modal dialog over its window with the program's icon
// (with a warning badge for a warning), a bold message, an informative text
// and a row of kit buttons on the trailing side. Esc chooses the cancel button, Return the
// default one.

#include <memory>
#include <vector>

#include <QDialog>

#include "ui/kit/TextButton.h"

class QHBoxLayout;
class QLabel;

class AlertDialog : public QDialog {
public:
    enum class Kind { information, warning };

    AlertDialog(Kind kind, const QString& message, const QString& informative, QWidget* parent = nullptr);

    // Buttons stand left to right in the order they are added.
    TextButton* addButton(const QString& title, TextButton::Role role = TextButton::Role::bordered);
    void setDefaultButton(TextButton* button);
    // The button Esc and the window's close button choose.
    void setCancelButton(TextButton* button) { cancel_ = button; }
    TextButton* defaultButton() const { return default_; }
    TextButton* cancelButton() const { return cancel_; }
    // The button that closed the dialog; none while open, or when closed otherwise.
    TextButton* clickedButton() const { return clicked_; }

    QLabel* messageLabel() const { return message_; }
    QLabel* informativeLabel() const { return informative_; }

    // A message with one default "OK" button, not yet shown.
    static std::unique_ptr<AlertDialog> informing(const QString& message, const QString& informative,
                                                  QWidget* parent);
    // Shows that message and waits for "OK".
    static void inform(QWidget* parent, const QString& message, const QString& informative);

    static constexpr int kWidth = 420;

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    void restyle();
    void fitHeight();

    QLabel* message_ = nullptr;
    QLabel* informative_ = nullptr;
    QHBoxLayout* buttons_ = nullptr;
    TextButton* cancel_ = nullptr;
    TextButton* default_ = nullptr;
    std::vector<TextButton*> added_;
    TextButton* clicked_ = nullptr;
};
