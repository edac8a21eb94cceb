#pragma once
// A window's first frame. afterFirstPaint runs work once a window has painted
// for the first time (on the next turn of the loop), so that work never holds
// up the window's appearance and finds the window already on the screen.
//
// A program holds the window whose appearance counts (holdUntilPainted);
// work that the first frame need not show (what the window is to show once
// its start-up answers, a board's rating, the sidebar's counts) then waits
// for that frame (whenPainted), so on a machine with few cores it does not
// take the cores the frame needs. In a window nobody holds, and once the
// frame is done, nothing waits.

#include <functional>

class QWidget;

void afterFirstPaint(QWidget* window, std::function<void()> then);

void holdUntilPainted(QWidget* window);

// Runs `then` now, or once the held window of `widget` has painted; never
// after `widget` is gone.
void whenPainted(QWidget* widget, std::function<void()> then);

// Whether work asked through whenPainted for `widget` would wait.
bool waitsForFirstPaint(const QWidget* widget);

// Runs `then` once `window` has painted next (what changed by now is then on
// the screen), or after `longestMs` where no paint comes (a hidden window);
// never after `window` is gone. Work that the next frame need not show then
// leaves it the cores.
void afterNextPaint(QWidget* window, std::function<void()> then, int longestMs = 500);
