#include "app/widgets/Appearance.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

AppearanceFollower::AppearanceFollower(std::function<void(Appearance)> changed, QObject* parent)
    : QObject(parent), changed_(std::move(changed)) {
    appearance_ = UiContext::appearanceOf(QApplication::palette());
    UiContext context = UiContext::fallback();
    context.appearance = appearance_;
    UiContext::setFallback(context);
    qApp->installEventFilter(this);
}

AppearanceFollower::~AppearanceFollower() {
    if (qApp) qApp->removeEventFilter(this);
}

bool AppearanceFollower::eventFilter(QObject* watched, QEvent* event) {
    // The application object hears of a new palette or platform theme once.
    if (watched == qApp && (event->type() == QEvent::ApplicationPaletteChange || event->type() == QEvent::ThemeChange))
        follow();
    return QObject::eventFilter(watched, event);
}

void AppearanceFollower::follow() {
    Appearance now = UiContext::appearanceOf(QApplication::palette());
    if (now == appearance_) return;
    appearance_ = now;
    UiContext context = UiContext::fallback();
    context.appearance = now;
    UiContext::setFallback(context);
    // Views that paint from the theme pick the new colours on their next paint.
    for (QWidget* widget : QApplication::allWidgets()) widget->update();
    if (changed_) changed_(now);
}
