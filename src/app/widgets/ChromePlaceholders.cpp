#include "app/widgets/ChromePlaceholders.h"

#include <QButtonGroup>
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

TabRowPlaceholder::TabRowPlaceholder(std::vector<std::string> titles, std::function<void(const std::string&)> choose,
                                     QWidget* parent)
    : QWidget(parent), titles_(std::move(titles)) {
    // The tabs keep their own widths; a narrow window cuts the row at its end.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroller = new QScrollArea(this);
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroller->setWidgetResizable(true);
    scroller->viewport()->setAutoFillBackground(false);
    auto* row = new QWidget(scroller);
    row->setAutoFillBackground(false);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 6, 12, 6);
    layout->setSpacing(4);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    for (const std::string& title : titles_) {
        auto* tab = new QPushButton(QString::fromStdString(title), row);
        tab->setCheckable(true);
        tab->setFlat(true);
        tab->setFont(Theme::asCaption());
        group_->addButton(tab);
        // The row shows what its owner chose: a click only asks.
        connect(tab, &QPushButton::clicked, this, [this, choose, title] {
            if (choose) choose(title);
            setState(selected_, badges_);
        });
        layout->addWidget(tab);
        tabs_.push_back(tab);
    }
    layout->addStretch(1);
    scroller->setWidget(row);
    scroller->setFixedHeight(row->sizeHint().height());
    outer->addWidget(scroller);
}

void TabRowPlaceholder::setState(const std::string& selected, const std::map<std::string, int>& badges) {
    selected_ = selected;
    badges_ = badges;
    for (std::size_t i = 0; i < titles_.size(); ++i) {
        QString text = QString::fromStdString(titles_[i]);
        auto badge = badges.find(titles_[i]);
        if (badge != badges.end() && badge->second > 0) text += " " + QString::number(badge->second);
        tabs_[i]->setText(text);
        tabs_[i]->setChecked(titles_[i] == selected);
    }
}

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
