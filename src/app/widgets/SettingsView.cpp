#include "app/widgets/SettingsView.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateTime>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/Updater.h"
#include "app/widgets/PopularityStatusButton.h"
#include "settings/UserSettings.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/FormSection.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/TextButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/ToggleSwitch.h"

namespace {

// A tab of the window's top row: its pictogram over its title, on a soft
// rounded plate while it is the shown tab.
class TabButton : public QAbstractButton {
public:
    TabButton(SettingsTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setText(SettingsTabs::label(tab));
        setCheckable(true);
        setFont(Theme::asCaption());
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text());
    }
    QSize sizeHint() const override { return {84, 52}; }

protected:
    // The ring marks a tab reached by the keyboard, not the one the window starts on.
    void focusInEvent(QFocusEvent* event) override {
        keyboard_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason;
        QAbstractButton::focusInEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QRectF plate = QRectF(rect()).adjusted(2, 2, -2, -2);
        if (isChecked()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(faded(theme.primary, theme.dark ? 0.14 : 0.08));
            painter.drawRoundedRect(plate, 7, 7);
        }
        if (hasFocus() && keyboard_) {
            painter.setPen(QPen(theme.accent, 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(plate, 7, 7);
        }
        const QColor ink = isChecked() ? theme.accent : theme.secondary;
        const QRectF icon(width() / 2.0 - 11, 7, 22, 22);
        if (tab_ == SettingsTab::ads)
            paintBrandIcon(painter, icon, BrandIcon::adsSignal, BrandIconStyle::templateStyle, theme, ink);
        else
            paintSymbol(painter, icon, tab_ == SettingsTab::updates ? "arrow.down.circle" : "gearshape", ink);
        painter.setPen(isChecked() ? theme.primary : theme.secondary);
        painter.setFont(font());
        painter.drawText(QRectF(0, 32, width(), 16), Qt::AlignHCenter | Qt::AlignVCenter, text());
    }

private:
    SettingsTab tab_;
    bool keyboard_ = false;
};

// The hairline under the tab row.
class Hairline : public QWidget {
public:
    explicit Hairline(QWidget* parent) : QWidget(parent) { setFixedHeight(SettingsView::kHairline); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).fillRect(rect(), Theme::of(this).cardStroke);
    }
};

QLabel* plain(QWidget* parent, const QFont& font = Theme::asBody()) {
    QLabel* label = FormSection::text({}, font, parent);
    label->setWordWrap(false);
    return label;
}

// Shows or hides a line of a row. A hidden line only marks its own row for the
// event loop; the rows around it drop their cached heights here, so the fit
// that follows sees the change.
void setShown(QWidget* line, bool shown) {
    const bool wasHidden = line->isHidden();
    line->setVisible(shown);
    if (line->isHidden() == wasHidden) return;
    QWidget* row = line->parentWidget();
    if (row && row->layout()) row->layout()->invalidate();
    for (; row && !row->isWindow(); row = row->parentWidget()) row->updateGeometry();
}

// A note in the caption font and the secondary colour (restyle() inks "caption"s so).
QLabel* caption(const QString& text, QWidget* parent) {
    QLabel* label = FormSection::text(text, Theme::asCaption(), parent);
    label->setObjectName("caption");
    return label;
}

// Why the timer is off can take a sentence; it wraps inside the row.
void wrapsInRow(QLabel* label) {
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

// A dot and a text side by side, 6 points apart, read as one element.
QWidget* dotted(StatusDot*& dot, QLabel*& text, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    dot = new StatusDot(QColor(), group);
    text = plain(group);
    row->addWidget(dot, 0, Qt::AlignVCenter);
    row->addWidget(text, 0, Qt::AlignVCenter);
    return group;
}

// Widgets at the leading edge of a row, the rest of it empty.
QWidget* leading(std::initializer_list<QWidget*> widgets, QWidget* parent) {
    auto* group = new QWidget(parent);
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    for (QWidget* widget : widgets) {
        widget->setParent(group);
        row->addWidget(widget);
    }
    row->addStretch(1);
    return group;
}

// Widgets one under the other, `spacing` apart, as one row of a section.
QWidget* stacked(std::initializer_list<QWidget*> widgets, int spacing) {
    auto* group = new QWidget;
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    for (QWidget* widget : widgets) column->addWidget(widget);
    return group;
}

// A tab's page: its sections one under the other, as tall as they need.
QWidget* page(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(16);
    return page;
}

QString firstUpper(QString text) {
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

}  // namespace

SettingsView::SettingsView(Deps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
    setFixedWidth(kWidth);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* strip = strip_ = new QWidget(this);
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(4);
    row->addStretch(1);
    auto* group = new QButtonGroup(this);
    for (Tab tab : {Tab::ads, Tab::updates, Tab::general}) {
        auto* button = new TabButton(tab, strip);
        group->addButton(button, static_cast<int>(tab));
        row->addWidget(button);
        tabButtons_.push_back(button);
    }
    row->addStretch(1);
    layout->addWidget(strip);
    layout->addWidget(new Hairline(this));

    pages_ = new QStackedWidget(this);
    pages_->addWidget(adsTab());
    pages_->addWidget(updatesTab());
    pages_->addWidget(generalTab());
    // Sections keep their own height; room to spare stays below them.
    for (int i = 0; i < pages_->count(); ++i) static_cast<QVBoxLayout*>(pages_->widget(i)->layout())->addStretch(1);
    layout->addWidget(pages_);
    layout->addStretch(1);
    setTab(deps_.fixedTab.value_or(SettingsTabs::stored()));
    connect(group, &QButtonGroup::idClicked, this, [this](int id) {
        const Tab tab = static_cast<Tab>(id);
        if (!deps_.fixedTab) SettingsTabs::store(tab);
        setTab(tab);
    });
}

SettingsView::Tab SettingsView::tab() const { return static_cast<Tab>(pages_->currentIndex()); }

QAbstractButton* SettingsView::tabButton(Tab tab) const { return tabButtons_[static_cast<std::size_t>(tab)]; }

void SettingsView::setTab(Tab tab) {
    tabButton(tab)->setChecked(true);
    pages_->setCurrentIndex(static_cast<int>(tab));
    // The agent is read again each time a tab comes on screen; the fit
    // follows, as a sentence of why it is off can wrap over lines.
    refresh();
}

// The pages that are not shown ask for no room, so the window is as tall as the shown one.
void SettingsView::fitTab() {
    for (int i = 0; i < pages_->count(); ++i) {
        QWidget* each = pages_->widget(i);
        const bool shown = i == pages_->currentIndex();
        each->setSizePolicy(QSizePolicy::Preferred, shown ? QSizePolicy::Preferred : QSizePolicy::Ignored);
    }
    updateGeometry();
    if (fit) fit(fittedHeight());
}

// The tab row and the shown page only: the stack would answer for its tallest
// page. Wrapped texts make the height depend on the width, which is fixed.
int SettingsView::fittedHeight() const {
    const QWidget* shown = pages_->currentWidget();
    const int page = shown->hasHeightForWidth() ? shown->heightForWidth(kWidth) : shown->sizeHint().height();
    return strip_->sizeHint().height() + kHairline + page;
}

QWidget* SettingsView::adsTab() {
    QWidget* tab = page(this);
    auto* state = new FormSection({}, tab);
    state->addRow("Status", dotted(statusDot_, status_, state));
    popularity_ = plain(state);
    state->addRow("Popularity", popularity_);
    QWidget* daily = dotted(refreshDot_, refresh_, state);
    wrapsInRow(refresh_);
    // Linux asks no approval of the agent; its place offers the registration again, in the
    // words of the General tab's button that does the same.
    approve_ = new TextButton("Register Keep-alive Again", TextButton::Role::bordered, daily);
    static_cast<QHBoxLayout*>(daily->layout())->addWidget(approve_);
    connect(approve_, &QPushButton::clicked, this, &SettingsView::registerAgain);
    state->addRow("Daily refresh", daily);
    state->setFooter("We only read popularity. Nothing in your campaigns is ever changed.");
    tab->layout()->addWidget(state);

    auto* session = new FormSection({}, tab);
    signOut_ = new TextButton("Sign out and delete session…", TextButton::Role::destructive);
    connect(signOut_, &QPushButton::clicked, this, [this] {
        if (deps_.signOut) deps_.signOut();
    });
    signIn_ = new TextButton("Sign in to Apple Ads…", TextButton::Role::prominent);
    connect(signIn_, &QPushButton::clicked, this, [this] {
        if (deps_.signIn) deps_.signIn();
    });
    session->addRow(leading({signOut_, signIn_}, session));
    tab->layout()->addWidget(session);
    return tab;
}

QWidget* SettingsView::updatesTab() {
    QWidget* tab = page(this);
    auto* updates = new FormSection({}, tab);
    // Where no check can run, the tab says why and offers nothing to press.
    reason_ = FormSection::text({}, Theme::asBody(), updates);
    reasonRow_ = updates->addRow(reason_);
    automatic_ = new ToggleSwitch("Check for updates automatically");
    connect(automatic_, &QAbstractButton::toggled, this, [this](bool on) {
        if (deps_.updater) deps_.updater->setAutomaticChecks(on);
        refreshUpdates();
    });
    automaticRow_ = updates->addRow(automatic_);
    lastChecked_ = plain(updates);
    lastCheckedRow_ = updates->addRow("Last checked", lastChecked_);
    checkNow_ = new TextButton("Check Now");
    checkNote_ = plain(updates, Theme::asCaption());
    connect(checkNow_, &QPushButton::clicked, this, [this] {
        if (!deps_.updater) return;
        checkNote_->setText(QString::fromStdString(deps_.updater->checkNow().value_or("")));
    });
    checkNowRow_ = updates->addRow(leading({checkNow_, checkNote_}, updates));
    updates->setFooter(QString("Version %1 (%2)").arg(QString::fromStdString(deps_.version),
                                                      QString::fromStdString(deps_.build)));
    tab->layout()->addWidget(updates);
    return tab;
}

QWidget* SettingsView::generalTab() {
    QWidget* tab = page(this);

    auto* privacy = new FormSection("Privacy", tab);
    usage_ = new ToggleSwitch("Share anonymous usage data");
    usage_->setChecked(UserSettings::text("analytics.optOut") != "true");
    connect(usage_, &QAbstractButton::toggled, this,
            [](bool on) { UserSettings::setText("analytics.optOut", on ? "false" : "true"); });
    privacy->addRow(stacked({usage_, caption("Nothing is sent yet. When it is, it's counts of features used, never "
                                             "keywords, apps or personal data.",
                                             nullptr)},
                            4));
    tab->layout()->addWidget(privacy);

    // The agent is a systemd timer that the user manager starts at login.
    auto* background = new FormSection("Background", tab);
    background->addRow("Keep-alive timer", dotted(agentDot_, agent_, background));
    wrapsInRow(agent_);
    registerAgain_ = new TextButton("Register Keep-alive Again");
    connect(registerAgain_, &QPushButton::clicked, this, &SettingsView::registerAgain);
    registration_ = caption({}, nullptr);
    registration_->hide();
    background->addRow(stacked({leading({registerAgain_}, nullptr), registration_}, 6));
    tab->layout()->addWidget(background);

    auto* data = new FormSection("Data", tab);
    auto* reveal = new TextButton("Reveal Data Folder");
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (deps_.revealDataFolder) deps_.revealDataFolder();
    });
    dataNote_ = caption({}, nullptr);
    dataNote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    dataNote_->hide();
    data->addRow(stacked({leading({reveal}, nullptr), dataNote_}, 6));
    tab->layout()->addWidget(data);
    return tab;
}

