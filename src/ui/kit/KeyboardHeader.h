#pragma once
// A table's column header that the keyboard reaches: a Tab stop of its own
// just before the rows, starting on the sorted column; Left and Right (Home,
// End) move between the shown columns, Space and Return click the current
// one (sectionClicked, which a table that sorts on clicks follows), and the
// focus ring marks it.

#include <QHeaderView>

class QAccessibleInterface;

class KeyboardHeader : public QHeaderView {
public:
    explicit KeyboardHeader(QWidget* parent = nullptr);

    // The logical index of the column the keys act on.
    int currentSection() const { return current_; }
    // What a screen reader hears while the header has the focus: the title
    // of the current column, an element of the table's tree (the header
    // itself is none). Null without a current column.
    QAccessibleInterface* heardAs() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logical) const override;
    bool event(QEvent* event) override;

private:
    // The shown column `step` places from the current one in visual order.
    int stepped(int step) const;
    void setCurrent(int logical);
    // Tells a screen reader which column the keys are on.
    void announce();

    int current_ = -1;
};
