/*
 * Draws the sheet for adding an app and turns its input into calls on one AddAppModel. Typed text,
 * Return in the field and the "Add" button go to the model; its changed signal comes back to
 * render(), which sets visibility, enabled state and text from the model and lets the step list
 * catch up through sync(). The step list is a single self-painted widget that blends two layouts
 * by a number from 0 to 1, and the same number sets its height. Waits counted by the shared
 * AppleBackoff lead to the same render(). The destructor cuts the model's signals before it
 * releases the model, so a run can outlast the sheet.
 */
#include "boards/apps/widgets/AddAppSheet.h"

#include <cmath>

#include <QEvent>
#include <QHelpEvent>
#include <QToolTip>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include "boards/apps/AppleBackoff.h"
#include "boards/apps/widgets/AstroImportLink.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/SheetKeys.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr int kWidth = 380;
constexpr int kHeight = 500;
constexpr double kPlanRow = 34;
constexpr double kPlanGap = 10;
// 8 pt of padding around the 34 pt circle: five rows, the error box and the
// Astro link still fit the sheet's fixed 500 pt.
constexpr double kProgressPad = 8;
constexpr double kProgressRow = 34 + 2 * kProgressPad;
constexpr double kProgressGap = 6;

// Multiplies the colour's own alpha instead of replacing it: a colour already at 0.5 comes out at
// 0.25 for an opacity of 0.5.
QColor alpha(QColor color, double opacity) {
    color.setAlphaF(color.alphaF() * opacity);
    return color;
}

}  // namespace

// The five steps: the plan before a run, the progress rows once one started.
// The turn from one to the other fades and grows the list, unless nothing
// may move (reduced motion, snapshots); then it is at once.
class AddAppSteps : public QWidget {
public:
    // The list only reads the model, through a const reference. It does not listen to the model's
    // signals itself; render() tells it of changes by calling sync().
    explicit AddAppSteps(const AddAppModel& model, QWidget* parent)
        : QWidget(parent), model_(model), turnover_(new QVariantAnimation(this)) {
        setObjectName("addAppSteps");
        timer_.setInterval(30);
        connect(&timer_, &QTimer::timeout, this, [this] {
            // Fifty steps of 0.02 at 30 ms each make one sweep of the running bar last about 1.5
            // seconds. fmod wraps the phase, so it stays below 1.
            turn_ = std::fmod(turn_ + 0.02, 1.0);
            update();
        });
        // The theme's response is in seconds, the animation's duration in milliseconds.
        turnover_->setDuration(int(Theme::motion.smooth.response * 1000));
        turnover_->setEasingCurve(QEasingCurve::OutCubic);
        // Each animation frame changes the widget's fixed height as well as the blend, so the
        // layout below the list moves along with the turn.
        connect(turnover_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
            shift_ = value.toDouble();
            place();
        });
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }

    // Five rows and the four gaps between them: 5 × 34 + 4 × 10 = 210.
    static constexpr double planHeight() { return 5 * kPlanRow + 4 * kPlanGap; }
    // 5 × 50 + 4 × 6 = 274, so a full turn makes the list 64 taller than the plan.
    static constexpr double progressHeight() { return 5 * kProgressRow + 4 * kProgressGap; }

    QSize sizeHint() const override {
        // The width is the sheet's less its two side margins of 18. The height runs straight from
        // plan to progress: at a shift of 0.5 it is 210 + 64 × 0.5 = 242.
        return {kWidth - 36, static_cast<int>(std::lround(planHeight() + (progressHeight() - planHeight()) * shift_))};
    }

    double shift() const { return shift_; }
    QVariantAnimation* turnover() const { return turnover_; }

    // Brings the sweep timer and the turn in line with the model. It can be called after each
    // model change, however small, because it starts or stops things only where the state differs.
    void sync() {
        // The timer runs only while a step can be seen moving, so an idle sheet or one with
        // reduced motion is not repainted every 30 ms.
        bool moving = model_.running() && UiContext::of(this).animates();
        if (moving && !timer_.isActive()) timer_.start();
        if (!moving) timer_.stop();
        const double target = model_.started() ? 1.0 : 0.0;
        // Compared with the last target, not with shift_: during a turn shift_ lies between the
        // two, and a further model change would otherwise start the animation over.
        if (target != aim_) {
            aim_ = target;
            turnover_->stop();
            if (isVisible() && UiContext::of(this).animates()) {
                // Starting from the present shift lets a turn that is reversed halfway run back
                // from where it stands, without a jump.
                turnover_->setStartValue(shift_);
                turnover_->setEndValue(target);
                turnover_->start();
            } else {
                // No animation means no valueChanged, so the end value is set here and the place()
                // below applies it. This also covers the first sync, made while the sheet is still
                // hidden.
                shift_ = target;
            }
        }
        place();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        // Mid-turn the plan fades out as the progress rows fade in.
        if (shift_ < 1) {
            // Both lists are drawn from the top of the widget, so mid-turn they lie over each
            // other. At a shift of 0.25 the plan has an opacity of 0.75 and the progress rows
            // 0.25.
            painter.setOpacity(1 - shift_);
            double y = 0;
            for (const auto& step : AddAppModel::steps()) {
                paintPlan(painter, QRectF(0, y, width(), kPlanRow), step, theme);
                y += kPlanRow + kPlanGap;
            }
        }
        if (shift_ > 0) {
            painter.setOpacity(shift_);
            double y = 0;
            for (const auto& step : AddAppModel::steps()) {
                paintProgress(painter, QRectF(0, y, width(), kProgressRow), step, theme);
                y += kProgressRow + kProgressGap;
            }
        }
    }

