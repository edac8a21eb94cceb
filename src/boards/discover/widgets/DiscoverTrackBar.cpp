/*
 * Draws the strip that sums up the ticked phrases and the last tracking, and places its two child
 * widgets by hand, without a layout. The model holds the state; refresh() must be called after it
 * changes, since nothing here listens to it. refresh() sets up the button, then reuses
 * resizeEvent() to place it and, through placeSpinner(), the spinner. paintEvent() works leftwards
 * from the button: key hint, status, then the selection in what is left. placeSpinner() repeats
 * the first of those steps, so the two must keep the same gaps.
 */
#include "boards/discover/widgets/DiscoverTrackBar.h"

#include <QFontMetricsF>
#include <QPainter>

#include "base/Countries.h"
#include "base/Text.h"
#include "boards/discover/DiscoverModel.h"
#include "boards/discover/DiscoverRules.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Theme.h"

namespace {

// Measured in hintShown(), placeSpinner() and paintEvent(), each time in the micro font; another
// font in one of them would put the spinner or the status off its place.
const QString kHint = QStringLiteral("↩ searches · Ctrl+↩ tracks");

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

}  // namespace

DiscoverTrackBar::DiscoverTrackBar(DiscoverModel& model, QWidget* parent)
    : QWidget(parent), model_(model), button_(new AccentButton(QStringLiteral("Track"), false, this)),
      spinner_(new Spinner(kSpinner, this)) {
    // One point for the divider on top and 44 for the row, which is where the 1 + (44 - height) /
    // 2 in the placing code comes from.
    setFixedHeight(45);
    spinner_->hide();
    button_->setTrailing(QStringLiteral("Ctrl+↩"));
    connect(button_, &QPushButton::clicked, this, [this] { model_.trackPicked(); });
    refresh();
}

void DiscoverTrackBar::refresh() {
    auto ticked = Discover::ticked(model_.rows(), model_.picked());
    button_->setText(ticked.empty() ? QStringLiteral("Track") : QStringLiteral("Track %1").arg(ticked.size()));
    // While a tracking runs the button stays disabled, so a second one can't be started from it.
    // The view's Ctrl+Return shortcut reads this same enabled state.
    button_->setEnabled(!ticked.empty() && model_.track().kind != DiscoverModel::TrackState::Kind::Working);
    button_->setToolTip(QStringLiteral("Track the ticked phrases in %1 (Ctrl+↩)")
                            .arg(QString::fromStdString(Countries::name(model_.cc())))
                            .toHtmlEscaped());
    // The new caption may change the button's size hint, so the button and the spinner are placed
    // again. The handler ignores its event, which is why null will do.
    resizeEvent(nullptr);
    update();
}

void DiscoverTrackBar::placeSpinner() {
    bool working = model_.track().kind == DiscoverModel::TrackState::Kind::Working;
    if (!working) return spinner_->hide();
    // The same steps from the right as in paintEvent(). With the button's left edge at 658 and a
    // hint 150 wide, right goes 648, then 488, and the spinner lands at x 476, y 17.
    double right = button_->geometry().left() - 10;
    if (hintShown()) right -= QFontMetricsF(Theme::asMicro()).horizontalAdvance(kHint) + 10;
    spinner_->move(int(right - kSpinner), 1 + (44 - kSpinner) / 2);
    spinner_->show();
}

QString DiscoverTrackBar::selectionText() const {
    auto ticked = Discover::ticked(model_.rows(), model_.picked());
    if (ticked.empty()) return QStringLiteral("Nothing selected");
    // The phrases are put in last, so a "%1" typed inside one of them is not taken for a
    // placeholder.
    return QStringLiteral("%1 selected · %2")
        .arg(ticked.size())
        .arg(QString::fromStdString(Text::join(ticked, ", ")));
}

QString DiscoverTrackBar::statusText() const {
    const auto& track = model_.track();
    switch (track.kind) {
    case DiscoverModel::TrackState::Kind::Done: return QStringLiteral("%1 tracked").arg(track.count);
    case DiscoverModel::TrackState::Kind::Failed: return QString::fromStdString(track.message);
    case DiscoverModel::TrackState::Kind::Working: break;  // the spinner stands there
    case DiscoverModel::TrackState::Kind::Idle: break;
    }
    return {};
}

