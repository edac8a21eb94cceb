#include "ui/kit/WindowFront.h"

#include <QWidget>

void bringToFront(QWidget* window) {
    // Raising alone leaves a minimised window iconic: the user sees nothing happen.
    if (window->isMinimized()) window->setWindowState((window->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window->show();
    window->raise();
    window->activateWindow();
}
