#include "boards/apps/widgets/AllCountriesView.h"

#include <cmath>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "feeds/FeedRecord.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

AllCountriesView::AllCountriesView(AppRow app, std::string cc, AllCountriesBody::Actions actions, FeedRunner* feeds,
                                   QWidget* parent)
    : QWidget(parent), model_(std::move(app), feeds), cc_(std::move(cc)), actions_(std::move(actions)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    connect(&model_, &AllCountriesModel::changed, this, &AllCountriesView::render);
    render();
}

AllCountriesBody* AllCountriesView::body() const { return qobject_cast<AllCountriesBody*>(content_.data()); }

void AllCountriesView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // "Esc closes", wherever the focus is in the window.
    window()->installEventFilter(this);
    if (!entered_) {
        entered_ = true;
        enter();
    }
    model_.appear();
}

bool AllCountriesView::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (watched != window() || !isVisible() || (type != QEvent::ShortcutOverride && type != QEvent::KeyPress))
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier) return QWidget::eventFilter(watched, event);
    // Claimed before the window's shortcuts (a rank check's Esc), unless
    // the focused control took the key for itself first.
    event->accept();
    if (type == QEvent::KeyPress && !key->isAutoRepeat() && actions_.close) actions_.close();
    return true;
}

int AllCountriesView::entranceOffset() const { return layout()->contentsMargins().top(); }

void AllCountriesView::enter() {
    const UiContext context = UiContext::of(this);
    if (context.snapshot) return;
    // Reduced motion keeps the fade and drops the slide.
    slides_ = !context.reduceMotion;
    fade_ = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(fade_);
    entrance_ = new QVariantAnimation(this);
    entrance_->setDuration(int(Theme::motion.smooth.response * 1000));
    entrance_->setEasingCurve(QEasingCurve::OutCubic);
    entrance_->setStartValue(0.0);
    entrance_->setEndValue(1.0);
    connect(entrance_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { stepEntrance(value.toDouble()); });
    connect(entrance_, &QVariantAnimation::finished, this, [this] {
        // The board draws straight to the screen again.
        setGraphicsEffect(nullptr);
        fade_ = nullptr;
        layout()->setContentsMargins(0, 0, 0, 0);
    });
    stepEntrance(0);
    entrance_->start(QAbstractAnimation::DeleteWhenStopped);
}

void AllCountriesView::stepEntrance(double progress) {
    if (fade_) fade_->setOpacity(progress);
    const int below = slides_ ? int(std::lround((1 - progress) * Theme::motion.slide)) : 0;
    layout()->setContentsMargins(0, below, 0, 0);
}

void AllCountriesView::render() {
    const auto shown = model_.shown();
    // The body keeps its search and sort while the same reply stays.
    const bool sameFeed = drawn_ && model_.feed() && FeedRecord::equal(*drawn_, *model_.feed());
    if (content_ && shown == shown_ && (shown != AllCountriesModel::Shown::body || sameFeed)) return;
    // The focus stays inside the board as its content changes, so its keys (Esc) keep working.
    const bool focused = hasFocus() || (content_ && content_->isAncestorOf(QApplication::focusWidget()));
    QWidget* next = nullptr;
    switch (shown) {
        case AllCountriesModel::Shown::skeleton: next = new Skeleton(this); break;
        case AllCountriesModel::Shown::error:
            next = new WatchError(model_.message(), [this] { model_.retry(); }, this, QString("Couldn't load your countries"));
            break;
        case AllCountriesModel::Shown::body:
            drawn_ = model_.feed();
            next = new AllCountriesBody(model_.app(), *model_.feed(), cc_, actions_, this);
            // A reload keeps what the user searched for and how the table is sorted.
            if (auto* before = qobject_cast<AllCountriesBody*>(content_.data()))
                static_cast<AllCountriesBody*>(next)->keepChoices(*before);
            break;
    }
    shown_ = shown;
    layout()->addWidget(next);
    retireContent(content_);
    content_ = next;
    if (focused && !next->isAncestorOf(QApplication::focusWidget())) FocusRing::focusFirstStop(next, Qt::OtherFocusReason);
}
