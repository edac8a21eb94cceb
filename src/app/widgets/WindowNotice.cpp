/*
 * Keeps at most one notice per window, as a direct child found by its object name. Showing text
 * creates or reuses that child, sets the text, then measures and positions it. Closing only hides
 * it, so the next message reuses the same widget. The notice watches its window's events to stay
 * at the foot when the window is resized.
 */
#include "app/widgets/WindowNotice.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "ui/kit/ChromeButton.h"
#include "ui/kit/FormSection.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"

namespace {

constexpr int kMaxWidth = 560;

}  // namespace

WindowNotice::WindowNotice(QWidget* window) : QWidget(window) {
    setObjectName("windowNotice");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 10, 8, 10);
    row->setSpacing(10);
    text_ = FormSection::text({}, Theme::asBody(), this);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    row->addWidget(text_, 1);
    auto* close = new ChromeButton(24, this);
    close->add(new SymbolView("xmark", 10, &Theme::secondary, close));
    close->setAccessibleName("Close");
    close->setToolTip("Close");
    connect(close, &QAbstractButton::clicked, this, &QWidget::hide);
    close_ = close;
    row->addWidget(close, 0, Qt::AlignTop);
    // A child receives no resize event when its parent changes size, so the notice listens to the
    // window itself.
    window->installEventFilter(this);
    FormSection::ink(text_, Theme::of(this).primary);
}

WindowNotice* WindowNotice::of(const QWidget* window) {
    // The type has no meta-object of its own: found by name, then checked.
    return window ? dynamic_cast<WindowNotice*>(window->findChild<QWidget*>("windowNotice", Qt::FindDirectChildrenOnly))
                  : nullptr;
}

WindowNotice* WindowNotice::show(QWidget* window, const QString& text) {
    if (!window) return nullptr;
    WindowNotice* notice = of(window);
    if (!notice) notice = new WindowNotice(window);
    notice->text_->setText(text);
    // Placed after the text is set, because the height depends on how the text wraps.
    notice->place();
    // Qualified because the static show() hides the inherited one; raise() then puts the card
    // above its sibling widgets.
    notice->QWidget::show();
    notice->raise();
    return notice;
}

WindowNotice* WindowNotice::add(QWidget* window, const QString& text) {
    WindowNotice* notice = of(window);
    // A closed notice keeps its old text, so a hidden one is replaced rather than extended. A null
    // window also ends here, and show() returns null for it.
    if (!notice || notice->isHidden() || notice->text().isEmpty()) return show(window, text);
    return show(window, notice->text() + "\n" + text);
}

QString WindowNotice::text() const { return text_->text(); }

void WindowNotice::place() {
    QWidget* window = parentWidget();
    // Leaves 16 pixels at each side: a window 400 wide gives a card of 368 at x 16, one 1000 wide
    // gives 560 at x 220.
    const int width = std::min(kMaxWidth, window->width() - 32);
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - 16, width, height);
}

bool WindowNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void WindowNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    paintTileBackground(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, theme.card, theme);
}

void WindowNotice::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The label holds the colour it was given, so it must be inked again, while paintEvent reads
    // the theme at each paint.
    if (UiContext::mayChangeAppearance(*event)) FormSection::ink(text_, Theme::of(this).primary);
}