void SettingsView::refresh() {
    std::optional<bool> connected = deps_.connected ? deps_.connected() : std::nullopt;
    PopularityStatus status = deps_.popularity ? deps_.popularity(connected) : PopularityStatus{};
    status.signedIn = connected;
    keepAlive_ = deps_.keepAlive ? deps_.keepAlive() : KeepAliveStatus{};
    level_ = status.level;

    status_->setText(PopularityPopover::adsValue(status));
    popularity_->setText(PopularityPopover::detail(status));
    refresh_->setText(keepAlive_.kind == KeepAliveStatus::Kind::enabled ? "Hourly keep-alive is on"
                                                                        : "Keep-alive " + keepAlive_.label());
    setShown(approve_, keepAlive_.kind == KeepAliveStatus::Kind::needsApproval);
    setShown(signOut_, connected == true);
    setShown(signIn_, connected != true);

    agent_->setText(firstUpper(keepAlive_.label()));
    refreshUpdates();
    restyle();
    fitTab();
}

void SettingsView::refreshUpdates() {
    Updater* updater = deps_.updater;
    const std::optional<std::string> reason =
        updater ? updater->cannotCheck() : std::optional<std::string>(PackageManagerUpdater::kReason);
    reason_->setText(QString::fromStdString(reason.value_or("")));
    setShown(reasonRow_, reason.has_value());
    // The check's controls only where a check can run.
    for (QWidget* row : {automaticRow_, lastCheckedRow_, checkNowRow_}) setShown(row, !reason);
    if (reason) return;
    QSignalBlocker quiet(automatic_);
    automatic_->setChecked(updater->automaticChecks());
    checkNow_->setEnabled(updater->canCheck());
    if (auto last = updater->lastChecked()) {
        QDateTime at = QDateTime::fromMSecsSinceEpoch(
            std::chrono::duration_cast<std::chrono::milliseconds>(last->time_since_epoch()).count());
        lastChecked_->setText(QLocale().toString(at, QLocale::ShortFormat));
    } else {
        lastChecked_->setText("Never");
    }
}

void SettingsView::registerAgain() {
    if (deps_.registerAgain) showRegistration(deps_.registerAgain());
}

void SettingsView::showRegistration(const AgentRegistration::Result& result) {
    registration_->setText(result.text());
    setShown(registration_, true);
    // The refresh fits the window to the shown result too.
    refresh();
}

void SettingsView::showDataNote(const QString& text) {
    dataNote_->setText(text);
    setShown(dataNote_, !text.isEmpty());
    fitTab();
}

void SettingsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the colours follow: the states read last stay (reading the agent runs systemctl).
    if (UiContext::mayChangeAppearance(*event) && status_) restyle();
}

void SettingsView::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette background = palette();
    background.setColor(QPalette::Window, theme.windowBackground);
    if (background != palette()) setPalette(background);
    statusDot_->setColor(levelColor(level_, theme));
    refreshDot_->setColor(keepAliveColor(keepAlive_, theme));
    agentDot_->setColor(keepAliveColor(keepAlive_, theme));
    // Notes, headers and footers are "caption"s in the secondary colour.
    for (QLabel* label : findChildren<QLabel*>())
        FormSection::ink(label, label->objectName() == "caption" ? theme.secondary : theme.primary);
}
