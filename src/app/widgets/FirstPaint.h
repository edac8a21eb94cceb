#pragma once
// Runs work once a window has painted for the first time (on the next turn
// of the loop), so what follows never holds up the window's appearance and
// finds the window already on the screen.

#include <functional>

class QWidget;

void afterFirstPaint(QWidget* window, std::function<void()> then);