private:
    // The icon is 18 wide and centred in a column of 22, so it starts 2 in from the left; both
    // lines of text start at 34, after a gap of 12. The tip sits one unit below the name's
    // measured line height.
    void paintPlan(QPainter& painter, const QRectF& row, const AddAppModel::Step& step, const Theme& theme) {
        QRectF frame(row.left(), row.top(), 22, 18);
        paintBrandIcon(painter, QRectF(frame.center().x() - 9, frame.top(), 18, 18), AddAppSheet::icon(step.key),
                       BrandIconStyle::templateStyle, theme, theme.accent);
        QFont name = Theme::asBody();
        name.setWeight(QFont::Medium);
        QFontMetricsF nameMetrics(name);
        double x = row.left() + 22 + 12;
        painter.setFont(name);
        painter.setPen(theme.primary);
        painter.drawText(QRectF(x, row.top(), row.right() - x, nameMetrics.height()), Qt::AlignLeft | Qt::AlignTop,
                         step.name);
        painter.setFont(Theme::asCaption());
        painter.setPen(theme.secondary);
        painter.drawText(QRectF(x, row.top() + nameMetrics.height() + 1, row.right() - x, row.height()),
                         Qt::AlignLeft | Qt::AlignTop, step.tip);
    }

    // Lays the row out from both ends: the circle on the left, the bar on the right, then the
    // result text beside the bar. The title comes last because it gets the width the others leave.
    void paintProgress(QPainter& painter, const QRectF& row, const AddAppModel::Step& step, const Theme& theme) {
        // Empty for a step with no state yet. The comparisons below are then all false, which
        // leaves the grey colour, a fainter icon and a bare track.
        std::optional<AddAppModel::StepState> s = model_.state(step.key);
        using State = AddAppModel::StepState;
        QColor c = s == State::done ? theme.good : s == State::failed ? theme.bad : theme.secondary;
        QPainterPath card;
        card.addRoundedRect(row, 8, 8);
        painter.fillPath(card, alpha(theme.secondary, 0.08));

        QRectF circle(row.left() + kProgressPad, row.top() + kProgressPad, 34, 34);
        bool finished = s == State::done || s == State::failed;
        painter.setPen(Qt::NoPen);
        painter.setBrush(finished ? theme.tint(c) : alpha(theme.secondary, 0.12));
        painter.drawEllipse(circle);
        QColor ink = s ? c : alpha(theme.secondary, 0.7);
        paintBrandIcon(painter, QRectF(circle.center().x() - 8, circle.center().y() - 8, 16, 16),
                       AddAppSheet::icon(step.key), BrandIconStyle::templateStyle, theme, ink);

        QRectF bar(row.right() - kProgressPad - 44, row.center().y() - 3, 44, 6);
        double right = bar.left() - 12;
        std::string key = step.key;
        // The "app" step's result is the app's name and replaces the row's title further down; the
        // other steps show theirs as a caption before the bar.
        if (key != "app") {
            if (auto text = model_.result(key)) {
                painter.setFont(Theme::asCaption());
                painter.setPen(theme.secondary);
                QString shown = QString::fromStdString(*text);
                double w = QFontMetricsF(Theme::asCaption()).horizontalAdvance(shown);
                painter.drawText(QRectF(right - w, row.top(), w, row.height()), Qt::AlignVCenter | Qt::AlignRight, shown);
                right -= w + 12;
            }
        }
        QString title = step.name;
        if (key == "app")
            if (auto name = model_.result("app")) title = QString::fromStdString(*name);
        QFont font = Theme::asBody();
        font.setWeight(QFont::Medium);
        painter.setFont(font);
        painter.setPen(theme.primary);
        double left = circle.right() + 12;
        // In a row 344 wide the title runs from 54 to 280. A result 60 wide takes 72 with its gap,
        // which leaves 154 for the title. A very long result could push the width below zero,
        // hence the floor.
        QRectF titleRect(left, row.top(), std::max(0.0, right - left), row.height());
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                         QFontMetricsF(font).elidedText(title, Qt::ElideRight, titleRect.width()));

        painter.setPen(Qt::NoPen);
        painter.setBrush(alpha(theme.secondary, 0.25));
        painter.drawRoundedRect(bar, 3, 3);
        if (s == State::running) {
            // An indeterminate bar: a segment sweeping along the track.
            double segment = bar.width() * 0.4;
            // The segment is 17.6 of the track's 44. It starts wholly left of the track at phase 0
            // and ends wholly right of it at 1, so the wrap is not seen. Without animation the
            // phase of 0.5 puts it in the middle.
            double x = bar.left() - segment + (bar.width() + segment) * (UiContext::of(this).animates() ? turn_ : 0.5);
            // Cuts off the part of the segment that hangs over either end of the track.
            QRectF moving = QRectF(x, bar.top(), segment, bar.height()).intersected(bar);
            painter.setBrush(theme.accent);
            painter.drawRoundedRect(moving, 3, 3);
        } else if (finished) {
            painter.setBrush(c);
            painter.drawRoundedRect(bar, 3, 3);
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip && model_.started()) {
            // Each progress row tells its tip.
            auto* help = static_cast<QHelpEvent*>(event);
            // The rows are painted, not widgets, so the row is worked out from a pitch of 56. A y
            // of 120 gives row 2, 8 below its top; a y of 52 gives row 0 but lies past its 50, in
            // the gap, and hides the tip.
            int index = static_cast<int>(help->pos().y() / (kProgressRow + kProgressGap));
            if (index >= 0 && index < 5 && help->pos().y() - index * (kProgressRow + kProgressGap) <= kProgressRow)
                QToolTip::showText(help->globalPos(), AddAppModel::steps()[index].tip, this);
            else
                QToolTip::hideText();
            return true;
        }
        // Before a run the plan already prints the tips beside the names, so tooltip events take
        // the normal way.
        return QWidget::event(event);
    }

    void place() {
        // The fixed height makes the sheet's layout follow the shift. The update() after it is
        // needed too: a step that only changes its state leaves the height as it was.
        setFixedHeight(sizeHint().height());
        update();
    }

    const AddAppModel& model_;
    QTimer timer_;
    double turn_ = 0;
    QVariantAnimation* turnover_;
    double shift_ = 0;  // 0: the plan, 1: the progress rows
    // Where the last turn was headed, while shift_ is where the list stands now.
    double aim_ = 0;
};

