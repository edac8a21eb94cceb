/*
 * Fills the board while there is nothing to compare: a turning radar, a title, an explanation and
 * an ending that depends on the rivals. With none, and given a callback, that is the button that
 * starts a search, with a failure text below it if there is one; with some it is a capsule
 * announcing the first comparison and a row of chips. The constructor builds all this once, so a
 * new state needs a new widget; just the label colours are renewed in place, by restyle. The
 * radar's timer merely asks for repaints, and paintRadar draws the angle the clock gives.
 */
#include "boards/watch/widgets/WatchEmpty.h"

#include <cmath>

#include <QConicalGradient>
#include <QDateTime>
#include <QTimeZone>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "boards/watch/WatchRules.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {


QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Failure texts pass through here too; as plain text, a < or & in them shows as it is instead
    // of being read as markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

// A centred label wraps at `maxWidth`; a layout that centres it would not
// ask its height for that width, so the label is sized here.
void fitWrapped(QLabel* label, int maxWidth) {
    // Measures the label, so its text and font must be final. The 2 allows for rounding, so that a
    // text that fits does not wrap: 300 is set to 302 on one line, while 500 against a limit of
    // 460 is set to 460 and given the height of its wrapped lines.
    const int natural = int(std::ceil(QFontMetricsF(label->font()).horizontalAdvance(label->text()))) + 2;
    const int width = std::min(maxWidth, natural);
    label->setFixedWidth(width);
    label->setFixedHeight(label->heightForWidth(width));
}

// A capsule behind a caption: the comparison and the five chips.
QWidget* capsule(const QString& text, const QFont& font, QMarginsF padding, bool chip, QWidget* parent) {
    QFontMetricsF metrics(font);
    // Rounded up to whole points so the text is not cut: 30.4 of text with 8 on either side makes
    // 46.4 and becomes 47.
    QSize size(int(std::ceil(metrics.horizontalAdvance(text) + padding.left() + padding.right())),
               int(std::ceil(metrics.height() + padding.top() + padding.bottom())));
    return new PaintedWidget(size, [text, font, chip](QPainter& p, const QRectF& r, const Theme& theme) {
        QPainterPath shape;
        // A stroke is centred on its path, so the inset of 0.25 keeps the chip's 0.5 outline
        // inside the widget.
        shape.addRoundedRect(r.adjusted(0.25, 0.25, -0.25, -0.25), r.height() / 2, r.height() / 2);
        p.fillPath(shape, chip ? theme.card : theme.tint(theme.accent));
        if (chip) {
            p.setPen(QPen(theme.cardStroke, 0.5));
            p.drawPath(shape);
        }
        p.setFont(font);
        p.setPen(chip ? theme.secondary : theme.accentText);
        p.drawText(r, Qt::AlignCenter, text);
    }, parent);
}

}  // namespace

RadarSweep::RadarSweep(QWidget* parent) : QWidget(parent) {
    setFixedSize(170, 170);
    setAccessibleName({});
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // About 60 ticks a second. A tick carries no angle, so late or dropped ones make the motion
    // coarser but not slower.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double RadarSweep::angle() const {
    if (!UiContext::of(this).animates()) return WatchRules::kStillAngle;
    // One turn every 2.4 seconds, counted from 1 January 2001 UTC.
    static const qint64 reference = QDateTime(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    const double seconds = double(QDateTime::currentMSecsSinceEpoch() - reference) / 1000.0;
    // Counting from a fixed moment rather than from the show lets a rebuilt radar go on at the
    // angle of the old one. 0.6 seconds into a turn gives 360 × 0.6 ÷ 2.4 = 90, pointing right.
    return 360.0 * std::fmod(seconds, 2.4) / 2.4;
}

void RadarSweep::showEvent(QShowEvent*) {
    // Without animation the timer stays off, and the one still frame needs no repaints.
    if (UiContext::of(this).animates()) timer_.start();
}

void RadarSweep::hideEvent(QHideEvent*) { timer_.stop(); }

void RadarSweep::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintRadar(painter, QRectF(rect()), angle(), this);
}

