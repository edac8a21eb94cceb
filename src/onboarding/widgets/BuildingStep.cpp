/*
 * Shows the screen that builds the picked app's first plan and keeps it in line with a
 * BuildingRun, which does the work and signals its progress. Any change in the run, the model or
 * the rate-limit waits leads to render(), which works out the title, each row, the bar and the
 * failure box again from their current values, so the widgets hold no progress of their own to
 * drift. A programmatic show starts the run through begin() and a programmatic hide cancels it.
 * When drawn for a snapshot, begin() asks the run for its still look instead of starting it.
 */
#include "onboarding/widgets/BuildingStep.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QShowEvent>
#include <QVBoxLayout>

#include "boards/apps/AddAppModel.h"
#include "boards/apps/AppleBackoff.h"
#include "boards/apps/widgets/AddAppSheet.h"
#include "feeds/FeedRunner.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "onboarding/widgets/StepParts.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Motion.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// Shared by the rows, the bar and the failure box, so their edges line up.
constexpr int kWidth = 400;
// render() indexes both AddAppModel::steps() and rows_ up to this count, so the step list must
// hold at least five entries. BuildingProgress::fill() relies on it too: 80 per step times 5 is
// the full width of 400.
constexpr int kSteps = 5;

QColor tertiary(const Theme& theme) { return faded(theme.primary, 0.3); }

QFont callout() { return Theme::font(12, QFont::Normal); }

}  // namespace

// The three marks are stacked in one 24 x 20 box and setLook() shows exactly one of them, so the
// name beside them does not shift when the state changes.
BuildingRow::BuildingRow(const std::string& key, QWidget* parent) : QWidget(parent) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 9, 0, 9);
    line->setSpacing(12);
    auto* mark = new QWidget(this);
    mark->setFixedSize(24, 20);
    symbol_ = new SymbolView("checkmark.circle.fill", 17, &Theme::good, mark);
    spinner_ = new Spinner(14, mark);
    pictogram_ = new BrandIconView(AddAppSheet::icon(key), 17, BrandIconStyle::templateStyle, mark);
    // The casts give the braced list one element type, which the loop needs to deduce it. Each
    // mark is centred with whole-pixel division: one 17 wide would sit at x = (24 - 17) / 2 = 3.
    for (QWidget* w : {static_cast<QWidget*>(symbol_), static_cast<QWidget*>(spinner_), static_cast<QWidget*>(pictogram_)}) {
        w->adjustSize();
        w->move((24 - w->width()) / 2, (20 - w->height()) / 2);
    }
    name_ = new QLabel(this);
    name_->setTextFormat(Qt::PlainText);
    name_->setFont(Theme::font(15, QFont::Medium));
    text_ = new QLabel(this);
    text_->setTextFormat(Qt::PlainText);
    text_->setFont(callout());
    text_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With its width hint ignored, a long tip cannot push the name aside; the label gets whatever
    // the stretch leaves over.
    text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line->addWidget(mark);
    line->addWidget(name_);
    line->addWidget(text_, 1);
    setFixedWidth(kWidth);
    // Hides the two marks that do not apply before the row is first shown; the real name and text
    // arrive with BuildingStep::render().
    setLook(State::pending, QString(), QString());
}

QString BuildingRow::name() const { return name_->text(); }

QString BuildingRow::text() const { return text_->text(); }

// Sets the whole row at once, so a caller passes every part each time; an empty text clears what
// an earlier state left there.
void BuildingRow::setLook(State state, const QString& name, const QString& text) {
    state_ = state;
    name_->setText(name);
    // One line: a long tip is cut with an ellipsis rather than wrapped.
    text_->setToolTip(text);
    text_->setText(text);
    symbol_->setVisible(state == State::done || state == State::failed);
    // Only done and failed show the symbol, so its glyph and colour role are left alone in the
    // other two states.
    if (state == State::done) {
        symbol_->setName("checkmark.circle.fill");
        symbol_->setRole(&Theme::good);
    } else if (state == State::failed) {
        symbol_->setName("exclamationmark.circle.fill");
        symbol_->setRole(&Theme::bad);
    }
    spinner_->setVisible(state == State::active);
    pictogram_->setVisible(state == State::pending);
    // The name's colour depends on state_, so this has to follow the assignment above.
    recolour();
}

void BuildingRow::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) recolour();
}

