#include "app/widgets/SettingsView.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>

#include "app/Updater.h"
#include "app/widgets/PopularityStatusButton.h"
#include "settings/UserSettings.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Theme.h"

namespace {

// Coloured in refresh(), once the view knows its appearance.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName("caption");
    label->setFont(Theme::asCaption());
    label->setWordWrap(true);
    return label;
}

// A titled group of rows, as the grouped form style draws a section.
QGroupBox* section(const QString& header, QWidget* parent) {
    auto* box = new QGroupBox(header, parent);
    return box;
}

// A dot and a text side by side, 6 points apart, read as one element.
QWidget* dotted(StatusDot*& dot, QLabel*& text, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot = new StatusDot(QColor(), group);
    text = new QLabel(group);
    text->setTextFormat(Qt::PlainText);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    row->addStretch(1);
    return group;
}

// One button at the leading edge.
QWidget* leading(QPushButton* button, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(button);
    row->addStretch(1);
    return group;
}

QString firstUpper(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

SettingsView::SettingsView(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setFixedWidth(kWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    tabs_ = new QTabWidget(this);
    const Appearance appearance = UiContext::of(this).appearance;
    tabs_->addTab(adsTab(), brandIconQIcon(BrandIcon::adsSignal, 18, BrandIconStyle::templateStyle, appearance),
                  SettingsTabs::label(Tab::ads));
    tabs_->addTab(updatesTab(), style()->standardIcon(QStyle::SP_ArrowDown), SettingsTabs::label(Tab::updates));
    tabs_->addTab(generalTab(), style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                  SettingsTabs::label(Tab::general));
    layout->addWidget(tabs_);
    tabs_->setCurrentIndex(static_cast<int>(deps_.fixedTab.value_or(SettingsTabs::stored())));
    refresh();
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) {
        if (!deps_.fixedTab) SettingsTabs::store(static_cast<Tab>(index));
        // The agent is read again each time a tab comes on screen.
        refresh();
    });
}

SettingsView::Tab SettingsView::tab() const { return static_cast<Tab>(tabs_->currentIndex()); }

void SettingsView::setTab(Tab tab) { tabs_->setCurrentIndex(static_cast<int>(tab)); }

QWidget* SettingsView::adsTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* box = section({}, page);
    auto* form = new QFormLayout(box);
    form->addRow("Status", dotted(statusDot_, status_, box));
    popularity_ = new QLabel(box);
    form->addRow("Popularity", popularity_);
    auto* daily = dotted(refreshDot_, refresh_, box);
    // Linux asks no approval of the agent; its place offers the registration again.
    approve_ = new QPushButton("Register Again", daily);
    approve_->setFlat(true);
    static_cast<QHBoxLayout*>(daily->layout())->insertWidget(2, approve_);
    connect(approve_, &QPushButton::clicked, this, [this] {
        if (deps_.registerAgain) showRegistration(deps_.registerAgain());
    });
    form->addRow("Daily refresh", daily);
    layout->addWidget(box);
    layout->addWidget(caption("We only read popularity. Nothing in your campaigns is ever changed.", page));

    signOut_ = new QPushButton("Sign out and delete session…", page);
    connect(signOut_, &QPushButton::clicked, this, [this] {
        if (deps_.signOut) deps_.signOut();
    });
    signIn_ = new QPushButton("Sign in to Apple Ads…", page);
    signIn_->setDefault(true);
    connect(signIn_, &QPushButton::clicked, this, [this] {
        if (deps_.signIn) deps_.signIn();
    });
    auto* buttons = new QWidget(page);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(signOut_);
    row->addWidget(signIn_);
    row->addStretch(1);
    layout->addWidget(buttons);
    layout->addStretch(1);
    return page;
}

QWidget* SettingsView::updatesTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);
    auto* box = section({}, page);
    auto* form = new QFormLayout(box);
    automatic_ = new QCheckBox("Check for updates automatically", box);
    connect(automatic_, &QCheckBox::toggled, this, [this](bool on) {
        if (deps_.updater) deps_.updater->setAutomaticChecks(on);
        refreshUpdates();
    });
    form->addRow(automatic_);
    lastChecked_ = new QLabel(box);
    form->addRow("Last checked", lastChecked_);
    checkNow_ = new QPushButton("Check Now", box);
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        if (!deps_.updater) return;
        if (std::optional<std::string> reason = deps_.updater->checkNow())
            updatesNote_->setText(QString::fromStdString(*reason));
    });
    form->addRow(leading(checkNow_, box));
    // Said plainly, since the controls above stay off here.
    updatesNote_ = new QLabel(box);
    updatesNote_->setWordWrap(true);
    form->addRow(updatesNote_);
    layout->addWidget(box);
    layout->addWidget(caption(QString("Version %1 (%2)").arg(QString::fromStdString(deps_.version),
                                                             QString::fromStdString(deps_.build)),
                              page));
    layout->addStretch(1);
    return page;
}

