/*
 * Builds the row once with an empty label and a hidden tag; setApp then swaps in an app's icon and
 * texts, skipping an app already shown.
 */
#include "app/widgets/ShellTitle.h"

#include <QHBoxLayout>

#include "app/ShellToolbar.h"
#include "app/widgets/ChromeText.h"
#include "ui/kit/AppIcons.h"

ShellTitle::ShellTitle(QWidget* parent) : QWidget(parent) {
    row_ = new QHBoxLayout(this);
    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(8);
    label_ = new ChromeText(QString(), Theme::font(15, QFont::DemiBold), {}, this);
    offSale_ = new ChromeText("off sale", Theme::asMicro(), ChromeText::secondary(), this);
    offSale_->hide();
    row_->addWidget(label_, 0, Qt::AlignVCenter);
    row_->addWidget(offSale_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

void ShellTitle::setApp(const AppRow& app) {
    // The icon also marks that an app was shown before: without that test, a first app equal to a
    // default AppRow would return here and leave the title blank.
    if (icon_ && app == app_) return;
    app_ = app;
    ShellTitleFacts facts = ShellTitleFacts::of(app);
    // The picture is keyed by the id: a new app gets a new one.
    delete icon_;
    icon_ = new AppIcon(app.id, 20, this);
    icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
    row_->insertWidget(0, icon_, 0, Qt::AlignVCenter);
    label_->setText(QString::fromStdString(facts.label));
    offSale_->setVisible(facts.offSale);
    setAccessibleName(QString::fromStdString(facts.accessibility));
}
