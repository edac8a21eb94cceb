#include "ui/kit/SheetKeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QPushButton>
#include <QShortcut>

SheetKeys::SheetKeys(QDialog* sheet, DefaultButton button) : QObject(sheet), sheet_(sheet), button_(std::move(button)) {
    setObjectName("sheetKeys");
    // A shortcut comes before the focused widget sees the key, so a button
    // or a one-line field with the focus cannot swallow Return; a multi-line
    // field asks for Return first and keeps it.
    for (int key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* press = new QShortcut(QKeySequence(key), sheet);
        press->setContext(Qt::WindowShortcut);
        connect(press, &QShortcut::activated, this, &SheetKeys::pressDefault);
    }
}

SheetKeys* SheetKeys::install(QDialog* sheet, DefaultButton button) {
    if (SheetKeys* known = of(sheet)) return known;
    return new SheetKeys(sheet, std::move(button));
}

SheetKeys* SheetKeys::of(const QWidget* sheet) {
    return sheet ? sheet->findChild<SheetKeys*>("sheetKeys", Qt::FindDirectChildrenOnly) : nullptr;
}

void SheetKeys::letClaim(QWidget* field, std::function<bool()> claims) {
    claims_.push_back({field, std::move(claims)});
    field->installEventFilter(this);
    connect(field, &QObject::destroyed, this, [this, field] {
        std::erase_if(claims_, [field](const Claim& claim) { return claim.field == field; });
    });
}

QPushButton* SheetKeys::defaultButton() const {
    if (button_) return button_();
    for (QPushButton* button : sheet_->findChildren<QPushButton*>())
        if (button->isDefault() && button->isVisible()) return button;
    return nullptr;
}

void SheetKeys::pressDefault() {
    QPushButton* button = defaultButton();
    if (button && button->isVisible() && button->isEnabled()) button->click();
}

bool SheetKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            for (const Claim& claim : claims_)
                if (claim.field == watched && claim.claims()) {
                    // Accepted here, the key goes to the field as a key press.
                    event->accept();
                    return true;
                }
    }
    return QObject::eventFilter(watched, event);
}

// A sheet is a dialog of its window: no minimise or maximise, which would
// leave the window waiting on a sheet the user cannot see.
Qt::WindowFlags SheetKeys::flags(bool ownClose) {
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (!ownClose) flags |= Qt::WindowCloseButtonHint;
    return flags;
}

