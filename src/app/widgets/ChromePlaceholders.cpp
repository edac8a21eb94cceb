#include "app/widgets/ChromePlaceholders.h"

#include <QAction>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>

#include "app/widgets/PopularityStatusButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Theme.h"

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

}  // namespace

ShellTitlePlaceholder::ShellTitlePlaceholder(QWidget* parent) : QWidget(parent) {
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(8);
    label_ = plainLabel(QString(), Theme::asEmphasis(), this);
    layout_->addWidget(label_);
}

void ShellTitlePlaceholder::setApp(const AppRow& app) {
    delete icon_;
    icon_ = new AppIcon(app.id, 22, this);
    layout_->insertWidget(0, icon_);
    label_->setText(QString::fromStdString(appLabel(app)));
}

CountryPillPlaceholder::CountryPillPlaceholder(QWidget* parent) : QPushButton(parent) {
    setFont(Theme::asCaption());
    setAccessibleName("Country");
}

void CountryPillPlaceholder::setCountry(const std::string& cc, bool compact) {
    compact_ = compact;
    QString flagText = QString::fromStdString(flag(cc));
    setText(compact ? flagText : flagText + " " + QString::fromStdString(cc).toUpper());
    setToolTip(QString::fromStdString(cc).toUpper().toHtmlEscaped());
}

TrailingToolsPlaceholder::TrailingToolsPlaceholder(Actions actions, QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    status_ = new PopularityStatusButton({actions.signIn, actions.refresh, actions.settings}, {}, this);
    layout->addWidget(status_);
    const std::pair<const char*, std::function<void()>> tools[] = {
        {"Go to…", actions.goTo},     {"Add App", actions.addApp},    {"Sign In", actions.signIn},
        {"Refresh", actions.refresh}, {"Settings", actions.settings},
    };
    for (const auto& [title, action] : tools) {
        auto* button = new QPushButton(title, this);
        button->setFont(Theme::asCaption());
        connect(button, &QPushButton::clicked, this, [action] {
            if (action) action();
        });
        layout->addWidget(button);
        buttons_.push_back(button);
    }
}

void TrailingToolsPlaceholder::setStatus(const PopularityStatus& status) { status_->setStatus(status); }

void TrailingToolsPlaceholder::setCompact(bool compact) { status_->setCompact(compact); }

QFrame* shellDivider(QFrame::Shape shape, QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setForegroundRole(QPalette::Mid);
    return line;
}
