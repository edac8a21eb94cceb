/*
 * Builds a settings section as one column: an optional caption, the card, and a footer that
 * setFooter() adds below on its first call. Each addRow() hangs a row widget on the card, and the
 * card works out its hairlines from those children whenever it paints, so hiding a row needs no
 * further call. Text colours live in the labels' palettes, which restyle() sets again after a
 * labelled row or the footer is added and when the appearance may have changed.
 */
#include "ui/kit/FormSection.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ui/kit/Theme.h"

// A null widget is skipped, so restyle() can pass the header and footer before they exist.
void FormSection::ink(QWidget* widget, const QColor& color) {
    if (!widget || widget->palette().color(QPalette::WindowText) == color) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

namespace {

// The card behind the rows, with a hairline between each two shown rows.
class Card : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Children come in the order they were added, which is also the layout's order. The line goes
    // above each shown row except the first: with the middle of three rows hidden, one line is
    // left, above the third.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintTileBackground(painter, QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 8, theme.card, theme);
        bool first = true;
        for (QObject* child : children()) {
            auto* row = qobject_cast<QWidget*>(child);
            if (!row || !row->isVisibleTo(this)) continue;
            if (!first) {
                const double y = row->geometry().top() - 0.5;
                painter.setPen(QPen(theme.cardStroke, 0.5));
                painter.drawLine(QPointF(12, y), QPointF(width() - 12, y));
            }
            first = false;
        }
    }
};

}  // namespace

FormSection::FormSection(const QString& header, QWidget* parent) : QWidget(parent) {
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
    if (!header.isEmpty()) {
        header_ = text(header, weighted(Theme::asCaption(), QFont::DemiBold), this);
        header_->setObjectName("caption");
        header_->setContentsMargins(4, 0, 0, 0);
        column_->addWidget(header_);
    }
    card_ = new Card(this);
    rows_ = new QVBoxLayout(card_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    column_->addWidget(card_);
    // Reads card_ without a check, so it must come after the card is made.
    restyle();
}

QLabel* FormSection::text(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setWordWrap(true);
    return label;
}

QWidget* FormSection::addRow(const QString& label, QWidget* content) {
    auto* row = new QWidget(card_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    line->setSpacing(12);
    QLabel* name = text(label, Theme::asBody(), row);
    name->setWordWrap(false);
    line->addWidget(name, 0, Qt::AlignVCenter);
    line->addStretch(1);
    // Parented after the name: restyle() colours the first label directly in the row, so a content
    // that is itself a label keeps its own colour.
    content->setParent(row);
    line->addWidget(content, 0, Qt::AlignVCenter);
    rows_->addWidget(row);
    row->setMinimumHeight(40);
    restyle();
    return row;
}

QWidget* FormSection::addRow(QWidget* wide) {
    auto* row = new QWidget(card_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(12, 8, 12, 8);
    wide->setParent(row);
    line->addWidget(wide);
    rows_->addWidget(row);
    row->setMinimumHeight(40);
    return row;
}

QLabel* FormSection::setFooter(const QString& text) {
    if (!footer_) {
        // Qualified because the parameter hides the function of the same name.
        footer_ = FormSection::text(text, Theme::asCaption(), this);
        footer_->setObjectName("caption");
        footer_->setContentsMargins(4, 0, 4, 0);
        column_->addWidget(footer_);
        restyle();
    }
    footer_->setText(text);
    return footer_;
}

void FormSection::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void FormSection::restyle() {
    const Theme& theme = Theme::of(this);
    ink(header_, theme.secondary);
    ink(footer_, theme.secondary);
    for (QWidget* row : card_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* name = row->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) ink(name, theme.primary);
    // The card takes its colours from the theme while painting, not from a palette, so it has to
    // be told to repaint.
    card_->update();
}
