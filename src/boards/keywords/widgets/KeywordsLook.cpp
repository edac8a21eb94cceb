/*
 * Builds the plain-text labels, link buttons and table header styling used by tiles and tables,
 * with colours and fonts passed in or taken from a theme. The label builders fix the text format
 * and leave the text to the caller; ink() then gives a label its colour and font.
 */
#include "boards/keywords/widgets/KeywordsLook.h"

#include <algorithm>

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

#include "ui/kit/ActionButton.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Theme.h"

namespace {

class ElidedLabel : public QLabel {
public:
    using QLabel::QLabel;

    // A layout doesn't squeeze a label below its minimum hint, which for a one-line QLabel is the
    // full text width. Capping the hint at one ellipsis plus the margins lets the label shrink;
    // the min keeps a hint that is already smaller.
    QSize minimumSizeHint() const override {
        QSize size = QLabel::minimumSizeHint();
        const QMargins margins = contentsMargins();
        const int ellipsis = fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) + margins.left() + margins.right();
        size.setWidth(std::min(size.width(), ellipsis));
        return size;
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
        // Text that fits goes through QLabel's own painting. A shortened string is drawn by hand,
        // since storing it with setText() would lose the full text.
        if (shown == text()) return QLabel::paintEvent(event);
        QPainter painter(this);
        style()->drawItemText(&painter, contentsRect(), QStyle::visualAlignment(layoutDirection(), alignment()),
                              palette(), isEnabled(), shown, foregroundRole());
    }
};

}  // namespace

namespace KeywordsLook {

QLabel* plainLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QLabel* elidedLabel(QWidget* parent) {
    auto* label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

void ink(QLabel* label, const QColor& colour, const QFont& font) {
    label->setFont(font);
    setStyleSheetIfNew(label, QStringLiteral("color: %1;").arg(colour.name(QColor::HexArgb)));
}

QFont metricFont() {
    QFont font = Theme::asMetric();
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
    return font;
}

QPushButton* link(const QString& title, QWidget* parent) {
    return new ActionButton(title, ActionButton::Look::link, true, parent);
}

QString headerSheet(const Theme& theme, const QString& padding) {
    // %1 stands in two places, and the single arg() call fills all the markers in one pass.
    return QStringLiteral("QHeaderView { background: %1; border: none; }"
                          "QHeaderView::section { background: %1; color: %2; border: none;"
                          " border-bottom: 1px solid %3; padding: %4; }")
        .arg(theme.windowBackground.name(QColor::HexArgb), theme.secondary.name(QColor::HexArgb),
             faded(theme.secondary, 0.3).name(QColor::HexArgb), padding);
}

}  // namespace KeywordsLook
