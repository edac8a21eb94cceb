#pragma once
// The kit's push button for forms and dialogs: one line of text on a
// rounded rectangle, bordered (card fill), prominent (accent fill, white
// text) or destructive (bordered, red text). Being a push button, a dialog's
// default button answers Return.

#include <QPushButton>

class TextButton : public QPushButton {
public:
    enum class Role { bordered, prominent, destructive };

    explicit TextButton(const QString& title, Role role = Role::bordered, QWidget* parent = nullptr);

    Role role() const { return role_; }
    void setRole(Role role);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    static constexpr int kHeight = 28;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Role role_;
};