void paintRadar(QPainter& painter, const QRectF& rect, double angle, const QWidget* context) {
    // `context` supplies the theme and nothing else. The painter's state is saved and restored
    // around the drawing, so a caller can go on painting with its own settings.
    const Theme& theme = Theme::of(context);
    const auto frame = WatchRules::radarFrame(rect, angle);
    const double d = frame.square.width();
    const QPointF c = frame.centre;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    auto ring = [&](double diameter, double opacity) {
        // The pen is 1 wide, so the circle is drawn 0.5 inside its diameter to stay within it. The
        // opacity is divided by the colour's own alpha before it goes to `faded`: 0.22 with an
        // alpha of 0.5 is passed as 0.44. The secondary colour must therefore not be fully
        // transparent.
        painter.setPen(QPen(faded(theme.secondary, opacity / theme.secondary.alphaF()), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(c.x() - diameter / 2 + 0.5, c.y() - diameter / 2 + 0.5, diameter - 1, diameter - 1));
    };
    ring(d, 0.22);
    ring(0.68 * d, 0.18);

    // The trail: Qt's conical gradient runs counter-clockwise from its angle
    // (degrees, y up), so the clockwise stops are mirrored.
    const QColor signal = QColor::fromRgba(Theme::signal);
    QColor clear = signal;
    clear.setAlphaF(0);
    QColor bright = signal;
    bright.setAlphaF(0.3);
    // For an angle of 90 the line points right, `sweep` is 0 and the gradient starts there; its
    // stops then run counter-clockwise towards the top, which the line has just left. So the trail
    // is brightest at the line, fades out 70 degrees behind it and stays clear for the rest of the
    // turn.
    const double sweep = angle - 90;  // clockwise from the right, y down
    QConicalGradient trail(c, -sweep);
    trail.setColorAt(0, bright);
    trail.setColorAt(70.0 / 360, clear);
    trail.setColorAt(1, clear);
    painter.setPen(Qt::NoPen);
    painter.setBrush(trail);
    painter.drawEllipse(frame.square);

    painter.setPen(QPen(signal, 1.5, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(frame.lineFrom, frame.lineTo);
    painter.setPen(Qt::NoPen);
    painter.setBrush(signal);
    painter.drawEllipse(frame.dotLarge, 2.5, 2.5);
    painter.drawEllipse(frame.dotSmall, 1.75, 1.75);

    // Drawn after the trail and the line to cover their inner ends. The window background goes
    // down first, so they would not show through even a translucent card colour.
    const double hub = 0.42 * d;
    const QRectF hubRect(c.x() - hub / 2, c.y() - hub / 2, hub, hub);
    painter.setBrush(theme.windowBackground);
    painter.drawEllipse(hubRect);
    painter.setBrush(theme.card);
    painter.setPen(QPen(faded(theme.secondary, 0.15 / theme.secondary.alphaF()), 1));
    painter.drawEllipse(hubRect.adjusted(0.5, 0.5, -0.5, -0.5));
    const double icon = 0.3 * d;
    paintBrandIcon(painter, QRectF(c.x() - icon / 2, c.y() - icon / 2, icon, icon), BrandIcon::emptyWatch,
                   BrandIconStyle::color, theme);
    painter.restore();
}

FindRivalsButton::FindRivalsButton(QWidget* parent) : QPushButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFlat(true);
    setToolTip("Reads the top 10 for this app's best keywords and watches the apps that show up most");
    setAccessibleName("Find rivals");
    ButtonKeys::pressOnReturn(this);
}

void FindRivalsButton::setAdding(bool adding) {
    // Disabling the button during a search keeps a second click from starting another. The label
    // changes with the state and decides the width, hence updateGeometry besides the repaint.
    adding_ = adding;
    setEnabled(!adding);
    setAccessibleName(label());
    updateGeometry();
    update();
}

QString FindRivalsButton::label() const { return adding_ ? QStringLiteral("Finding rivals…") : QStringLiteral("Find rivals"); }

QSize FindRivalsButton::sizeHint() const {
    const QFont font = weighted(Theme::asBody(), QFont::DemiBold);
    const double text = QFontMetricsF(font).horizontalAdvance(label());
    // Padding, mark, gap, text, padding; the painting uses the same 15 and 6, so change them
    // together.
    return {int(std::ceil(16 + 15 + 6 + text + 16)), 32};
}

void FindRivalsButton::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 7, 7);
    QColor fill = theme.accent;
    // Tested first, so the disabled look wins over the pressed one.
    if (!isEnabled()) fill.setAlphaF(0.55);
    else if (isDown()) fill.setAlphaF(0.8);
    painter.fillPath(shape, fill);
    const QFont font = weighted(Theme::asBody(), QFont::DemiBold);
    const double textWidth = QFontMetricsF(font).horizontalAdvance(label());
    // Centres the mark and the text as one group: with 79 of text the group is 100 wide and starts
    // at 50 in a button of 200.
    double x = (width() - (15 + 6 + textWidth)) / 2;
    const QRectF mark(x, (height() - 15) / 2.0, 15, 15);
    if (adding_) {
        painter.setPen(QPen(QColor(255, 255, 255, 90), 2));
        painter.drawEllipse(mark.adjusted(1.5, 1.5, -1.5, -1.5));
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
        // Qt measures arcs in sixteenths of a degree, counter-clockwise from the right, so this
        // one starts at the top and runs 100 degrees clockwise over the fainter ring.
        painter.drawArc(mark.adjusted(1.5, 1.5, -1.5, -1.5), 90 * 16, -100 * 16);
    } else {
        paintBrandIcon(painter, mark, BrandIcon::goalRival, BrandIconStyle::templateStyle, theme, Qt::white);
    }
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRectF(mark.right() + 6, 0, textWidth + 1, height()), Qt::AlignLeft | Qt::AlignVCenter, label());
}