// This and the next accessor are defined here because the header knows AddAppSteps only as a
// forward declaration.
double AddAppSheet::stepsShift() const { return steps_->shift(); }

QVariantAnimation* AddAppSheet::stepsTurnover() const { return steps_->turnover(); }

// Two misses end in appAdd: a key that no step has, and a step whose icon name BrandIcons does not
// know.
BrandIcon AddAppSheet::icon(const std::string& key) {
    for (const auto& step : AddAppModel::steps())
        if (key == step.key) return BrandIcons::fromRawValue(QString::fromLatin1(step.icon)).value_or(BrandIcon::appAdd);
    return BrandIcon::appAdd;
}

// Builds the widgets once, from top to bottom; render() later only shows, hides and fills them.
// The model comes first because the step list takes a reference to it. An initial link goes to the
// model here and reaches the field when the sheet is first shown.
AddAppSheet::AddAppSheet(FeedRunner& feeds, const std::string& cc, const std::optional<std::string>& initialLink,
                         Opened opened, QWidget* parent)
    // The header's × closes it, so the frame shows none of its own.
    : QDialog(parent, SheetKeys::flags(true)), model_(new AddAppModel(feeds, cc, initialLink)), opened_(std::move(opened)) {
    // The page carries the title; the title bar names the program.
    setWindowTitle("Ostralyn");
    setFixedSize(kWidth, kHeight);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    badge_ = new BrandIconView(BrandIcon::appAdd, 20, BrandIconStyle::templateStyle, this);
    title_ = new QLabel("Add an app", this);
    title_->setFont(Theme::asTitle());
    close_ = new SymbolButton("xmark", 12, 22, "Close", this);
    close_->setObjectName("close");
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    header->addWidget(badge_);
    header->addWidget(title_);
    header->addStretch(1);
    header->addWidget(close_);
    column->addLayout(header);

    field_ = new QLineEdit(this);
    field_->setPlaceholderText(QString::fromLatin1(AddAppModel::kWebHost) + "/…/id");
    field_->setToolTip("Paste an App Store link or an app ID");
    field_->setAccessibleName("App Store link or app ID");
    // textEdited reports the user's typing but not setText(), so filling the field from the model
    // in showEvent() does not write the link back to it.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setLink(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { model_->start(); });
    column->addWidget(field_);

    plan_ = new QLabel("WHAT HAPPENS", this);
    plan_->setFont(Theme::asMicro());
    column->addWidget(plan_);

    steps_ = new AddAppSteps(*model_, this);
    column->addWidget(steps_);

    waiting_ = new QLabel("Apple is rate limiting, retrying…", this);
    waiting_->setFont(Theme::asCaption());
    column->addWidget(waiting_);

    errorText_ = new QLabel(this);
    errorText_->setTextFormat(Qt::PlainText);
    errorText_->setFont(Theme::asCaption());
    errorText_->setWordWrap(true);
    errorText_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    errorText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorBox_ = new QScrollArea(this);
    errorBox_->setWidget(errorText_);
    errorBox_->setWidgetResizable(true);
    errorBox_->setFrameShape(QFrame::NoFrame);
    // A long error scrolls within this height instead of pushing the footer out of the fixed
    // sheet.
    errorBox_->setMaximumHeight(54);
    // Where room is short the box gives way and scrolls.
    errorBox_->setMinimumHeight(16);
    errorBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useKitScrollBars(errorBox_);
    errorBox_->viewport()->setAutoFillBackground(false);
    errorText_->setAutoFillBackground(false);
    column->addWidget(errorBox_);

    // The link and the footer sit at the bottom; the free space above them
    // takes no spacing of its own, so five progress rows and the error box fit.
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(14);
    astro_ = new AstroImportLink("Coming from Astro? Import your apps and keywords", [this] { reject(); }, {}, this);
    astro_->setFont(Theme::asCaption());
    bottom->addWidget(astro_);

    auto* footer = new QHBoxLayout;
    footer->setSpacing(10);
    note_ = new QLabel("Popularity appears after you connect Apple Ads; ranks after the first check", this);
    note_->setFont(Theme::asMicro());
    note_->setWordWrap(true);
    add_ = new ActionButton("Add", ActionButton::Look::accent, false, this);
    add_->setObjectName("add");
    open_ = new ActionButton("Open", ActionButton::Look::accent, false, this);
    open_->setObjectName("open");
    connect(add_, &QPushButton::clicked, this, [this] { model_->start(); });
    connect(open_, &QPushButton::clicked, this, [this] {
        // The target is read only once canOpen() holds. The handler is optional; the sheet is
        // accepted with or without it.
        if (!model_->canOpen()) return;
        auto [appID, country] = model_->openTarget();
        if (opened_) opened_(appID, country);
        accept();
    });
    footer->addWidget(note_, 1, Qt::AlignBottom);
    footer->addWidget(add_, 0, Qt::AlignBottom);
    footer->addWidget(open_, 0, Qt::AlignBottom);
    bottom->addLayout(footer);
    column->addLayout(bottom, 1);
    column->setAlignment(bottom, Qt::AlignBottom);

    // The link field submits itself; Return elsewhere presses "Open" or "Add".
    SheetKeys* keys = SheetKeys::install(this, [this] { return open_->isVisible() ? open_ : add_; });
    keys->letClaim(field_, [] { return true; });
    connect(model_, &AddAppModel::changed, this, &AddAppSheet::render);
    // The waits are counted outside the model, so the notice needs a signal of its own.
    connect(&AppleBackoff::shared(), &AppleBackoff::waitsChanged, this, &AddAppSheet::render);
    recolour();
    // No signal has come yet, so the first state is set by hand. It has to stay last, as render()
    // touches nearly every widget built above.
    render();
}

