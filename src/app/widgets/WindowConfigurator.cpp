/*
 * Reaches the top-level window through the host, and does nothing once the host is destroyed.
 */
#include "app/widgets/WindowConfigurator.h"

bool WindowConfigurator::configure(const QString& title) {
    if (!host_) return false;
    QWidget* window = host_->window();
    if (window->windowTitle() == title) return false;
    window->setWindowTitle(title);
    return true;
}