QWidget* SettingsView::generalTab() {
    auto* page = new QWidget(this);
    auto* layout = new QVBoxLayout(page);

    auto* privacy = section("Privacy", page);
    auto* privacyRows = new QVBoxLayout(privacy);
    privacyRows->setSpacing(4);
    usage_ = new QCheckBox("Share anonymous usage data", privacy);
    usage_->setChecked(UserSettings::text("analytics.optOut") != "true");
    connect(usage_, &QCheckBox::toggled, this,
            [](bool on) { UserSettings::setText("analytics.optOut", on ? "false" : "true"); });
    privacyRows->addWidget(usage_);
    privacyRows->addWidget(caption("Nothing is sent yet. When it is, it's counts of features used, never keywords, "
                                   "apps or personal data.",
                                   privacy));
    layout->addWidget(privacy);

    auto* background = section("Background", page);
    auto* backgroundRows = new QFormLayout(background);
    backgroundRows->addRow("Keep-alive login item", dotted(agentDot_, agent_, background));
    registerAgain_ = new QPushButton("Register Keep-alive Again", background);
    connect(registerAgain_, &QPushButton::clicked, this, [this] {
        if (deps_.registerAgain) showRegistration(deps_.registerAgain());
    });
    backgroundRows->addRow(leading(registerAgain_, background));
    registration_ = new QLabel(background);
    registration_->setTextFormat(Qt::PlainText);
    registration_->setWordWrap(true);
    registration_->hide();
    backgroundRows->addRow(registration_);
    layout->addWidget(background);

    auto* data = section("Data", page);
    auto* dataRows = new QVBoxLayout(data);
    auto* reveal = new QPushButton("Reveal Data Folder", data);
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (deps_.revealDataFolder) deps_.revealDataFolder();
    });
    dataRows->addWidget(leading(reveal, data));
    layout->addWidget(data);
    layout->addStretch(1);
    return page;
}

void SettingsView::refresh() {
    const Theme& theme = Theme::of(this);
    std::optional<bool> connected = deps_.connected ? deps_.connected() : std::nullopt;
    PopularityStatus status = deps_.popularity ? deps_.popularity(connected) : PopularityStatus{};
    status.signedIn = connected;
    keepAlive_ = deps_.keepAlive ? deps_.keepAlive() : KeepAliveStatus{};

    for (QLabel* label : findChildren<QLabel*>("caption")) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, theme.secondary);
        label->setPalette(palette);
    }
    statusDot_->setColor(levelColor(status.level, theme));
    status_->setText(PopularityPopover::adsValue(status));
    popularity_->setText(PopularityPopover::detail(status));
    refreshDot_->setColor(keepAliveColor(keepAlive_, theme));
    refresh_->setText(keepAlive_.kind == KeepAliveStatus::Kind::enabled ? "Hourly keep-alive is on"
                                                                        : "Keep-alive " + keepAlive_.label());
    approve_->setVisible(keepAlive_.kind == KeepAliveStatus::Kind::needsApproval);
    signOut_->setVisible(connected == true);
    signIn_->setVisible(connected != true);

    agentDot_->setColor(keepAliveColor(keepAlive_, theme));
    agent_->setText(firstUpper(keepAlive_.label()));
    refreshUpdates();
}

void SettingsView::refreshUpdates() {
    Updater* updater = deps_.updater;
    const bool canCheck = updater && updater->canCheck();
    QSignalBlocker quiet(automatic_);
    automatic_->setChecked(updater && updater->automaticChecks());
    automatic_->setEnabled(canCheck);
    auto last = updater ? updater->lastChecked() : std::nullopt;
    if (last) {
        QDateTime at = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count());
        lastChecked_->setText(QLocale().toString(at, QLocale::ShortFormat));
    } else {
        lastChecked_->setText("Never");
    }
    checkNow_->setEnabled(canCheck);
    if (updater) updatesNote_->setText(QString::fromStdString(updater->cannotCheck().value_or("")));
    updatesNote_->setVisible(!updatesNote_->text().isEmpty());
}

void SettingsView::showRegistration(const AgentRegistration::Result& result) {
    refresh();
    registration_->setText(result.text());
    registration_->show();
}
