/*
 * Builds a modal alert as two columns, the icon beside the texts and buttons, and records which
 * button ended it. Callers add the buttons first and then name the default one, since that step
 * marks only buttons already added. A click closes the dialog through done(), while Esc and the
 * window's close button arrive through reject(); both paths set the clicked button before the
 * dialog closes. Text colours are set at construction and again when the appearance changes.
 */
#include "ui/kit/AlertDialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/FormSection.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/ProgramIcon.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"

AlertDialog::AlertDialog(Kind kind, const QString& message, const QString& informative, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Ostralyn");
    setModal(true);
    setFixedWidth(kWidth);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 16);
    outer->setSpacing(16);
    auto* icon = new PaintedWidget(QSize(48, 48), [kind](QPainter& painter, const QRectF& rect, const Theme& theme) {
        // The image is requested in device pixels to stay sharp: 48 units at a ratio of 1.5 ask
        // for 72 pixels.
        const qreal ratio = painter.device()->devicePixelRatioF();
        painter.drawImage(rect, programIconImage(int(rect.width() * ratio)));
        if (kind == Kind::warning)
            paintWarningSymbol(painter, QRectF(rect.right() - 22, rect.bottom() - 22, 22, 22), theme.warn);
    }, this);
    outer->addWidget(icon, 0, Qt::AlignTop);

    auto* column = new QVBoxLayout;
    column->setSpacing(8);
    message_ = FormSection::text(message, Theme::asEmphasis(), this);
    column->addWidget(message_);
    informative_ = FormSection::text(informative, Theme::asBody(), this);
    informative_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A hidden label takes no room in the layout, so an empty text leaves no gap.
    informative_->setVisible(!informative.isEmpty());
    column->addWidget(informative_);
    column->addSpacing(8);
    buttons_ = new QHBoxLayout;
    buttons_->setSpacing(8);
    // The stretch comes before the buttons and pushes them to the trailing side.
    buttons_->addStretch(1);
    column->addLayout(buttons_);
    column->addStretch(1);
    outer->addLayout(column, 1);
    restyle();
}

TextButton* AlertDialog::addButton(const QString& title, TextButton::Role role) {
    auto* button = new TextButton(title, role, this);
    added_.push_back(button);
    buttons_->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this, button] {
        clicked_ = button;
        // The cancel button is compared at click time, so it may be named after the button was
        // added.
        done(button == cancel_ ? QDialog::Rejected : QDialog::Accepted);
    });
    return button;
}

void AlertDialog::setDefaultButton(TextButton* button) {
    default_ = button;
    for (TextButton* each : added_) each->setDefault(each == button);
    // The default button of an alert is drawn in the accent, unless it destroys.
    if (button && button->role() == TextButton::Role::bordered) button->setRole(TextButton::Role::prominent);
    if (button) button->setFocus();
}

// Wrapped texts make the height depend on the width: a window as tall as
// the texts need at its fixed width, with no empty band under the buttons.
void AlertDialog::fitHeight() {
    if (!isWindow() || !isVisible()) return;
    // Brings the layout up to date first, so the height is computed from current size hints.
    layout()->activate();
    setFixedHeight(layout()->heightForWidth(kWidth));
}

void AlertDialog::showEvent(QShowEvent* event) {
    // Must run before the base class, which places the dialog over its parent and needs the final
    // height for that.
    fitHeight();
    QDialog::showEvent(event);
}

void AlertDialog::reject() {
    // Stays null when no cancel button was named.
    clicked_ = cancel_;
    QDialog::reject();
}

std::unique_ptr<AlertDialog> AlertDialog::informing(const QString& message, const QString& informative,
                                                    QWidget* parent) {
    auto alert = std::make_unique<AlertDialog>(Kind::information, message, informative, parent);
    TextButton* ok = alert->addButton("OK");
    // OK is both cancel and default, so Esc and Return both choose it. The result code is
    // therefore Rejected even on a click.
    alert->setCancelButton(ok);
    alert->setDefaultButton(ok);
    return alert;
}

void AlertDialog::inform(QWidget* parent, const QString& message, const QString& informative) {
    // The temporary owns the alert until exec() returns, then deletes it.
    informing(message, informative, parent)->exec();
}

void AlertDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).windowBackground);
}

void AlertDialog::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void AlertDialog::restyle() {
    const Theme& theme = Theme::of(this);
    FormSection::ink(message_, theme.primary);
    FormSection::ink(informative_, theme.secondary);
}
