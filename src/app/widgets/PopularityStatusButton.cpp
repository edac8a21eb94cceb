/*
 * Paints the toolbar button from the current status and shows a popover built from the same
 * status. A new status or compact setting goes through refresh, which renews the texts for
 * assistive use, the size and the picture. The popover is a snapshot: setOpen makes a new one for
 * each opening, and setStatus swaps it while it shows. Its buttons run the owner's actions through
 * closing, so the popup is gone before an action starts.
 */
#include "app/widgets/PopularityStatusButton.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ads/KeepAliveAgent.h"
#include "app/widgets/ShellDivider.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/StatusDot.h"
#include "ui/kit/TextButton.h"

namespace {

constexpr double kIcon = 15, kDot = 14, kSpacing = 7, kPadding = 4, kHeight = 28;

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// QLabel draws plain text in the WindowText role, so only that role changes in the label's own
// palette.
void setForeground(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

}  // namespace

QColor tertiaryLabel(const Theme& theme) {
    // The alpha replaces the one the primary colour has; it is not multiplied with it.
    QColor color = theme.primary;
    color.setAlphaF(0.26);
    return color;
}

QColor levelColor(PopularityStatus::Level level, const Theme& theme) {
    switch (level) {
        case PopularityStatus::Level::good: return theme.good;
        case PopularityStatus::Level::stale: return theme.warn;
        case PopularityStatus::Level::off: return tertiaryLabel(theme);
    }
    // Reached only by a value outside the cases above, which then looks like off.
    return tertiaryLabel(theme);
}

// Only a pending approval warns; an agent that is not registered, not available or not known is
// shown as faint, not as a problem.
QColor keepAliveColor(const KeepAliveStatus& status, const Theme& theme) {
    switch (status.kind) {
        case KeepAliveStatus::Kind::enabled: return theme.good;
        case KeepAliveStatus::Kind::needsApproval: return theme.warn;
        case KeepAliveStatus::Kind::notRegistered:
        case KeepAliveStatus::Kind::unavailable:
        case KeepAliveStatus::Kind::unknown: return tertiaryLabel(theme);
    }
    return tertiaryLabel(theme);
}

// Texts, colours and the main button's role are fixed here, so a changed status needs a new
// popover.
PopularityPopover::PopularityPopover(const PopularityStatus& status, const KeepAliveStatus& keepAlive,
                                     PopularityActions actions, QWidget* parent)
    : QWidget(parent) {
    const Theme& theme = Theme::of(parent);
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QWidget(this);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 0);
    headerRow->setSpacing(10);
    headerRow->addWidget(new StatusDot(levelColor(status.level, theme), header), 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QFont heading = Theme::asBody();
    heading.setWeight(QFont::DemiBold);
    title_ = plainLabel(status.title(), heading, header);
    detail_ = plainLabel(detail(status), Theme::asCaption(), header);
    setForeground(detail_, theme.secondary);
    texts->addWidget(title_);
    texts->addWidget(detail_);
    headerRow->addLayout(texts, 1);
    // Title and detail are joined into one name, so a screen reader can read the header as a unit.
    header->setAccessibleName(title_->text() + ", " + detail_->text());
    column->addWidget(header);

    column->addWidget(shellDivider(QFrame::HLine, this));

    ads_ = row(column, "Apple Ads", adsValue(status));
    keepAlive_ = row(column, "Keep-alive", keepAlive.label());

    auto* buttons = new QHBoxLayout;
    settings_ = new TextButton("Settings…", TextButton::Role::bordered, this);
    // The callback is copied, and an empty one makes the button do nothing.
    connect(settings_, &QPushButton::clicked, this, [run = actions.settings] {
        if (run) run();
    });
    buttons->addWidget(settings_);
    buttons->addStretch(1);
    // The sign-in state has three values, and unknown compares unequal to true. While the row
    // reads "Checking…", the button therefore offers "Sign in".
    bool signedIn = status.signedIn == true;
    main_ = new TextButton(signedIn ? "Refresh now" : "Sign in", TextButton::Role::prominent, this);
    main_->setDefault(true);
    // The action is picked with the same flag as the caption, so the two can't disagree even if
    // the status changes while the popover is open.
    connect(main_, &QPushButton::clicked, this, [run = signedIn ? actions.refresh : actions.signIn] {
        if (run) run();
    });
    buttons->addWidget(main_);
    column->addLayout(buttons);
}

QLabel* PopularityPopover::row(QLayout* into, const QString& label, const QString& value) {
    auto* holder = new QWidget(this);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel* name = plainLabel(label, Theme::asCaption(), holder);
    setForeground(name, Theme::of(parentWidget()).secondary);
    QLabel* shown = plainLabel(value, Theme::asCaption(), holder);
    // A long value (why keep-alive can't run here) wraps under the popover's width.
    shown->setWordWrap(true);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Top alignment keeps the name beside the first line of a value that wraps.
    line->addWidget(name, 0, Qt::AlignTop);
    line->addWidget(shown, 1);
    holder->setAccessibleName(label + ", " + value);
    into->addWidget(holder);
    return shown;
}

// Each part appears only when its value is present, so a count of zero still gives "0 keywords".
// The locale groups digits: 1200 reads "1,200 keywords" in US English. With both parts, " · "
// stands between them.
QString PopularityPopover::detail(const PopularityStatus& status, const QLocale& locale) {
    QStringList parts;
    if (status.keywords) parts << locale.toString(qlonglong(*status.keywords)) + " keywords";
    if (std::optional<QString> date = status.longDate(locale)) parts << *date;
    if (parts.isEmpty()) return "Not synced on this computer yet";
    return parts.join(" · ");
}

QString PopularityPopover::adsValue(const PopularityStatus& status) {
    // The unknown state must be handled first, since the next line dereferences the optional.
    if (!status.signedIn) return "Checking…";
    return *status.signedIn ? "Signed in · read-only" : "Signed out";
}

PopularityStatusButton::PopularityStatusButton(PopularityActions actions, std::function<KeepAliveStatus()> keepAlive,
                                               QWidget* parent)
    : QAbstractButton(parent), actions_(std::move(actions)), keepAlive_(std::move(keepAlive)) {
    setFont(Theme::asBody());
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAccessibleDescription("Shows the Apple Ads sync");
    connect(this, &QAbstractButton::clicked, this, [this] { setOpen(!isOpen()); });
    // Gives the button its tooltip and accessible name before a first setStatus.
    refresh();
}

void PopularityStatusButton::setStatus(const PopularityStatus& status) {
    // An equal status stops here, so repeated reports don't rebuild an open popover under the
    // user's pointer.
    if (status == status_) return;
    status_ = status;
    refresh();
    // An open popover follows: a check that answers while it shows turns "Sign in" into "Refresh now".
    if (isOpen() && content_) {
        PopularityPopover* old = content_;
        content_ = makePopover(popup_);
        popup_->layout()->replaceWidget(old, content_);
        // Deleting at once relies on closing having shut the popup before an action runs: a status
        // set from inside an action finds isOpen false and never gets here, so a popover isn't
        // deleted during its own button's click.
        delete old;
        popup_->adjustSize();
    }
}

PopularityPopover* PopularityStatusButton::makePopover(QWidget* popup) {
    // Asked on every build, so also when setStatus swaps the content of an open popover.
    KeepAliveStatus keepAlive = keepAlive_ ? keepAlive_() : KeepAliveStatus::current(KeepAlive::ServiceManager::system());
    return new PopularityPopover(status_, keepAlive,
                                 {closing(actions_.signIn), closing(actions_.refresh), closing(actions_.settings)}, popup);
}

void PopularityStatusButton::setCompact(bool compact) {
    if (compact == compact_) return;
    compact_ = compact;
    refresh();
}

QString PopularityStatusButton::stateWord(const PopularityStatus& status, const QLocale& locale) {
    // A date wins over the level: a signed-out status with an earlier sync still shows that date.
    if (std::optional<QString> date = status.shortDate(locale)) return *date;
    return status.level == PopularityStatus::Level::off ? "signed out" : "not synced";
}

QString PopularityStatusButton::text() const { return compact_ ? QString() : "Popularity · " + stateWord(status_); }

void PopularityStatusButton::refresh() {
    setToolTip(status_.title().toHtmlEscaped());
    setAccessibleName(status_.accessibility());
    // The words may have changed length, so the layout has to ask sizeHint again; a repaint alone
    // would keep the old width.
    updateGeometry();
    update();
}

QSize PopularityStatusButton::sizeHint() const {
    // Compact comes to 8 + 15 + 7 + 14 = 44. The words add another gap of 7 and their own width,
    // and rounding up spares them from being elided for a fraction of a pixel.
    double width = kPadding * 2 + kIcon + kSpacing + kDot;
    if (!compact_) width += kSpacing + QFontMetricsF(font()).horizontalAdvance(text());
    return {int(std::ceil(width)), int(kHeight)};
}

QSize PopularityStatusButton::minimumSizeHint() const {
    return {int(std::ceil(kPadding * 2 + kIcon + kSpacing + kDot)), int(kHeight)};
}

void PopularityStatusButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (isDown() || isOpen()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.wash(theme.primary));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    double x = kPadding, middle = height() / 2.0;
    paintBrandIcon(painter, QRectF(x, middle - kIcon / 2, kIcon, kIcon), BrandIcon::popGauge,
                   BrandIconStyle::templateStyle, theme, theme.secondary);
    x += kIcon + kSpacing;
    paintStatusDot(painter, QRectF(x, middle - kDot / 2, kDot, kDot), levelColor(status_.level, theme));
    x += kDot + kSpacing;
    // Drawn before the compact return, so the short form shows keyboard focus too.
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 6, theme);
    if (compact_) return;
    painter.setFont(font());
    painter.setPen(theme.secondary);
    // The words start at x = 47. A button 120 wide leaves 120 - 4 - 47 = 69 for them; at the
    // minimum width of 44 the result would be -7, hence the clamp to 0.
    QRectF room(x, 0, std::max(0.0, width() - kPadding - x), height());
    painter.drawText(room, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                     QFontMetricsF(font()).elidedText(text(), Qt::ElideRight, room.width()));
}

void PopularityStatusButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) update();
}

std::function<void()> PopularityStatusButton::closing(std::function<void()> action) {
    return [this, action = std::move(action)] {
        // The popup closes first, so whatever the action opens isn't covered or cut off from input
        // by it.
        setOpen(false);
        if (action) action();
    };
}

void PopularityStatusButton::setOpen(bool open) {
    if (open == isOpen()) return;
    // A click outside hides the popup without coming through here, so isOpen is false while popup_
    // is still set. The next opening disposes of that leftover first.
    if (popup_) {
        popup_->hide();
        // Deferred, because this can run inside a click handler of a button in the popup, and the
        // handler's captured callback must outlive the call.
        popup_->deleteLater();
    }
    // Cleared by hand, since the guarded pointers only turn null once the deferred deletion has
    // happened.
    popup_ = nullptr;
    content_ = nullptr;
    if (open) {
        auto* popup = new QFrame(this, Qt::Popup);
        popup->setFrameShape(QFrame::StyledPanel);
        // A click on the button while open only closes the popup (it is not replayed as a new toggle).
        popup->setAttribute(Qt::WA_NoMouseReplay);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        content_ = makePopover(popup);
        layout->addWidget(content_);
        popup_ = popup;
        popup->adjustSize();
        // Centred under the button with a gap of 4, which is why the size is settled first. For a
        // button 160 wide and a popup 300 wide, x is 80 - 150 = -70, left of the button's edge.
        popup->move(mapToGlobal(QPoint(width() / 2 - popup->width() / 2, height() + 4)));
        popup->show();
    }
    update();
}
