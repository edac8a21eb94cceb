/*
 * Keeps a toggle button above a text label and uses the label's hidden flag as the only record of
 * open or closed. A press and `setDetail` both go through `setOpen`, which updates label and arrow
 * together and emits `toggled` only on a real change. The widget itself starts hidden and shows
 * once it has a detail.
 */
#include "ui/kit/FailureDetail.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/FormSection.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

FailureDetail::FailureDetail(Qt::Alignment alignment, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    button_ = new ActionButton("Details", ActionButton::Look::quiet, true, this);
    button_->setLeadingSymbol("chevron.right");
    // Return stays with the default button of whatever holds the disclosure.
    button_->setAutoDefault(false);
    connect(button_, &QPushButton::clicked, this, [this] { setOpen(!isOpen()); });
    column->addWidget(button_, 0, alignment | Qt::AlignTop);
    label_ = FormSection::text(QString(), Theme::monospaced(Theme::asCaption()), this);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(alignment & Qt::AlignHorizontal_Mask);
    label_->hide();
    column->addWidget(label_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    restyle();
    hide();
}

void FailureDetail::setDetail(const QString& detail) {
    setOpen(false);
    label_->setText(detail);
    setVisible(!detail.isEmpty());
}

QString FailureDetail::detail() const { return label_->text(); }

// Asks for the hidden flag, not visibility, which would be false whenever a parent is hidden.
bool FailureDetail::isOpen() const { return !label_->isHidden(); }

void FailureDetail::setOpen(bool open) {
    if (open == isOpen()) return;
    label_->setVisible(open);
    button_->setLeadingSymbol(open ? "chevron.down" : "chevron.right");
    emit toggled(open);
}

void FailureDetail::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // `label_` is null until the constructor makes it, and an event may come before that.
    if (label_ && UiContext::mayChangeAppearance(*event)) restyle();
}

void FailureDetail::restyle() { FormSection::ink(label_, Theme::of(this).secondary); }
