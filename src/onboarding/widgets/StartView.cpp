/*
 * Draws the invitation to add a first app and turns the clipboard's text into what its first row
 * says and does. checkClipboard keeps a link only when AddAppModel finds an ID in it, then render
 * words the row to match; it runs when the view is shown, when the application becomes active and
 * again just before the row acts. Clicks and the window's Return key both end in performFirst,
 * which chooses between paste_ and add_. The rows paint themselves from their own texts and the
 * current theme, while the sign-in link's visibility changes only through consoleChanged.
 */
#include "onboarding/widgets/StartView.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTextLayout>
#include <QVBoxLayout>

#include "ads/AdsShared.h"
#include "boards/apps/AddAppModel.h"
#include "import/AstroImporter.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// Horizontally a row is padding, icon frame, gap, text, gap, chevron, padding. detailLines and
// paintEvent each work out the text width from these numbers, so a change to the layout must reach
// both: at 360 wide both get 272.
constexpr double kPadX = 14;
constexpr double kPadY = 10;
constexpr double kIconFrame = 24;
constexpr double kGap = 12;
constexpr double kChevron = 12;

QFont titleFont() {
    QFont font = Theme::asBody();
    font.setWeight(QFont::DemiBold);
    return font;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(alpha);
    return color;
}

}  // namespace

// Every row can be reached with Tab and by click, and ButtonKeys adds Return, which a plain
// QAbstractButton does not press on.
StartAction::StartAction(BrandIcon icon, bool primary, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), primary_(primary) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    ButtonKeys::pressOnReturn(this);
}

// The texts also go to the base class and to the accessibility fields, since a screen reader
// cannot read what paintEvent draws. A new detail may wrap to a different number of lines, so the
// layout is told that the size hint may have changed.
void StartAction::setTexts(const QString& title, const QString& detail) {
    title_ = title;
    detail_ = detail;
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    updateGeometry();
    update();
}

QStringList StartAction::shownDetail() const { return detailLines(width()); }

// Lays out the first line by word wrap, then uses the second line only to learn where the
// remaining text starts. Everything from there on is elided in the middle into one line, so a long
// link keeps both its beginning and its end.
QStringList StartAction::detailLines(int width) const {
    double room = width - 2 * kPadX - kIconFrame - 2 * kGap - kChevron;
    // A row of 88 or narrower has no room for text and gets no detail lines.
    if (room <= 0) return {};
    QTextLayout layout(detail_, Theme::asMicro());
    layout.beginLayout();
    QStringList lines;
    int rest = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        if (lines.size() == 1) {
            rest = line.textStart();
            break;
        }
        // Trimming drops the space at which the line was broken.
        lines << detail_.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // A remainder that fits in the room comes back from elidedText unchanged; rest stays -1 when
    // the first line held everything.
    if (rest >= 0) lines << QFontMetrics(Theme::asMicro()).elidedText(detail_.mid(rest), Qt::ElideMiddle, int(room));
    return lines;
}

// The height allows for one or two detail lines, one even when there is no detail, and is never
// less than the icon frame plus the padding.
QSize StartAction::sizeHint() const {
    QFontMetrics title(titleFont()), detail(Theme::asMicro());
    // The rows stand in a column of their fixed width.
    int lines = std::max<int>(1, std::min<qsizetype>(2, detailLines(kWidth).size()));
    int text = title.height() + 2 + lines * detail.height();
    return {kWidth, int(2 * kPadY) + std::max(int(kIconFrame), text)};
}

// Clicks in the cut-off corners do not count; the radius of 8 must match the box drawn in
// paintEvent.
bool StartAction::hitButton(const QPoint& pos) const {
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    return shape.contains(pos);
}