// Done and active names get the strong ink, pending and failed ones the secondary ink. A failed
// row is told apart by its red mark and not by its name.
void BuildingRow::recolour() {
    const Theme& theme = Theme::of(this);
    const bool strong = state_ == State::done || state_ == State::active;
    setLabelColor(name_, strong ? theme.primary : theme.secondary);
    setLabelColor(text_, theme.secondary);
    pictogram_->setTemplateInk(tertiary(theme));
}

BuildingProgress::BuildingProgress(QWidget* parent) : QWidget(parent), shown_(this, Theme::motion.pulse.duration, 0) {
    setFixedSize(kWidth, 6);
}

// at_ is the target count and shown_ the eased value that is painted. render() calls this on every
// signal, often with the same count, and the early return leaves a running ease alone then.
void BuildingProgress::setAt(int at) {
    if (at == at_) return;
    at_ = at;
    shown_.moveTo(at);
}

// Paints the track first and the fill over it, using the eased width: a value of 2.5 on the way
// from 2 to 3 gives 200 of the 400.
void BuildingProgress::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    QPainterPath track;
    track.addRoundedRect(QRectF(0, 0, kWidth, 6), 3, 3);
    painter.fillPath(track, quaternaryStyle(theme));
    // With nothing finished yet only the track is drawn.
    if (fill() <= 0) return;
    QRectF bar(0, 0, fill(), 6);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 3, 3);
    // The gradient is built from the filled part's rectangle, not from the whole track.
    painter.fillPath(capsule, Theme::brandGradient(bar));
}

// A null feeds or backoff falls back to the shared instance. The model and the backoff are kept by
// reference and must outlive the step, while the run is a child of the step and is deleted with
// it.
BuildingStep::BuildingStep(OnboardingModel& model, std::function<void()> next, std::function<void()> back,
                           QWidget* parent, FeedRunner* feeds, AppleBackoff* backoff)
    : QWidget(parent),
      model_(model),
      backoff_(backoff ? *backoff : AppleBackoff::shared()),
      run_(new BuildingRun(model, feeds ? *feeds : FeedRunner::shared(), this)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 30);
    column->setSpacing(22);
    column->addStretch(1);

    auto* motion = new MotionView("tool-terms", true, this);
    motion->setFixedSize(110, 110);
    column->addWidget(motion, 0, Qt::AlignHCenter);

    title_ = new StepTitle(QString(), std::nullopt, this);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    auto* list = new QWidget(this);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    // Rows are added in the order of steps(), which lets render() use one index for the step and
    // its row.
    for (const auto& step : AddAppModel::steps()) {
        rows_.push_back(new BuildingRow(step.key, list));
        rows->addWidget(rows_.back());
    }
    column->addWidget(list, 0, Qt::AlignHCenter);

    progress_ = new BuildingProgress(this);
    column->addWidget(progress_, 0, Qt::AlignHCenter);

    waiting_ = new QLabel("Apple is rate limiting, retrying…", this);
    waiting_->setFont(Theme::asCaption());
    column->addWidget(waiting_, 0, Qt::AlignHCenter);

    failure_ = new QWidget(this);
    auto* failureColumn = new QVBoxLayout(failure_);
    failureColumn->setContentsMargins(0, 0, 0, 0);
    failureColumn->setSpacing(10);
    auto* box = PaintedWidget::backdrop(
        [](QPainter& p, const QRectF& r, const Theme& theme) { paintRoundedFill(p, r, 8, theme.tint(theme.bad)); },
        failure_);
    box->setFixedSize(kWidth, 72);
    // Created without a parent because setWidget() below hands it to the scroll area, which then
    // owns it.
    failureText_ = new QLabel;
    failureText_->setTextFormat(Qt::PlainText);
    failureText_->setFont(Theme::asBody());
    failureText_->setWordWrap(true);
    failureText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    failureText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    failureText_->setContentsMargins(10, 10, 10, 10);
    failureScroll_ = new QScrollArea(box);
    failureScroll_->setGeometry(0, 0, kWidth, 72);
    failureScroll_->setWidget(failureText_);
    // The label follows the viewport's width, so its text wraps there. As the horizontal bar is
    // off, a long error can only grow downwards and scroll inside the fixed 72 pixels.
    failureScroll_->setWidgetResizable(true);
    failureScroll_->setFrameShape(QFrame::NoFrame);
    failureScroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(failureScroll_);
    // The box's fill shows through; setWidget turned the text's own fill on.
    failureScroll_->viewport()->setAutoFillBackground(false);
    failureText_->setAutoFillBackground(false);
    failureColumn->addWidget(box, 0, Qt::AlignHCenter);
    auto* links = new QHBoxLayout;
    links->setSpacing(16);
    // Calls the run directly, since begin() returns early while a failure is set.
    tryAgain_ = new LinkButton("Try again", [this] { run_->start(); }, failure_);
    pickAnother_ = new LinkButton("Pick another app", std::move(back), failure_);
    // Prefers the raw failure over the text shown in the box, and falls back to the shown text
    // when there is no raw one.
    copyError_ = new LinkButton("Copy error", [this] {
        const QString text = run_->rawFailure() ? QString::fromStdString(*run_->rawFailure())
                                                : run_->failed().value_or(QString());
        QClipboard* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    }, failure_);
    links->addStretch(1);
    links->addWidget(tryAgain_);
    links->addWidget(pickAnother_);
    links->addWidget(copyError_);
    links->addStretch(1);
    failureColumn->addLayout(links);
    column->addWidget(failure_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The callback moves into the connection, as the step has no other use for it. An empty one is
    // allowed and does nothing.
    connect(run_, &BuildingRun::finished, this, [next = std::move(next)] {
        if (next) next();
    });
    // All three sources lead to the same full redraw, so it does not matter which of them signals
    // first.
    connect(run_, &BuildingRun::changed, this, &BuildingStep::render);
    connect(&model_, &OnboardingModel::changed, this, &BuildingStep::render);
    connect(&backoff_, &AppleBackoff::waitsChanged, this, &BuildingStep::render);
    // A picture needs the finished look before it is ever shown.
    if (UiContext::of(this).snapshot) run_->showStill();
    // The signals above report later changes only, so the first colours and contents are set by
    // hand.
    recolour();
    render();
}