// The room the status takes, shared by hintShown() and paintEvent(). Zero means nothing is drawn
// and no gap is kept; a finished tracking adds 16 for its icon of 12 and a gap of 4. The cap of
// 260 keeps a long failure message from pushing out the selection.
double DiscoverTrackBar::statusWidth() const {
    if (model_.track().kind == DiscoverModel::TrackState::Kind::Working) return kSpinner;
    QString text = statusText();
    if (text.isEmpty()) return 0;
    double width = QFontMetricsF(Theme::asCaption()).horizontalAdvance(text);
    if (model_.track().kind == DiscoverModel::TrackState::Kind::Done) width += 16;
    return std::min(width, 260.0);
}

bool DiscoverTrackBar::hintShown() const {
    // The hint gives way first; the selection keeps at least 160 points.
    double hint = QFontMetricsF(Theme::asMicro()).horizontalAdvance(kHint);
    // Margins, the selection's 160, the gaps, and the measured status, hint and button. With no
    // status, a hint of 150 and a button of 120 this is 502, so the hint shows from a width of 502
    // up; a running spinner raises that to 514.
    double used = 22 + 160 + 8 + statusWidth() + 10 + hint + 10 + button_->sizeHint().width() + 22;
    return used <= width();
}

void DiscoverTrackBar::resizeEvent(QResizeEvent*) {
    QSize size = button_->sizeHint();
    button_->setGeometry(width() - 22 - size.width(), 1 + (44 - size.height()) / 2, size.width(), size.height());
    placeSpinner();
}

void DiscoverTrackBar::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), theme.card);
    QColor divider = theme.secondary;
    divider.setAlphaF(0.25);
    painter.fillRect(QRectF(0, 0, width(), 1), divider);
    QRectF row(22, 1, width() - 44, 44);

    double right = button_->geometry().left() - 10;
    if (hintShown()) {
        QFontMetricsF micro(Theme::asMicro());
        double w = micro.horizontalAdvance(kHint);
        painter.setFont(Theme::asMicro());
        painter.setPen(theme.secondary);
        painter.drawText(QRectF(right - w, row.top(), w, row.height()), Qt::AlignVCenter | Qt::AlignLeft, kHint);
        right -= w + 10;
    }
    // While tracking runs the width is the spinner's and the text is empty, so this draws nothing
    // visible but still moves right past the spinner.
    if (double w = statusWidth(); w > 0) {
        QRectF box(right - w, row.top(), w, row.height());
        const auto& track = model_.track();
        painter.setFont(Theme::asCaption());
        if (track.kind == DiscoverModel::TrackState::Kind::Done) {
            paintBrandIcon(painter, QRectF(box.left(), box.center().y() - 6, 12, 12), BrandIcon::termTracked,
                           BrandIconStyle::templateStyle, theme, theme.good);
            painter.setPen(theme.goodText);
            painter.drawText(box.adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, statusText());
        } else {
            painter.setPen(track.kind == DiscoverModel::TrackState::Kind::Failed ? theme.badText : theme.secondary);
            painter.drawText(box, Qt::AlignVCenter | Qt::AlignLeft,
                             QFontMetricsF(Theme::asCaption()).elidedText(statusText(), Qt::ElideRight, w));
        }
        right -= w + 10;
    }

    auto ticked = Discover::ticked(model_.rows(), model_.picked());
    QFont count = semibold(Theme::asCaption());
    QString head = ticked.empty() ? QStringLiteral("Nothing selected") : QStringLiteral("%1 selected").arg(ticked.size());
    double headWidth = QFontMetricsF(count).horizontalAdvance(head);
    painter.setFont(count);
    painter.setPen(theme.primary);
    painter.drawText(QRectF(row.left(), row.top(), headWidth, row.height()), Qt::AlignVCenter | Qt::AlignLeft, head);
    if (!ticked.empty()) {
        // The list gets what lies between the count and the last thing drawn on the right. In a
        // very narrow bar that would be negative, so it is held at zero.
        QRectF list(row.left() + headWidth + 4, row.top(), std::max(0.0, right - 8 - row.left() - headWidth - 4),
                    row.height());
        painter.setFont(Theme::asCaption());
        painter.setPen(theme.secondary);
        QString text = QStringLiteral("· ") + QString::fromStdString(Text::join(ticked, ", "));
        painter.drawText(list, Qt::AlignVCenter | Qt::AlignLeft,
                         QFontMetricsF(Theme::asCaption()).elidedText(text, Qt::ElideRight, list.width()));
    }
}
