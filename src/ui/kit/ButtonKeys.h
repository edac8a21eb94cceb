#pragma once
// The keys of a focused button, as the desktop has them: Return and Enter
// press it, as Space and a click do, and while it has the focus no default
// button or window shortcut takes Return from it. Tick boxes and switches
// keep Qt's own keys: Return there stays the window's.

class QAbstractButton;
class QKeyEvent;
class QWidget;

namespace ButtonKeys {

// Return and Enter press `button` while it has the focus.
void pressOnReturn(QAbstractButton* button);

// Whether Return at `focus` belongs to it rather than to a default action
// of its window: a button that Return presses, or any text field.
bool keepsReturn(const QWidget* focus);

// Return or Enter without a modifier (the keypad's Enter included).
bool isReturn(const QKeyEvent& key);

}  // namespace ButtonKeys