AddAppSheet::~AddAppSheet() {
    // A run goes on to its end in the engine; nothing of it reaches this sheet.
    disconnect(model_, nullptr, this, nullptr);
    // The model was created without a parent, so Qt does not delete it along with the sheet;
    // release() is how the sheet lets go of it.
    model_->release();
}

void AddAppSheet::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A dialog can be hidden and shown again; the focus, showed() and the filling of the field
    // belong to the first time only.
    if (shown_) return;
    shown_ = true;
    field_->setFocus();
    model_->showed();
    // Read after showed(), so a link the model holds by then also appears. Equal text is left
    // alone, which keeps the cursor where it is.
    if (field_->text().toStdString() != model_->link()) field_->setText(QString::fromStdString(model_->link()));
}

void AddAppSheet::keyPressEvent(QKeyEvent* event) {
    // Return in the link field starts a run; only elsewhere does it press "Open" or "Add".
    bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // QLineEdit emits returnPressed and then lets the key go on to the dialog, which would press
    // the default button as well. Accepting it here keeps one Return from acting twice.
    if (enter && field_->hasFocus()) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void AddAppSheet::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Colours are copied into palettes and the badge, so they must be set again when the look
    // changes. recolour() sets them on the children, not on the sheet, and so does not bring this
    // handler back.
    if (UiContext::mayChangeAppearance(*event)) recolour();
}