void StartAction::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // The inset is half of the 0.5 outline, which is centred on its path, so the stroke is not
    // clipped at the widget's edge.
    QRectF box = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    QColor fill = primary_ ? theme.accent : theme.card;
    if (isDown()) fill = fill.darker(110);
    painter.setBrush(fill);
    painter.setPen(primary_ ? QPen(Qt::NoPen) : QPen(theme.cardStroke, 0.5));
    painter.drawRoundedRect(box, 8, 8);
    // A focus ring in the accent colour would not show on the accent fill, so only the card row
    // draws one. Its line lies 1.25 inside the edge and is 1.5 wide, covering 0.5 to 2; the radius
    // drops to 7 to stay parallel to the box.
    if (hasFocus() && !primary_) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(withAlpha(theme.accent, 0.6), 1.5));
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 7, 7);
    }

    QColor ink = primary_ ? QColor(Qt::white) : theme.primary;
    QColor iconInk = primary_ ? QColor(Qt::white) : theme.accent;
    QColor soft = primary_ ? withAlpha(Qt::white, 0.85) : theme.secondary;
    QColor chevron = primary_ ? withAlpha(Qt::white, 0.8) : theme.secondary;

    double x = kPadX;
    // The 18 px icon is centred in its 24 px frame, so it starts at 17 while the text starts at
    // 50.
    QRectF icon(x + (kIconFrame - 18) / 2, (height() - 18) / 2.0, 18, 18);
    paintBrandIcon(painter, icon, icon_, BrandIconStyle::templateStyle, theme, iconInk);
    x += kIconFrame + kGap;
    double textWidth = width() - x - kGap - kChevron - kPadX;

    QStringList detail = shownDetail();
    QFontMetricsF titleMetrics(titleFont()), detailMetrics(Theme::asMicro());
    // Title, a 2 px space and the detail lines are centred as one block, so a one-line detail does
    // not leave the texts sitting high. sizeHint adds up the same parts.
    double block = titleMetrics.height() + 2 + detail.size() * detailMetrics.height();
    double y = (height() - block) / 2;
    painter.setFont(titleFont());
    painter.setPen(ink);
    painter.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    y += titleMetrics.height() + 2;
    painter.setFont(Theme::asMicro());
    painter.setPen(soft);
    for (const QString& line : detail) {
        painter.drawText(QRectF(x, y, textWidth, detailMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += detailMetrics.height();
    }
    QFontMetricsF caption(Theme::asCaption());
    double side = caption.height() * 0.8;
    paintSymbol(painter, QRectF(width() - kPadX - kChevron, (height() - side) / 2, kChevron, side), "chevron.right",
                chevron);
}

StartView::StartView(std::function<void()> add, Paste paste, std::function<void()> signIn, Connected connected,
                     QWidget* parent, std::function<void()> openImporter)
    : QWidget(parent), add_(std::move(add)), paste_(std::move(paste)), signIn_(std::move(signIn)),
      connected_(std::move(connected)), openImporter_(std::move(openImporter)) {
    // With the fallback in place openImporter_ is never empty, which is why the second row calls
    // it without a check, unlike signIn_ and add_.
    if (!openImporter_) openImporter_ = [] { AstroImporter::shared().open(); };
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(18);
    column->setAlignment(Qt::AlignCenter);

    auto* picture = new BrandIconView(BrandIcon::emptyKeywords, 72, BrandIconStyle::color, this);
    picture->setAccessibleName({});
    column->addWidget(picture, 0, Qt::AlignHCenter);

    auto* heading = new QWidget(this);
    auto* titles = new QVBoxLayout(heading);
    titles->setContentsMargins(0, 0, 0, 0);
    titles->setSpacing(6);
    auto* title = new QLabel("Add your first app", heading);
    title->setFont(Theme::asTitle());
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = new QLabel("Ostralyn tracks its keywords, ranks and rivals in any country.", heading);
    subtitle->setFont(Theme::asBody());
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    subtitle_ = subtitle;
    titles->addWidget(title);
    titles->addWidget(subtitle);
    column->addWidget(heading);

    auto* rows = new QWidget(this);
    // This must stay the width that StartAction::sizeHint measures its line breaks at, or the
    // rows' height would not fit their wrapped text.
    rows->setFixedWidth(StartAction::kWidth);
    auto* stack = new QVBoxLayout(rows);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(8);
    first_ = new StartAction(BrandIcon::appAdd, true, rows);
    second_ = new StartAction(BrandIcon::importAstro, false, rows);
    second_->setTexts("Import from Astro", "Brings your apps, keywords and rank history.");
    stack->addWidget(first_);
    stack->addWidget(second_);
    column->addWidget(rows, 0, Qt::AlignHCenter);
    connect(first_, &QAbstractButton::clicked, this, [this] { performFirst(); });
    connect(second_, &QAbstractButton::clicked, this, [this] { openImporter_(); });

    signInLink_ = new ActionButton("Sign in to Apple Ads for keyword popularity", ActionButton::Look::link, true, this);
    signInLink_->setAutoDefault(false);
    connect(signInLink_, &QPushButton::clicked, this, [this] {
        if (signIn_) signIn_();
    });
    column->addWidget(signInLink_, 0, Qt::AlignHCenter);

    // A link copied in another application is noticed on return.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) checkClipboard();
    });
    // These three need the subtitle, the rows and the link to exist. The clipboard has not been
    // read yet, so render gives the first row its wording without a link until the view is shown.
    restyle();
    render();
    consoleChanged();
}

