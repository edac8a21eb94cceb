/*
 * Builds a centred message card that fills its parent: a title, a wrapped line and a button row
 * that stays hidden until something is added to it. The board variant only composes the title and
 * sentence from its section, app and country, and leaves layout and painting to the base card. The
 * sign-in window uses the same card to show why its console could not start.
 */
#include "app/widgets/ScreenPlaceholders.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/kit/Theme.h"
#include "ui/kit/TextButton.h"

namespace {

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // Callers pass error messages and app names, so any markup in them must show as typed instead
    // of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    return label;
}

}  // namespace

PlaceholderCard::PlaceholderCard(const QString& title, const QString& line, QWidget* parent) : QWidget(parent) {
    setAccessibleName(title);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(8);
    layout->addStretch(1);
    title_ = plainLabel(title, Theme::asTitle(), this);
    layout->addWidget(title_);
    QLabel* text = plainLabel(line, Theme::asBody(), this);
    text->setForegroundRole(QPalette::PlaceholderText);
    layout->addWidget(text);
    buttons_ = new QWidget(this);
    auto* row = new QHBoxLayout(buttons_);
    row->setContentsMargins(0, 8, 0, 0);
    // Two stretches with nothing between them: addButton() inserts before the second, which keeps
    // the buttons centred.
    row->addStretch(1);
    row->addStretch(1);
    buttons_->hide();
    layout->addWidget(buttons_);
    layout->addStretch(1);
}

QString PlaceholderCard::title() const { return title_->text(); }

QPushButton* PlaceholderCard::addButton(const QString& title, std::function<void()> action) {
    // The cast holds only while the constructor gives buttons_ a QHBoxLayout.
    auto* row = static_cast<QHBoxLayout*>(buttons_->layout());
    auto* button = new TextButton(title, TextButton::Role::bordered, buttons_);
    QObject::connect(button, &QPushButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
    // Inserting before the closing stretch keeps the buttons in call order: the first goes to
    // index 1 of 2 items, the next to index 2 of 3.
    row->insertWidget(row->count() - 1, button);
    buttons_->show();
    return button;
}

void PlaceholderCard::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const Theme& theme = Theme::of(this);
    painter.fillRect(rect(), theme.windowBackground);
    // The card is inset by 20 and the layout by 24, so the content starts 4 inside the card's
    // edge.
    QRectF card = QRectF(rect()).adjusted(20, 20, -20, -20);
    paintTileBackground(painter, card, 12, theme.card, theme);
}

BoardPlaceholder::BoardPlaceholder(const std::string& section, const std::string& appLabel, const std::string& cc,
                                   QWidget* parent)
    : PlaceholderCard(QString::fromStdString(section),
                      QString::fromStdString("The " + section + " board of " + appLabel + " in " +
                                             QString::fromStdString(cc).toUpper().toStdString() +
                                             " is not part of this build yet."),
                      parent),
      section_(section) {}
