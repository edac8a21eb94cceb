#pragma once
// Keeps the title of the window that hosts a view naming what the window
// shows (the window lists and the taskbar read it). The title is set only
// when it differs, so a redraw with the same title leaves the window alone.

#include <QPointer>
#include <QString>
#include <QWidget>

class WindowConfigurator {
public:
    explicit WindowConfigurator(QWidget* host) : host_(host) {}

    // Gives the host's window `title` unless it has it; whether it changed.
    bool configure(const QString& title);

private:
    QPointer<QWidget> host_;
};
