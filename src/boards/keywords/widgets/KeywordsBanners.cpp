/*
 * Builds the keyword screen's message widgets and paints the parts that stock Qt widgets do not.
 * Each constructor creates its labels and buttons, wires clicks to the functions it was given and
 * ends with a first restyle(). After that the owner supplies only text through setMessage() or the
 * width through setBoardWidth(). Theme changes arrive in changeEvent(), which runs restyle() again
 * because the labels hold the colours and fonts handed to them, whereas the paint methods look the
 * theme up each time.
 */
#include "boards/keywords/widgets/KeywordsBanners.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "boards/keywords/widgets/KeywordsLabels.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UserMessage.h"

using KeywordsLabels::ink;

KeywordsProminentButton::KeywordsProminentButton(const QString& title, bool adsIcon, QWidget* parent)
    : QPushButton(title, parent), adsIcon_(adsIcon) {
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::asBody());
    ButtonKeys::pressOnReturn(this);
}

// The width is the text, 12 points of padding on either side and, with the icon, 13 for the
// picture and 5 for the gap. A text 100 wide gives 142 with the icon and 124 without. paintEvent()
// reserves the same 18 for the icon, so the two must change together.
QSize KeywordsProminentButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int icon = adsIcon_ ? 13 + 5 : 0;
    return {metrics.horizontalAdvance(text()) + icon + 24, 26};
}

// The base class paint is not called, so the pressed, disabled and focused looks exist only as far
// as they are drawn here.
void KeywordsProminentButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QColor fill = theme.accent;
    if (isDown()) fill = fill.darker(115);
    if (!isEnabled()) fill.setAlphaF(0.5);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    // Half a point of inset keeps the smoothed edge inside the widget, where it is not cut off.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    if (showsFocusRing(this)) paintFocusRingOnAccent(painter, QRectF(rect()), 6);
    const QFontMetricsF metrics(font());
    const double textWidth = metrics.horizontalAdvance(text());
    const double total = textWidth + (adsIcon_ ? 18 : 0);
    // Icon and text are centred as one group. At width 142 with a text of 100, the total is 118,
    // the icon starts at 12 and the text at 30.
    double x = (width() - total) / 2;
    if (adsIcon_) {
        paintBrandIcon(painter, QRectF(x, (height() - 13) / 2.0, 13, 13), BrandIcon::adsSignal,
                       BrandIconStyle::templateStyle, theme, Qt::white);
        x += 18;
    }
    painter.setPen(Qt::white);
    painter.setFont(font());
    painter.drawText(QRectF(x, 0, textWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// Both functions must be callable, since a click calls them without a test. They are moved into
// the click handlers, which live as long as the connection; with the banner as its context, that
// ends when the banner is destroyed.
KeywordsAdsBanner::KeywordsAdsBanner(std::function<void()> notNow, std::function<void()> connectAction,
                                     QWidget* parent)
    : QWidget(parent) {
    lead_ = new QWidget(this);
    auto* leadRow = new QHBoxLayout(lead_);
    leadRow->setContentsMargins(0, 0, 0, 0);
    leadRow->setSpacing(12);
    icon_ = new BrandIconView(BrandIcon::adsSignal, 20, BrandIconStyle::templateStyle, lead_);
    leadRow->addWidget(icon_, 0, Qt::AlignVCenter);
    auto* texts = new QWidget(lead_);
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    title_ = KeywordsLabels::plain("Popularity needs your Apple Ads sign-in", texts);
    subtitle_ = KeywordsLabels::plain("Read-only · about 1 minute", texts);
    column->addWidget(title_);
    column->addWidget(subtitle_);
    texts->setAccessibleName(title_->text() + ", " + subtitle_->text());
    leadRow->addWidget(texts, 1);

    buttons_ = new QWidget(this);
    auto* buttonRow = new QHBoxLayout(buttons_);
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->setSpacing(12);
    notNow_ = new ActionButton("Not now", ActionButton::Look::quiet, false, buttons_);
    notNow_->setAccessibleName("Hide the Apple Ads banner");
    connect_ = new KeywordsProminentButton("Connect Apple Ads", true, buttons_);
    connect_->setAccessibleName("Connect Apple Ads");
    buttonRow->addWidget(notNow_);
    buttonRow->addWidget(connect_);
    QObject::connect(notNow_, &QPushButton::clicked, this, [notNow = std::move(notNow)] { notNow(); });
    QObject::connect(connect_, &QPushButton::clicked, this, [go = std::move(connectAction)] { go(); });

    restyle();
    // Comes last because arrange() touches the title, the Connect button and both halves, which
    // must exist by then.
    arrange();
}

// Called with any width, but lays out again only when the width crosses the limit: 599 is narrow,
// 600 is wide, and going from 700 to 900 changes nothing.
void KeywordsAdsBanner::setBoardWidth(double width) {
    const bool narrow = width < 600;
    if (narrow == narrow_ && layout()) return;
    narrow_ = narrow;
    arrange();
}

void KeywordsAdsBanner::arrange() {
    // A widget refuses a second layout while it has one, so the old one goes first. Deleting a
    // layout does not delete the widgets in it: the two halves remain children of the banner, with
    // their own inner layouts intact.
    delete layout();
    // Only the visible title shrinks; the accessible name set in the constructor stays the full
    // "Connect Apple Ads".
    connect_->setText(narrow_ ? "Connect" : "Connect Apple Ads");
    title_->setWordWrap(narrow_);
    if (narrow_) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 12, 12, 12);
        column->setSpacing(10);
        column->addWidget(lead_);
        auto* row = new QHBoxLayout;
        // The stretch takes the spare width and so pushes the buttons to the trailing edge.
        row->addStretch(1);
        row->addWidget(buttons_);
        column->addLayout(row);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        row->addWidget(lead_, 1);
        row->addSpacing(8);
        row->addWidget(buttons_);
    }
}

void KeywordsAdsBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTileBackground(painter, QRectF(rect()), 12, theme.tint(theme.accent), theme);
}

void KeywordsAdsBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void KeywordsAdsBanner::restyle() {
    const Theme& theme = Theme::of(this);
    QFont semibold = Theme::asBody();
    semibold.setWeight(QFont::DemiBold);
    ink(title_, theme.primary, semibold);
    ink(subtitle_, theme.secondary, Theme::asCaption());
    icon_->setTemplateInk(theme.accent);
    // The tinted background is painted, not held by a child, so it needs a repaint to pick up the
    // new theme.
    update();
}

// The text starts empty, so setMessage() has to run before the banner says anything. `dismiss`
// must be callable; a click only calls it, and hiding the banner is left to the owner.
KeywordsActionBanner::KeywordsActionBanner(std::function<void()> dismiss, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    row->addWidget(new SymbolView("exclamationmark.triangle.fill", 14, &Theme::bad, this), 0, Qt::AlignVCenter);
    text_ = KeywordsLabels::plain({}, this);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text_, 1);
    row->addSpacing(8);
    dismiss_ = new SymbolButton("xmark", 10, 18, "Dismiss", this);
    row->addWidget(dismiss_, 0, Qt::AlignVCenter);
    connect(dismiss_, &QPushButton::clicked, this, [dismiss = std::move(dismiss)] { dismiss(); });
    restyle();
}

void KeywordsActionBanner::setMessage(const std::string& message) {
    const QString text = QString::fromStdString(UserMessage::plain(message));
    text_->setText(text);
    // The spoken name adds "Error: ", which on screen is told only by the symbol and the tint.
    setAccessibleName("Error: " + text);
}

void KeywordsActionBanner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTileBackground(painter, QRectF(rect()), 12, theme.tint(theme.bad), theme);
}

void KeywordsActionBanner::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void KeywordsActionBanner::restyle() {
    ink(text_, Theme::of(this).primary, Theme::asCaption());
    update();
}

// Equal stretches at the top and bottom hold the group in the vertical middle. `retry` must be
// callable.
KeywordsLoadError::KeywordsLoadError(std::function<void()> retry, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(10);
    column->addStretch(1);
    column->addWidget(new SymbolView("exclamationmark.triangle", 28, &Theme::bad, this), 0, Qt::AlignHCenter);
    title_ = KeywordsLabels::plain("Keywords didn't load", this);
    title_->setAlignment(Qt::AlignHCenter);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    message_ = KeywordsLabels::plain({}, this);
    message_->setWordWrap(true);
    message_->setAlignment(Qt::AlignHCenter);
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(message_, 0, Qt::AlignHCenter);
    retry_ = new KeywordsProminentButton("Retry", false, this);
    retry_->setAccessibleName("Retry loading keywords");
    column->addWidget(retry_, 0, Qt::AlignHCenter);
    column->addStretch(1);
    connect(retry_, &QPushButton::clicked, this, [retry = std::move(retry)] { retry(); });
    restyle();
}

// Shown word for word: unlike the action banner, nothing here passes the text through
// UserMessage::plain(), so the caller must give a sentence fit for the user.
void KeywordsLoadError::setMessage(const std::string& sentence) { message_->setText(QString::fromStdString(sentence)); }

void KeywordsLoadError::resizeEvent(QResizeEvent* event) {
    // The 32 leaves 16 on each side of the centred label. A panel 600 wide gives 420, one of 300
    // gives 268, and one narrower than 32 gives 0 rather than a negative width.
    QWidget::resizeEvent(event);
    // A wrapped label asks for little width; give it the column, at most 420.
    message_->setFixedWidth(std::max(0, std::min(420, width() - 32)));
}

void KeywordsLoadError::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

// No update() here, as this panel paints nothing of its own.
void KeywordsLoadError::restyle() {
    const Theme& theme = Theme::of(this);
    ink(title_, theme.primary, Theme::asTitle());
    ink(message_, theme.secondary, Theme::asCaption());
}