// Both fields are set or cleared together: clipboardText_ is the full link handed to paste_,
// clipboardLink_ the shorter form for display, without its scheme. Other text clears them, so a
// link noticed earlier is not offered after something else was copied.
void StartView::checkClipboard() {
    QString text = QGuiApplication::clipboard()->text();
    QString trimmed = text.trimmed();
    if (!trimmed.isEmpty() && AddAppModel::appStoreLinkID(trimmed.toStdString())) {
        clipboardText_ = trimmed;
        clipboardLink_ = QString(trimmed).remove("https://", Qt::CaseSensitive);
    } else {
        clipboardText_.reset();
        clipboardLink_.reset();
    }
    render();
}

void StartView::consoleChanged() {
    std::optional<bool> connected = connected_ ? connected_() : std::nullopt;
    // Unknown counts as not connected: the link shows for nullopt and for false and hides only for
    // true.
    signInLink_->setVisible(connected != true);
}

void StartView::render() {
    // Without a paste_ callback a link on the clipboard is ignored here, just as performFirst
    // ignores it, so the words match the action.
    if (paste_ && clipboardText_) {
        QString link = clipboardLink_.value_or(QString());
        first_->setTexts("Paste App Store link", "Adds " + (link.isEmpty() ? QString("the app on your clipboard") : link));
    } else {
        first_->setTexts("Add with an App Store link", "Copy the link in the App Store, then paste it in.");
    }
}

// The clipboard may have changed since the row was last worded, so it is read again first. If the
// link is gone by then, the click falls through to add_ and pastes nothing stale.
void StartView::performFirst() {
    checkClipboard();
    if (paste_ && clipboardText_) paste_(clipboardText_->toStdString());
    else if (add_) add_();
}

// This can run many times. Focus already placed in the window is left alone, and installing the
// same filter again does not make Qt call it twice.
void StartView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    checkClipboard();
    if (!window()->focusWidget()) first_->setFocus(Qt::OtherFocusReason);
    // The first row is the window's default action, wherever the focus is.
    window()->installEventFilter(this);
}

bool StartView::eventFilter(QObject* watched, QEvent* event) {
    // Return reaches the window itself when no button took it and it was
    // typed in no text field.
    if (watched == window() && event->type() == QEvent::KeyPress && isVisible()) {
        // The filter stays on the window after this view is hidden, hence the isVisible test
        // above: without it Return on another page would still add an app. Auto-repeat is
        // swallowed without acting, so holding the key down performs the action once.
        auto* key = static_cast<QKeyEvent*>(event);
        if (ButtonKeys::isReturn(*key) && !ButtonKeys::keepsReturn(QApplication::focusWidget())) {
            if (!key->isAutoRepeat()) performFirst();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void StartView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Only the subtitle holds a themed palette; the rows ask for the theme each time they paint.
    // Restyling changes the subtitle's palette, not this widget's, so it does not lead back here.
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void StartView::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette palette = subtitle_->palette();
    palette.setColor(QPalette::WindowText, theme.secondary);
    subtitle_->setPalette(palette);
}

void StartView::installSnapshot() {
    // The empty Paste keeps the picture independent of whatever is on the clipboard, and asking
    // made() first avoids creating the ads console just to draw it.
    Snapshot::registerBuilder("Start", [](const Snapshot::BuildRequest& request) -> std::unique_ptr<QWidget> {
        auto view = std::make_unique<StartView>([] {}, Paste{}, [] {}, [] {
            return AdsShared::made() ? AdsShared::console().state().connected : std::nullopt;
        });
        UiContext::set(view.get(), request.context);
        view->setAutoFillBackground(true);
        return view;
    });
}