WatchEmpty::WatchEmpty(std::int64_t rivals, std::optional<std::string>, bool adding, std::optional<std::string> failed,
                       std::function<void()> addRivals, QDate today, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 0, 16, 0);
    column->setSpacing(12);
    column->addStretch(1);
    radar_ = new RadarSweep(this);
    column->addWidget(radar_, 0, Qt::AlignHCenter);
    title_ = textLabel(WatchRules::emptyTitle(rivals), Theme::asTitle(), this);
    fitWrapped(title_, 600);
    column->addWidget(title_, 0, Qt::AlignHCenter);
    explanation_ = textLabel(WatchRules::emptyExplanation(rivals), Theme::asBody(), this);
    fitWrapped(explanation_, 460);
    column->addWidget(explanation_, 0, Qt::AlignHCenter);
    // Without a callback there is no button, and a failure text is then not shown either.
    if (rivals < 1 && addRivals) {
        column->addSpacing(4);
        button_ = new FindRivalsButton(this);
        button_->setAdding(adding);
        // The lambda keeps its own copy of the callback, since the parameter is gone once the
        // constructor returns.
        connect(button_, &QPushButton::clicked, this, [addRivals] { addRivals(); });
        column->addWidget(button_, 0, Qt::AlignHCenter);
        if (failed) {
            failure_ = textLabel(QString::fromStdString(*failed), Theme::asCaption(), this);
            fitWrapped(failure_, 420);
            failure_->setTextInteractionFlags(Qt::TextSelectableByMouse);
            column->addWidget(failure_, 0, Qt::AlignHCenter);
        }
    } else if (rivals >= 1) {
        comparison_ = capsule(WatchRules::comparisonText(today), weighted(Theme::asCaption(), QFont::Medium),
                              QMarginsF(10, 4, 10, 4), false, this);
        column->addWidget(comparison_, 0, Qt::AlignHCenter);
        auto* chips = new QWidget(this);
        auto* row = new QHBoxLayout(chips);
        row->setContentsMargins(0, 6, 0, 0);
        row->setSpacing(6);
        for (const char* name : {"Name", "Subtitle", "Icon", "Screenshots", "Price"})
            row->addWidget(capsule(name, Theme::asMicro(), QMarginsF(8, 3, 8, 3), true, chips));
        column->addWidget(chips, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    // Comes last, once the labels it colours exist.
    restyle();
}

void WatchEmpty::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void WatchEmpty::restyle() {
    const Theme& theme = Theme::of(this);
    auto colour = [](QLabel* label, const QColor& color) {
        // failure_ exists in one branch alone, so a null label is skipped. Changing a copy of the
        // label's palette leaves its other colours as they were.
        if (!label) return;
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, color);
        label->setPalette(palette);
    };
    colour(title_, theme.primary);
    colour(explanation_, theme.secondary);
    colour(failure_, theme.secondary);
}
