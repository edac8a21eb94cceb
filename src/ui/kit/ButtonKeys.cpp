/*
 * Makes a button answer Return by giving it an event filter as a direct child, found again by its
 * object name. That child is both the mechanism and the mark: `pressOnReturn` adds it once, and
 * `keepsReturn` looks it up to tell whether a focused button takes the key. The filter claims the
 * key when Qt asks about shortcuts, then turns the key press that follows into a click.
 */
#include "ui/kit/ButtonKeys.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

const char* const kFilterName = "returnPresses";

class ReturnPress : public QObject {
public:
    explicit ReturnPress(QAbstractButton* button) : QObject(button), button_(button) {
        setObjectName(kFilterName);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != button_) return false;
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A disabled button or a Return with a modifier lets the event pass on unclaimed.
        if (!ButtonKeys::isReturn(*key) || !button_->isEnabled()) return false;
        // Claimed here, the key comes to the button as a key press instead
        // of setting off a window shortcut.
        event->accept();
        // Repeats are swallowed without a click, so holding Return presses the button once.
        if (type == QEvent::KeyPress && !key->isAutoRepeat()) button_->click();
        return true;
    }

private:
    QAbstractButton* button_;
};

}  // namespace

namespace ButtonKeys {

void pressOnReturn(QAbstractButton* button) {
    if (!button->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly)) new ReturnPress(button);
}

bool keepsReturn(const QWidget* focus) {
    if (!focus) return false;
    if (auto* button = qobject_cast<const QAbstractButton*>(focus))
        return button->isEnabled() && button->findChild<QObject*>(kFilterName, Qt::FindDirectChildrenOnly);
    if (auto* combo = qobject_cast<const QComboBox*>(focus)) return combo->isEditable();
    return qobject_cast<const QLineEdit*>(focus) || qobject_cast<const QTextEdit*>(focus) ||
           qobject_cast<const QPlainTextEdit*>(focus) || qobject_cast<const QAbstractSpinBox*>(focus);
}

bool isReturn(const QKeyEvent& key) {
    // The keypad's Enter carries the keypad modifier itself, so that one is masked out;
    // Shift+Return still fails.
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

}  // namespace ButtonKeys
