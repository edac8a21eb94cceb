/*
 * Turns a window's frame and its splitter's panes into text and back, and applies the result
 * within the screens available now. On saving, the window manager's borders are measured and
 * written after the frame. On restoring, the text is parsed, the frame is grown by those borders,
 * fitted to a screen, and shrunk again before the window is resized. Text that cannot be used
 * yields nothing, so that part of the layout stays as it is, and frame and panes are judged
 * separately.
 */
#include "app/widgets/WindowLayout.h"

#include <algorithm>

#include <QGuiApplication>
#include <QScreen>
#include <QSplitter>
#include <QWidget>

#include "app/ShellRestore.h"
#include "settings/UserSettings.h"

namespace WindowLayout {

namespace {

// Pieces that are no number are dropped and later ones move up, so "10 x 800 600" gives three
// numbers and frameFrom refuses it. Fractions are cut off: "10.7" becomes 10.
QList<int> numbersOf(const QString& text) {
    QList<int> numbers;
    for (const QString& piece : text.split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        double value = piece.toDouble(&ok);
        if (ok) numbers << static_cast<int>(value);
    }
    return numbers;
}

}  // namespace

QString frameText(const QRect& frame, const QMargins& decorations) {
    QString text = QString("%1 %2 %3 %4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
    if (!decorations.isNull())
        text += QString(" %1 %2 %3 %4")
                    .arg(decorations.left())
                    .arg(decorations.top())
                    .arg(decorations.right())
                    .arg(decorations.bottom());
    return text;
}

std::optional<QRect> frameFrom(const QString& text) {
    const QList<int> numbers = numbersOf(text);
    // Positions may be negative, as on a screen left of the primary one; only the size must be
    // positive.
    if (numbers.size() < 4 || numbers[2] <= 0 || numbers[3] <= 0) return std::nullopt;
    return QRect(numbers[0], numbers[1], numbers[2], numbers[3]);
}

QMargins decorationsFrom(const QString& text) {
    const QList<int> numbers = numbersOf(text);
    if (numbers.size() < 8) return {};
    // One border outside 0 to 200 discards all four, so the frame is then fitted as if it had
    // none.
    for (int i = 4; i < 8; ++i)
        if (numbers[i] < 0 || numbers[i] > 200) return {};
    return QMargins(numbers[4], numbers[5], numbers[6], numbers[7]);
}

QStringList paneTexts(const QSplitter& split) {
    QStringList out;
    for (int i = 0; i < split.count(); ++i) {
        QRect pane = split.widget(i)->geometry();
        out << QString("%1, %2, %3, %4").arg(pane.x()).arg(pane.y()).arg(pane.width()).arg(pane.height());
    }
    return out;
}

std::optional<QList<int>> paneSizes(const QStringList& texts, int count) {
    if (texts.size() != count) return std::nullopt;
    QList<int> sizes;
    for (const QString& text : texts) {
        std::optional<double> width = ShellRestore::paneWidth(text);
        // One pane without a width of at least 1 refuses the whole list, so the splitter is never
        // given a partial set of sizes.
        if (!width || *width < 1) return std::nullopt;
        sizes << static_cast<int>(*width);
    }
    return sizes;
}

QRect onScreen(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame;
    QRect area = screens.front();
    qint64 best = 0;
    for (const QRect& screen : screens) {
        const QRect common = screen.intersected(frame);
        // Widened before multiplying so large areas cannot overflow. A screen that misses the
        // frame gives 0, which never beats best, so the first screen stays chosen.
        const qint64 overlap = qint64(common.width()) * common.height();
        if (overlap > best) {
            best = overlap;
            area = screen;
        }
    }
    // Bounding the size first keeps each clamp's upper limit at or above its lower one, which
    // std::clamp requires. On a 1920x1080 area at 0,0, an 800x600 frame at x 1800 is clamped to
    // 0..1120 and lands at 1120.
    const QSize size = frame.size().boundedTo(area.size());
    const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
    const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
    return {QPoint(x, y), size};
}

QList<QRect> screenAreas() {
    QList<QRect> areas;
    if (QScreen* primary = QGuiApplication::primaryScreen()) areas << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen()) areas << screen->availableGeometry();
    return areas;
}

// move() places the frame's corner, which is what save() wrote; placing the
// window inside at that point would move it down by its title bar each time.
void restore(QWidget& window, QSplitter* split, const QList<QRect>& screens) {
    auto settings = UserSettings::open();
    const QString text = settings->value(kFrameKey).toString();
    if (std::optional<QRect> frame = frameFrom(text)) {
        // Fitted with its title bar and borders, so no edge leaves the screen.
        const QMargins decorations = decorationsFrom(text);
        // The saved size is the inside and the saved corner the outside: 800x600 with borders 1,
        // 30, 1, 1 is fitted as 802x631, and resize() gets the borders taken off again.
        const QRect shown = onScreen(QRect(frame->topLeft(), frame->size().grownBy(decorations)), screens);
        window.move(shown.topLeft());
        window.resize(shown.size().shrunkBy(decorations));
    }
    if (!split) return;
    if (std::optional<QList<int>> sizes = paneSizes(settings->value(kPanesKey).toStringList(), split->count()))
        split->setSizes(*sizes);
}

void save(const QWidget& window, const QSplitter* split) {
    auto settings = UserSettings::open();
    const QRect outer = window.frameGeometry(), inner = window.geometry();
    // Both rectangles' right and bottom edges are inclusive, so the differences are the exact
    // border widths.
    const QMargins decorations(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                               outer.bottom() - inner.bottom());
    bool changed = UserSettings::update(*settings, kFrameKey, frameText(QRect(window.pos(), window.size()), decorations));
    // Tested separately from the frame, so the panes are stored even when the frame has already
    // changed.
    if (split && UserSettings::update(*settings, kPanesKey, paneTexts(*split))) changed = true;
    if (changed) settings->sync();
}

}  // namespace WindowLayout
