/*
 * Draws a three-part period picker and, under it, one content widget that follows the model's
 * state. A click or key ends in choose(), which stores the days and hands them to the model
 * through the callback. Each change signal from the model runs render(), which reads the model
 * afresh, writes its days back into the picker and then updates, keeps or replaces the content.
 */
#include "boards/watch/widgets/WatchView.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "boards/watch/widgets/WatchBody.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"

namespace {

// The index here is the segment number, left to right, that keys, clicks and painting share. The
// literal 3s and the 2 in the picker's methods must follow this array's length.
constexpr std::int64_t kPeriods[] = {7, 30, 90};

}  // namespace

PeriodPicker::PeriodPicker(std::function<void(std::int64_t)> pick, QWidget* parent)
    : QWidget(parent), pick_(std::move(pick)) {
    setFixedSize(180, 24);
    setAccessibleName("Period");
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void PeriodPicker::keyPressEvent(QKeyEvent* event) {
    // Days of 30 give 1. Days that are not in the array give 3, one past the last segment.
    const int at = int(std::find(std::begin(kPeriods), std::end(kPeriods), days_) - std::begin(kPeriods));
    // A negative step hands the key to the base class. An unchanged index uses the key up without
    // running the callback.
    if (const int next = FocusRing::segmentStep(*event, at, 3); next < 0) QWidget::keyPressEvent(event);
    else if (next != at) choose(next);
}

// Does not call pick_, so render() can write the model's days back without starting another pick.
void PeriodPicker::setDays(std::int64_t days) {
    days_ = days;
    update();
}

void PeriodPicker::choose(int segment) {
    if (segment < 0 || segment > 2) return;
    setDays(kPeriods[segment]);
    if (pick_) pick_(kPeriods[segment]);
}

void PeriodPicker::mousePressEvent(QMouseEvent* event) {
    // At width 180 a segment is 60 wide, so x = 125 gives 2.08 and is cut to 2. At x = 180 the
    // result is 3, which choose() turns away.
    choose(int(event->position().x() / (width() / 3.0)));
}

void PeriodPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF all = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(theme.cardStroke, 0.5));
    // An alpha of 0.6 gives the factor 0.2. The floor of 0.01 prevents a division by zero for a
    // fully transparent colour.
    painter.setBrush(faded(theme.secondary, 0.12 / std::max<double>(0.01, theme.secondary.alphaF())));
    painter.drawRoundedRect(all, 6, 6);
    const double segment = all.width() / 3;
    for (int i = 0; i < 3; ++i) {
        const QRectF cell(all.left() + i * segment, all.top(), segment, all.height());
        const bool chosen = kPeriods[i] == days_;
        if (chosen) {
            painter.setPen(QPen(theme.cardStroke, 0.5));
            painter.setBrush(theme.dark ? QColor(0x5A5A5E) : QColor(Qt::white));
            painter.drawRoundedRect(cell.adjusted(2, 2, -2, -2), 5, 5);
        }
        // Taken afresh for each cell, so the chosen cell's weight does not carry over to the next.
        QFont font = Theme::asCaption();
        if (chosen) font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(theme.primary);
        painter.drawText(cell, Qt::AlignCenter, QString::number(kPeriods[i]) + " d");
    }
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 7, theme);
}

WatchView::WatchView(AppRow app, std::string cc, FeedRunner* feeds, QWidget* parent)
    : QWidget(parent), model_(std::move(app), std::move(cc), feeds) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    pickerRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(pickerRow_);
    row->setContentsMargins(22, 14, 22, 0);
    row->addStretch(1);
    picker_ = new PeriodPicker([this](std::int64_t days) { model_.setDays(days); }, pickerRow_);
    row->addWidget(picker_);
    column->addWidget(pickerRow_);
    connect(&model_, &WatchModel::changed, this, &WatchView::render);
    // Comes last because render() uses the picker, its row and the layout; it also gives the view
    // content before it is first shown.
    render();
}

// Null while the content is a skeleton or an error panel.
WatchBody* WatchView::body() const { return qobject_cast<WatchBody*>(content_.data()); }

void WatchView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    model_.appear();
}

void WatchView::render() {
    pickerRow_->setVisible(model_.showsPeriod());
    picker_->setDays(model_.days());
    const WatchModel::Shown shown = model_.shown();
    // A body that stays on show is updated in place, so the widget and the state it holds survive
    // a change of the model.
    if (content_ && shown == shown_ && shown == WatchModel::Shown::body) {
        body()->setState(*model_.feed(), model_.adding(), model_.addFailed());
        return;
    }
    // shown_ starts as skeleton before any widget exists, so the test of content_ is what lets the
    // first render build one. An error is not kept this way: it is rebuilt to show the latest
    // failure.
    if (content_ && shown == shown_ && shown == WatchModel::Shown::skeleton) return;
    retireContent(content_);
    shown_ = shown;
    QWidget* next = nullptr;
    switch (shown) {
        case WatchModel::Shown::skeleton: next = new Skeleton(this); break;
        case WatchModel::Shown::error:
            // Relies on failed() holding a value whenever shown() is error, as the body case
            // relies on feed().
            next = new WatchError(*model_.failed(), [this] { model_.retry(); }, this);
            break;
        case WatchModel::Shown::body: {
            // The callback can outlive the view, so it checks a guarded pointer instead of using a
            // bare this.
            QPointer<WatchView> self(this);
            next = new WatchBody(*model_.feed(), model_.cc(), model_.app().id, std::nullopt, model_.adding(),
                                 model_.addFailed(),
                                 [self] {
                                     if (self) self->model_.addRivals();
                                 },
                                 this);
            break;
        }
    }
    content_ = next;
    static_cast<QVBoxLayout*>(layout())->addWidget(next, 1);
    FocusRing::readingOrder(this);
}
