#pragma once
// The keyboard walk a user makes with Tab through a window, and whether each
// stop it reaches can be seen: the pixels around the focused control differ
// from the same pixels with the focus elsewhere.

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/kit/UiContext.h"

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

// The stops inside `root` that Tab can reach now, in the order of the widget
// tree: the page's reading order.
inline std::vector<QWidget*> treeStops(QWidget* root) {
    std::vector<QWidget*> stops;
    std::vector<QWidget*> open{root};
    while (!open.empty()) {
        QWidget* widget = open.back();
        open.pop_back();
        if (!widget->isVisible() || !widget->isEnabled()) continue;
        if ((widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy()) stops.push_back(widget);
        const QObjectList& children = widget->children();
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            if (auto* inner = qobject_cast<QWidget*>(*child); inner && !inner->isWindow()) open.push_back(inner);
    }
    return stops;
}

// Where each press of `key` leads from `start`, `presses` times.
inline std::vector<QWidget*> pressWalk(QWidget* start, Qt::Key key, std::size_t presses) {
    std::vector<QWidget*> stops;
    start->window()->activateWindow();
    start->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    for (std::size_t i = 0; i < presses && QApplication::focusWidget(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
        QApplication::processEvents();
        stops.push_back(QApplication::focusWidget());
    }
    return stops;
}

// Expects Tab from `before` to walk the stops of `root` in reading order and
// then reach `after`, and Shift+Tab from `after` to come back the same way.
inline void expectReadingOrder(QWidget* before, QWidget* root, QWidget* after) {
    std::vector<QWidget*> expected = treeStops(root);
    ASSERT_FALSE(expected.empty()) << "nothing to reach in " << root->metaObject()->className();
    expected.push_back(after);
    auto names = [](const std::vector<QWidget*>& widgets) {
        std::string text;
        for (QWidget* widget : widgets)
            text += std::string(widget ? widget->metaObject()->className() : "none") + " \"" +
                    (widget ? widget->accessibleName().toStdString() : "") + "\"\n";
        return text;
    };
    const std::vector<QWidget*> forth = pressWalk(before, Qt::Key_Tab, expected.size());
    EXPECT_EQ(forth, expected) << "Tab reached\n" << names(forth) << "reading order\n" << names(expected);
    expected.pop_back();
    std::vector<QWidget*> back(expected.rbegin(), expected.rend());
    back.push_back(before);
    const std::vector<QWidget*> backwards = pressWalk(after, Qt::Key_Backtab, back.size());
    EXPECT_EQ(backwards, back) << "Shift+Tab reached\n" << names(backwards) << "reading order, backwards\n" << names(back);
}

// A window of a board's context with a text field above a board and one
// under it: where the keys come from and go to around the board.
struct BetweenFields {
    explicit BetweenFields(const UiContext& context, QSize size = {1200, 900}) {
        UiContext::set(&window, context);
        new QVBoxLayout(&window);
        before = new QLineEdit(&window);
        window.layout()->addWidget(before);
        window.resize(size);
    }
    // Puts `board` (made with the window as its parent) between the fields
    // and shows the window active; false when it does not become active.
    bool hold(QWidget* board) {
        static_cast<QVBoxLayout*>(window.layout())->addWidget(board, 1);
        after = new QLineEdit(&window);
        window.layout()->addWidget(after);
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }
    QWidget window;
    QLineEdit* before = nullptr;
    QLineEdit* after = nullptr;
};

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

// Whether `stop` focused from the keyboard shows a ring one can see: around
// a quarter of its outline or more changes clearly, not a faint edge of the
// same colour as the fill under it.
inline bool ringSeen(QWidget* stop, const QString& name = {}) {
    stop->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = around(stop).convertToFormat(QImage::Format_RGB32);
    stop->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    stop->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    const QImage focused = around(stop).convertToFormat(QImage::Format_RGB32);
    if (const char* folder = std::getenv("OSTRALYN_SHOTS"); folder && !name.isEmpty())
        stop->window()->grab().save(QString(folder) + "/" + name + ".png");
    if (focused.size() != unfocused.size()) return true;
    int clear = 0;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x) {
            const QRgb a = focused.pixel(x, y), b = unfocused.pixel(x, y);
            const int difference = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                             std::abs(qBlue(a) - qBlue(b))});
            clear += difference >= 48 ? 1 : 0;
        }
    const double outline = 2.0 * (stop->width() + stop->height()) * stop->devicePixelRatioF();
    return clear >= outline / 4;
}

// Whether a text field focused from the keyboard looks otherwise around it:
// its caret alone, inside it, does not count.
inline bool fieldRingShows(QWidget* field, const QString& name = {}) {
    auto outside = [field] {
        QImage image = around(field);
        QPainter blank(&image);
        const QPoint at = field->mapTo(field->window(), QPoint(0, 0));
        const QRect inside(at, field->size());
        const QPoint corner = QRect(at, field->size()).adjusted(-4, -4, 4, 4).intersected(field->window()->rect()).topLeft();
        blank.fillRect(inside.translated(-corner), Qt::black);
        return image;
    };
    field->clearFocus();
    QApplication::processEvents();
    const QImage unfocused = outside();
    field->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    if (const char* folder = std::getenv("OSTRALYN_SHOTS"); folder && !name.isEmpty())
        field->window()->grab().save(QString(folder) + "/" + name + ".png");
    return outside() != unfocused;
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