void AddAppSheet::recolour() {
    const Theme& theme = Theme::of(this);
    badge_->setTemplateInk(theme.accent);
    auto tint = [](QWidget* widget, const QColor& color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, color);
        palette.setColor(QPalette::Text, color);
        widget->setPalette(palette);
    };
    tint(title_, theme.primary);
    tint(plan_, theme.secondary);
    tint(waiting_, theme.secondary);
    tint(note_, theme.secondary);
    tint(errorText_, theme.badText);
}

// Sets the sheet from the model's present state and keeps no record of which signal came, so extra
// calls do no harm. The one thing it remembers is the field's read-only flag, by which it notices
// that a run began or ended.
void AddAppSheet::render() {
    const AddAppModel& m = *model_;
    // A run disables the field and the buttons, and Qt moves the focus on
    // or drops it; once the run ends it comes back to where it was (or to
    // the field), so the keys go on in the sheet.
    const bool ended = !m.running() && field_->isReadOnly();
    // A running model with a field that is not yet read-only marks the first render of a run. The
    // focus must be saved here, before setEnabled(false) below takes it from the field.
    if (m.running() && !field_->isReadOnly()) focusBeforeRun_ = focusWidget() ? focusWidget() : field_;
    field_->setEnabled(!m.running());
    // A disabled line edit still draws its text cursor; a read-only one does not.
    field_->setReadOnly(m.running());
    plan_->setVisible(!m.started());
    steps_->sync();
    // The waits are shared by the whole program, so the notice also asks that this sheet has a run
    // under way.
    waiting_->setVisible(m.running() && AppleBackoff::shared().waits() > 0);
    errorBox_->setVisible(m.error().has_value());
    errorText_->setText(QString::fromStdString(m.error().value_or("")));
    astro_->setVisible(!m.running() && !m.appID());
    bool open = m.canOpen();
    // "Open" and "Add" share one place in the footer: exactly one shows, and that one is also the
    // default button.
    open_->setVisible(open);
    add_->setVisible(!open);
    add_->setEnabled(m.canAdd());
    open_->setDefault(open);
    add_->setDefault(!open);
    if (ended && isVisible()) {
        // After a successful run started with "Add", that button is hidden behind "Open" and
        // cannot take the focus, so the field does. The QPointer is null if the remembered widget
        // has since been deleted.
        QWidget* back = focusBeforeRun_ && focusBeforeRun_->isVisible() && focusBeforeRun_->isEnabled()
                            ? focusBeforeRun_.data()
                            : field_;
        if (focusWidget() != back) back->setFocus(Qt::OtherFocusReason);
    }
}
