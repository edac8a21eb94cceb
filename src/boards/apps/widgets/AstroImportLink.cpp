/*
 * Paints a small text link with a pictogram and, on a click, runs one callback at once and a
 * second one 250 ms later. Both callbacks are fixed at construction. Painting and sizing share the
 * same icon and gap widths, so the text starts where the size hint assumes.
 */
#include "boards/apps/widgets/AstroImportLink.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

#include "import/AstroImporter.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/Theme.h"

namespace {
constexpr double kIcon = 14;
constexpr double kGap = 4;
}  // namespace

AstroImportLink::AstroImportLink(const QString& title, std::function<void()> before, std::function<void()> open,
                                 QWidget* parent)
    : QAbstractButton(parent), before_(std::move(before)), open_(std::move(open)) {
    setText(title);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    ButtonKeys::pressOnReturn(this);
    // Filled in before any click can arrive, because calling an empty std::function from the timer
    // would throw.
    if (!open_) open_ = [] { AstroImporter::shared().open(); };
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (before_) before_();
        // Queued on the application, so it still runs when `before` closed this link's window.
        QTimer::singleShot(250, QCoreApplication::instance(), open_);
    });
}

QSize AstroImportLink::sizeHint() const {
    QFontMetrics metrics(font());
    // A text 60 pixels wide gives 14 + 4 + 60 + 2 = 80; the last 2 are slack.
    return {static_cast<int>(kIcon + kGap) + metrics.horizontalAdvance(text()) + 2,
            std::max(static_cast<int>(kIcon), metrics.height()) + 2};
}

void AstroImportLink::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    QColor ink = isDown() ? theme.accent.darker(130) : theme.accent;
    // Centres the icon on the height the layout really gave, which may exceed the hint.
    QRectF square(0, (height() - kIcon) / 2.0, kIcon, kIcon);
    paintBrandIcon(painter, square, BrandIcon::importAstro, BrandIconStyle::templateStyle, theme, ink);
    painter.setPen(ink);
    painter.setFont(font());
    QRectF textRect(kIcon + kGap, 0, width() - kIcon - kGap, height());
    painter.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, text());
    if (showsFocusRing(this)) paintFocusRing(painter, QRectF(rect()), 4, theme);
}