// Safe to call on every show, because it starts a run only when there is something to start. A
// snapshot gets the still look instead, unless all steps are already done.
void BuildingStep::begin() {
    if (UiContext::of(this).snapshot) {
        if (run_->at() < kSteps) run_->showStill();
        return;
    }
    // A running run is not started twice, a failed one waits for the user to choose Try again, and
    // a count of 5 means every step is finished.
    if (run_->running() || run_->failed() || run_->at() >= kSteps) return;
    run_->start();
}

void BuildingStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are skipped here just as in hideEvent(), so minimising and restoring leaves
    // the run as it was.
    if (!event->spontaneous()) begin();
}

void BuildingStep::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Leaving the screen ends its run; a minimised window does not.
    if (!event->spontaneous()) run_->cancel();
}

void BuildingStep::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) recolour();
}

// Covers only what this widget colours itself; each BuildingRow handles its own appearance
// changes.
void BuildingStep::recolour() {
    const Theme& theme = Theme::of(this);
    setLabelColor(waiting_, theme.secondary);
    setLabelColor(failureText_, theme.badText);
    failure_->update();
}

// Keeps nothing between calls and takes every value from the run, the model and the backoff, so it
// can be called at any time and any number of times.
void BuildingStep::render() {
    const QString name = model_.name();
    title_->setTitle("Building " + name + "'s plan");
    const int at = run_->at();
    const auto& failed = run_->failed();
    const auto& steps = AddAppModel::steps();
    for (int i = 0; i < kSteps; ++i) {
        const auto& step = steps[i];
        using State = BuildingRow::State;
        // With at = 2, rows 0 and 1 are done, row 2 is active, or failed if the run has failed,
        // and rows 3 and 4 are pending. With at = 5 every row is done.
        State state = i < at ? State::done : i > at ? State::pending : failed ? State::failed : State::active;
        QString text;
        // A finished step may have no detail, which leaves its text blank. Pending and failed rows
        // stay blank too; the error goes into the box below.
        if (state == State::done) text = run_->detail(step.key).value_or(QString());
        else if (state == State::active) text = QString::fromLatin1(step.tip);
        // The first row carries the app's own name instead of the step's.
        rows_[i]->setLook(state, i == 0 ? name : QString::fromLatin1(step.name), text);
    }
    progress_->setAt(at);
    // Hidden once the run has failed, so the line does not promise a retry next to the failure
    // box.
    waiting_->setVisible(!failed && backoff_.waits() > 0);
    failure_->setVisible(failed.has_value());
    failureText_->setText(failed.value_or(QString()));
}
