/*
 * Turns a job, or a widget that is already built, into a PNG file. render checks the wait and the
 * output path, sets the appearance, builds the screen and passes it to hosted, which lays the
 * widget out in an off-screen window, captures it until settle accepts a picture and writes the
 * bytes. The palette, font and fallback context are application-wide and stay changed after the
 * call. A bad size or wait, a failed encoding and a failed write all reach the caller as
 * Feed::Failure.
 */
#include "snapshot/SnapshotRender.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

#include "base/Files.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/kit/Theme.h"

namespace Snapshot {
namespace {

::Appearance kitAppearance(Appearance appearance) {
    return appearance == Appearance::light ? ::Appearance::light : ::Appearance::dark;
}

// Setting a colour without naming a group covers active, inactive and disabled widgets alike, so
// the picture does not depend on whether the window has the focus.
QPalette paletteFor(const Theme& theme) {
    QPalette palette;
    QColor text = theme.primary;
    QColor base = theme.dark ? QColor(0x28, 0x28, 0x2A) : QColor(Qt::white);
    palette.setColor(QPalette::Window, theme.windowBackground);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, theme.windowBackground);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, theme.dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(Qt::white));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, theme.accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::PlaceholderText, theme.secondary);
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::Light, theme.dark ? QColor(0x48, 0x48, 0x4A) : QColor(Qt::white));
    palette.setColor(QPalette::Mid, theme.cardStroke);
    palette.setColor(QPalette::Dark, theme.dark ? QColor(0x10, 0x10, 0x10) : QColor(0xA0, 0xA0, 0xA0));
    return palette;
}

// Both limits are inclusive and apply before rounding, so 0.6 is refused although it would round
// to 1. NaN and infinity fail too, which keeps the conversion to int in hosted within range.
void checkSize(QSizeF size) {
    auto ok = [](double side) { return std::isfinite(side) && side >= 1 && side <= kMaxSide; };
    if (!ok(size.width()) || !ok(size.height()))
        throw Feed::Failure("cannot draw a picture of " + QString::number(size.width()).toStdString() + " by " +
                            QString::number(size.height()).toStdString() +
                            " points: each side must be a number from 1 to 16384");
}

// The background window of one job; always hidden and deleted on the way out.
struct Host {
    std::unique_ptr<QWidget> window;
    ~Host() {
        if (!window) return;
        window->hide();
        if (QLayout* layout = window->layout())
            while (QLayoutItem* item = layout->takeAt(0)) {
                // The layout made the window the parent of the view, and a widget deletes its
                // children. Detaching the view here, before the window member is destroyed, leaves
                // it to its owner, such as the screen in render.
                if (item->widget()) item->widget()->setParent(nullptr);
                delete item;
            }
    }
};

// The output rule of every file the user names: a FIFO, device, folder or
// dangling link is refused, a link is written through, and a file that is
// already there keeps its mode.
void writePicture(const std::string& out, const QByteArray& png) {
    std::filesystem::path target = Files::saveTarget(out);
    try {
        Files::writeAtomically(target, std::string_view(png.constData(), std::size_t(png.size())),
                               Files::keptMode(target, 0644));
    } catch (const Files::WriteFailure& failure) {
        // Only a failed write is reworded with the system's error text; other exceptions pass
        // through unchanged.
        throw Feed::Failure("cannot write " + out + ": " + std::strerror(failure.error()));
    }
}

}  // namespace

void applyAppearance(Appearance appearance) {
    const Theme& theme = Theme::of(kitAppearance(appearance));
    QApplication::setPalette(paletteFor(theme));
    QApplication::setFont(Theme::asBody());
    // Starting from the current fallback keeps its other fields; only the appearance and the
    // snapshot flag are replaced.
    UiContext context = UiContext::fallback();
    context.appearance = kitAppearance(appearance);
    context.snapshot = true;
    UiContext::setFallback(context);
}

SettleClock eventLoopClock() {
    // The timer is shared because std::function copies its callable: every copy of the clock must
    // read the same start, and the timer must outlive this function.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    return SettleClock{
        [timer] { return double(timer->nsecsElapsed()) / 1e9; },
        [](double seconds) {
            QEventLoop loop;
            // Seconds become whole milliseconds, so 0.5 gives 500, and a negative wait counts as
            // 0. The precise timer avoids the few per cent of slack that Qt allows its coarse
            // timers.
            QTimer::singleShot(std::chrono::milliseconds(std::llround(std::max(0.0, seconds) * 1000)),
                               Qt::PreciseTimer, &loop, &QEventLoop::quit);
            loop.exec();
        },
    };
}

QByteArray capture(QWidget* widget) {
    // The grab paints the widget and its children into a pixmap without needing them on a screen.
    // Unchanged pixels encode to the same bytes, which is what settle compares.
    QPixmap pixmap = widget->grab();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!pixmap.save(&buffer, "PNG")) throw Feed::Failure("cannot encode the picture as PNG");
    return bytes;
}

// The view is only borrowed: it sits in the window during the call and is detached again on return
// or on an exception.
void hosted(QWidget* view, const std::string& out, QSizeF size, Appearance appearance, const Settle& settle,
            SettleReport* report) {
    checkSize(size);
    applyAppearance(appearance);
    Host host;
    host.window = std::make_unique<QWidget>();
    QWidget* window = host.window.get();
    // Qt treats the window as shown, with layout and show events, but never puts it on the
    // display.
    window->setAttribute(Qt::WA_DontShowOnScreen);
    window->setAutoFillBackground(true);
    window->setPalette(QApplication::palette());
    // The view's context is read before the layout moves the view into the window.
    UiContext::set(window, UiContext::of(view));
    QSize pixels(int(std::lround(size.width())), int(std::lround(size.height())));
    window->setFixedSize(pixels);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->move(-20000, -20000);
    window->show();

    QByteArray png = Snapshot::settle(settle, [window] { return capture(window); }, eventLoopClock(), report);

    // Writing comes last, so a failure while settling or encoding leaves the target untouched.
    writePicture(out, png);
}

void render(const Job& job, SettleReport* report) {
    if (job.wait && !(std::isfinite(*job.wait) && *job.wait >= 0 && *job.wait <= kMaxWait))
        throw Feed::Failure("cannot wait for the screen: --wait takes a number of seconds from 0 to 600");
    // Refused before anything is drawn: a picture that cannot land is not worth the wait.
    Files::saveTarget(job.out);
    // The appearance is in place before the view is built.
    applyAppearance(job.appearance);
    std::optional<Screen> screen = make(job);
    if (!screen) throw Feed::Failure("no snapshot for " + job.section);
    Settle settle = screen->settle;
    // With equal limits the first capture normally ends the wait: --wait 5 sleeps 5 s, captures,
    // and finds the maximum reached.
    if (job.wait) settle = {*job.wait, *job.wait};
    hosted(screen->view.get(), job.out, screen->size, job.appearance, settle, report);
}

}  // namespace Snapshot
