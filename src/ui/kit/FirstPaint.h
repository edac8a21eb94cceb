#pragma once
// A window's first frame. afterFirstPaint runs work once a window has painted
// for the first time (on the next turn of the loop), so that work never holds
// up the window's appearance and finds the window already on the screen.
//
// A program holds the window whose appearance counts (holdUntilPainted);
// reads that nobody in the first frame waits for (a board's rating, the
// sidebar's counts) then wait for that frame (whenPainted), so on a machine
// with few cores they do not take the cores the frame and the board's own
// read need. In a window nobody holds, and once the frame is done, nothing waits.

#include <functional>

class QWidget;

void afterFirstPaint(QWidget* window, std::function<void()> then);

void holdUntilPainted(QWidget* window);

// Runs `then` now, or once the held window of `widget` has painted; never
// after `widget` is gone.
void whenPainted(QWidget* widget, std::function<void()> then);
