#pragma once
// Bringing a window of the program to the front when the user asks for it:
// out of the taskbar when minimised, shown, raised and given the focus.

class QWidget;

void bringToFront(QWidget* window);
