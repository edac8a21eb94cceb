/*
 * Stores a context on a widget as a dynamic property and finds it again by walking up the parents,
 * so setting it once on a container serves everything inside. The process default, guarded by a
 * mutex, answers when no widget on the way has one.
 */
#include "ui/kit/UiContext.h"

#include <mutex>

#include <QEvent>
#include <QVariant>
#include <QWidget>

Q_DECLARE_METATYPE(UiContext)

namespace {

const char* const kProperty = "ostralyn.uiContext";

std::mutex fallbackLock;
UiContext fallbackContext;

}  // namespace

UiContext UiContext::of(const QWidget* widget) {
    // The nearest context wins whole, with no merging of fields from further up. A null widget
    // skips the loop and gets the default.
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        QVariant value = at->property(kProperty);
        if (value.isValid()) return value.value<UiContext>();
    }
    return fallback();
}

void UiContext::set(QWidget* widget, const UiContext& context) {
    widget->setProperty(kProperty, QVariant::fromValue(context));
}

UiContext UiContext::fallback() {
    // The return copies the context while the lock is still held.
    std::lock_guard guard(fallbackLock);
    return fallbackContext;
}

void UiContext::setFallback(const UiContext& context) {
    std::lock_guard guard(fallbackLock);
    fallbackContext = context;
}

Appearance UiContext::appearanceOf(const QPalette& palette) {
    return palette.color(QPalette::Window).lightnessF() < 0.5 ? Appearance::dark : Appearance::light;
}

bool UiContext::mayChangeAppearance(const QEvent& event) {
    return event.type() == QEvent::PaletteChange || event.type() == QEvent::ApplicationPaletteChange ||
           event.type() == QEvent::ParentChange;
}
