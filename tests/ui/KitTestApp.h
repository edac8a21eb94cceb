#pragma once
// The off-screen application that widget tests draw in, created once, with
// the locale and the kit's font pinned.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QLocale>
#include <QPalette>

#include "support/EventLoop.h"
#include "ui/kit/RivalAvatar.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace KitTestApp {

inline QApplication& ensure() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        // Some widget test programs open the web engine later, which needs this before the application.
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "kit-tests";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);  // kept until exit
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        QApplication::setFont(Theme::asBody());
        TestKit::poolFinishesBeforeExit();
        // The application is never destroyed here, so the shared rival icon
        // downloads are finished once the tests have run.
        struct AvatarDrain : ::testing::Environment {
            void TearDown() override { RivalAvatarLoader::finishShared(); }
        };
        ::testing::AddGlobalTestEnvironment(new AvatarDrain);
        return created;
    }();
    return *application;
}

// Counts the events of one type that `target` receives from now on.
struct EventCount : QObject {
    EventCount(QObject* target, QEvent::Type type) : type(type) { target->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type) ++count;
        return false;
    }
    const QEvent::Type type;
    int count = 0;
};

// The desktop colours of a gallery PNG, so plain Qt widgets match the theme.
inline QPalette galleryPalette(const Theme& theme, const QColor& window) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, theme.primary);
    palette.setColor(QPalette::Text, theme.primary);
    palette.setColor(QPalette::Button, theme.dark ? QColor(0x3A, 0x3A, 0x3C) : QColor(Qt::white));
    palette.setColor(QPalette::ButtonText, theme.primary);
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, theme.secondary);
    return palette;
}

// The desktop switching between light and dark as the application sees it:
// the process's view context follows first (the windowed application's
// appearance follower hears of the palette before any view), then the
// palette reaches every widget.
inline void desktopTurns(Appearance appearance) {
    UiContext context = UiContext::fallback();
    context.appearance = appearance;
    UiContext::setFallback(context);
    const Theme& theme = Theme::of(appearance);
    QApplication::setPalette(galleryPalette(theme, theme.windowBackground));
    // Windows hear of it through posted events.
    QCoreApplication::sendPostedEvents();
}

// The contrast ratio of two opaque colours, 1 (none) to 21 (black on white).
inline double contrast(const QColor& a, const QColor& b) {
    auto luminance = [](const QColor& c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The strongest contrast any pixel of `area` has with the colour at `ground`:
// how well the ink drawn there stands out from its tile.
inline double strongestInk(const QImage& image, const QRect& area, QPoint ground) {
    const QColor tile = image.pixelColor(ground);
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) best = std::max(best, contrast(image.pixelColor(x, y), tile));
    return best;
}

// The desktop in `appearance` while it lives, light again afterwards.
struct DesktopIn {
    explicit DesktopIn(Appearance appearance) { desktopTurns(appearance); }
    ~DesktopIn() { desktopTurns(Appearance::light); }
    DesktopIn(const DesktopIn&) = delete;
    DesktopIn& operator=(const DesktopIn&) = delete;
};

}  // namespace KitTestApp
