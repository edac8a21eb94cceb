/*
 * Shows the catch-up's current phase as a card and passes clicks back to the status object that
 * owns the loop. Everything visible is derived afresh from the phase in render, which runs at
 * construction, on new names and on each phase change. Hiding the strip, by render or from
 * outside, is reported to the status object as well.
 */
#include "app/widgets/CatchupStrip.h"

#include <algorithm>

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/Theme.h"

namespace {

using Kind = RankCatchup::Phase::Kind;

// Changes the text colour alone; the palette's other roles stay as they were.
void setForeground(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

}  // namespace

StopButton::StopButton(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(16, 16);
    setCursor(Qt::PointingHandCursor);
    setToolTip("Stop updating. Checks already done are kept.");
    // The button has no text, so this name is what a screen reader can speak.
    setAccessibleName("Stop updating ranks");
    ButtonKeys::pressOnReturn(this);
}

void StopButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = theme.secondary;
    if (isDown()) fill = theme.primary;
    QRectF circle = QRectF(rect()).adjusted(1, 1, -1, -1);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(circle);
    // The cross is cut out of the circle, as the symbol draws it.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    // In Clear mode the pen's colour plays no part; only its width and round ends shape the cut.
    painter.setPen(QPen(Qt::black, 1.6, Qt::SolidLine, Qt::RoundCap));
    QPointF c = circle.center();
    // The 16-pixel button leaves a circle 14 wide, so r is 2.8 and the cross spans 5.6 pixels each
    // way.
    double r = circle.width() * 0.2;
    painter.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    painter.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// Builds all children first and calls render last, because render touches each of them. A strip
// whose phase has no title therefore starts hidden.
CatchupStrip::CatchupStrip(CatchupStatus::Loop loop, std::function<void()> show, QWidget* parent)
    : QWidget(parent), status_(std::move(loop), std::move(show)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 0, 8, 8);
    // The rounded card behind the strip's content.
    card_ = PaintedWidget::backdrop(
        [](QPainter& painter, const QRectF& rect, const Theme& theme) { paintTileBackground(painter, rect, 8, theme.card, theme); },
        this);
    outer->addWidget(card_);
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(6);

    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    title_ = new QLabel(card_);
    // Plain text keeps Qt from reading markup into a string that happens to look like HTML.
    title_->setTextFormat(Qt::PlainText);
    title_->setFont(Theme::asCaption());
    head->addWidget(title_);
    head->addStretch(1);
    head->addSpacing(4);
    stop_ = new StopButton(card_);
    connect(stop_, &QAbstractButton::clicked, this, [this] { status_.stop(); });
    head->addWidget(stop_);
    action_ = new ActionButton("Show", ActionButton::Look::plain, true, card_);
    // One button serves two actions, so the phase is read at the click instead of being captured
    // here.
    connect(action_, &QPushButton::clicked, this, [this] {
        if (CatchupStatus::action(status_.phase()) == CatchupStatus::Action::retry) status_.retry();
        else status_.showResult();
    });
    head->addWidget(action_);
    column->addLayout(head);

    bar_ = new ProgressLine(card_);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);

    detail_ = new QLabel(card_);
    detail_->setTextFormat(Qt::PlainText);
    detail_->setFont(Theme::asMicro());
    detail_->setWordWrap(true);
    column->addWidget(detail_);
    render();
}

// The detail line is built with these names, so it has to be drawn again.
void CatchupStrip::setNames(std::map<std::string, std::string> names) {
    status_.setNames(std::move(names));
    render();
}

// Render comes first: if it hides a visible strip, hideEvent calls the status object's hidden()
// before phaseChanged() runs there.
void CatchupStrip::phaseChanged() {
    render();
    status_.phaseChanged();
}

void CatchupStrip::render() {
    const RankCatchup::Phase phase = status_.phase();
    std::optional<QString> title = CatchupStatus::title(phase);
    // No title means nothing to report. The labels keep their old texts, which stay unseen until a
    // later phase replaces them.
    if (!title) {
        setVisible(false);
        return;
    }
    const Theme& theme = Theme::of(this);
    title_->setText(*title);
    CatchupStatus::Action action = CatchupStatus::action(phase);
    stop_->setVisible(action == CatchupStatus::Action::stop);
    // Stop and this button are never offered together, and an action that is none of the three
    // hides both.
    action_->setVisible(action == CatchupStatus::Action::show || action == CatchupStatus::Action::retry);
    action_->setText(action == CatchupStatus::Action::retry ? "Retry" : "Show");
    // Retry has the accent wherever it is offered; Show stays the plain chrome button.
    action_->setLook(action == CatchupStatus::Action::retry ? ActionButton::Look::accent : ActionButton::Look::plain);
    bool working = phase.kind == Kind::ranks || phase.kind == Kind::leaders;
    bar_->setVisible(working);
    if (working) {
        // The maximum is at least 1, since QProgressBar shows a busy animation for a range of 0 to
        // 0. Clamping happens in 64 bits, before the cast to int could overflow.
        bar_->setRange(0, int(std::clamp<std::int64_t>(std::max<std::int64_t>(phase.total, 1), 1, INT32_MAX)));
        // Relies on the range set just above: with a total of 5, a done count of 7 shows as 5.
        bar_->setValue(int(std::clamp<std::int64_t>(phase.done, 0, bar_->maximum())));
    }
    std::optional<QString> detail = CatchupStatus::detail(phase, status_.names());
    detail_->setVisible(detail.has_value());
    detail_->setText(detail.value_or(QString()));
    // Progress and results keep to two lines; a failure's sentence shows whole.
    detail_->setMaximumHeight(phase.kind == Kind::failed ? QWIDGETSIZE_MAX
                                                         : QFontMetrics(Theme::asMicro()).lineSpacing() * 2 + 2);
    setForeground(detail_, theme.secondary);
    // Shown only once all contents are set, so the strip doesn't appear with the previous phase's
    // texts.
    setVisible(true);
}

// The strip draws nothing itself; the card child paints the background.
void CatchupStrip::paintEvent(QPaintEvent*) {}

// Qt also sends this event when a parent is hidden or the window is minimised, so hidden() is not
// limited to the phases render hides.
void CatchupStrip::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    status_.hidden();
}

void CatchupStrip::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The detail label has its own text colour, which doesn't follow the parent's palette and must
    // be set again. Only the label's palette changes, so this doesn't trigger itself.
    if (event->type() == QEvent::PaletteChange) setForeground(detail_, Theme::of(this).secondary);
}
