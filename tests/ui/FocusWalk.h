#pragma once
// The keyboard walk a user makes with Tab through a window, and whether each
// stop it reaches can be seen: the pixels around the focused control differ
// from the same pixels with the focus elsewhere.

#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QWidget>

namespace FocusWalk {

// The widgets that Tab reaches after `start`, in order, until the walk comes
// back to a widget it has seen or after `presses` presses.
inline std::vector<QPointer<QWidget>> tabStops(QWidget* start, int presses) {
    std::vector<QPointer<QWidget>> stops;
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (int i = 0; i < presses; ++i) {
        QWidget* focused = QApplication::focusWidget();
        if (!focused) break;
        QTest::keyClick(focused, Qt::Key_Tab);
        QApplication::processEvents();
        QWidget* next = QApplication::focusWidget();
        if (!next || next == start) break;
        bool seen = false;
        for (const auto& stop : stops) seen = seen || stop == next;
        if (seen) break;
        stops.emplace_back(next);
    }
    return stops;
}

// The window's pixels around `widget`, 4 pixels beyond its edges.
inline QImage around(QWidget* widget) {
    QWidget* window = widget->window();
    QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
    area = area.adjusted(-4, -4, 4, 4).intersected(window->rect());
    return window->grab(area).toImage();
}

// Whether `stop`, focused from the keyboard, looks otherwise than unfocused.
// The focus comes back to it afterwards. With OSTRALYN_SHOTS naming a folder,
// the window is kept there as `name`.png with the stop focused, for a look.
inline bool ringShows(QWidget* stop, const QString& name = {}) {
    stop->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = around(stop);
    // As Qt marks a window whose focus moved by Tab.
    stop->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    stop->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = around(stop);
    if (const char* folder = std::getenv("OSTRALYN_SHOTS"); folder && !name.isEmpty())
        stop->window()->grab().save(QString(folder) + "/" + name + ".png");
    return focused != unfocused;
}

// Expects each stop to show its focus; `name` starts the pictures' names.
inline void expectRings(const std::vector<QPointer<QWidget>>& stops, const QString& name) {
    for (std::size_t i = 0; i < stops.size(); ++i) {
        QWidget* stop = stops[i];
        ASSERT_TRUE(stop) << "stop " << i + 1 << " went away";
        SCOPED_TRACE(QString("stop %1: %2 \"%3\"")
                         .arg(i + 1)
                         .arg(stop->metaObject()->className(), stop->accessibleName() + stop->property("text").toString())
                         .toStdString());
        EXPECT_TRUE(ringShows(stop, QString("%1-stop-%2").arg(name).arg(i + 1)));
    }
}

// Whether the current row of `view` looks otherwise with the view focused
// from the keyboard than unfocused: the arrows' moves can be followed. Reads
// the viewport only, so the ring around the whole view does not count, and
// the row's right half, so a mark on the current cell alone does not either.
// With OSTRALYN_SHOTS, the window is kept as `name`.png, as ringShows keeps it.
inline bool currentRowShows(QAbstractItemView* view, const QString& name = {}) {
    const QModelIndex current = view->currentIndex();
    if (!current.isValid()) return false;
    const int half = view->viewport()->width() / 2;
    const QRect row(half, view->visualRect(current).top(), half, view->visualRect(current).height());
    view->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = view->viewport()->grab(row).toImage();
    view->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    view->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (const char* folder = std::getenv("OSTRALYN_SHOTS"); folder && !name.isEmpty())
        view->window()->grab().save(QString(folder) + "/" + name + ".png");
    return view->viewport()->grab(row).toImage() != unfocused;
}

}  // namespace FocusWalk
