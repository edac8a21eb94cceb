/*
 * Turns typed text into a short list of picks and hands the chosen one to the root model. An edit
 * of the field runs fill(), which asks the model for its apps, has hits() compute the picks and
 * rebuilds the list in the same order, so a row number is also an index into shown_. Return, a
 * click or an activated row ends in choose(), which passes the pick on before it tells the model
 * to close the palette. The field takes the focus at the start, and an event filter on it lets the
 * arrow keys move the list's selection while typing goes on.
 */
#include "app/widgets/GoToPalette.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "store/AppStore.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Theme.h"

namespace {

constexpr int kCardWidth = 460;
constexpr int kCardTop = 64;
constexpr int kMaxHits = 12;

// The words of one row. `apps` should be the list the picks were made from: an app pick carries
// only an id, and the id itself is shown when no app has it. A country pick "fr" reads as its flag
// followed by "FR".
QString hitText(const RootModel::QuickPick& pick, const std::vector<AppRow>& apps) {
    using Kind = RootModel::QuickPick::Kind;
    switch (pick.kind) {
        case Kind::app:
            for (const AppRow& app : apps)
                if (app.id == pick.value) return QString::fromStdString(appLabel(app));
            return QString::fromStdString(pick.value);
        case Kind::country:
            return QString::fromStdString(flag(pick.value)) + " " + QString::fromStdString(pick.value).toUpper();
        case Kind::keyword: return "Find keyword “" + QString::fromStdString(pick.value) + "”";
    }
    // Reached only by a kind that none of the cases names.
    return {};
}

}  // namespace

// Apps come first in their given order, then countries, then the keyword search. With an app open,
// "fr" gives the apps whose label or name contains it, the storefront codes starting with it, and
// a search for "fr".
std::vector<RootModel::QuickPick> GoToPalette::hits(const std::vector<AppRow>& apps, bool hasApp,
                                                    const QString& text) {
    using Kind = RootModel::QuickPick::Kind;
    std::vector<RootModel::QuickPick> out;
    QString needle = text.trimmed();
    for (const AppRow& app : apps) {
        QString label = QString::fromStdString(appLabel(app));
        // An empty needle matches all apps, so the palette lists them before anything is typed.
        if (needle.isEmpty() || label.contains(needle, Qt::CaseInsensitive) ||
            QString::fromStdString(app.name).contains(needle, Qt::CaseInsensitive))
            out.push_back({Kind::app, app.id});
    }
    // A single letter finds apps only. The keyword search also needs a current app to run in, and
    // keeps the letters as typed.
    if (needle.size() >= 2) {
        for (const auto& [code, storefront] : Engine::storefronts())
            if (QString::fromStdString(code).startsWith(needle, Qt::CaseInsensitive)) out.push_back({Kind::country, code});
        if (hasApp) out.push_back({Kind::keyword, needle.toStdString()});
    }
    // The cap cuts from the end, so the keyword goes first. The test is needed because resize()
    // alone would pad a shorter list with blank picks.
    if (out.size() > std::size_t(kMaxHits)) out.resize(kMaxHits);
    return out;
}

GoToPalette::GoToPalette(RootModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_StyledBackground, false);
    card_ = new QWidget(this);
    card_->setAccessibleName("Go to");
    auto* column = new QVBoxLayout(card_);
    column->setContentsMargins(12, 12, 12, 12);
    field_ = new QLineEdit(card_);
    field_->setPlaceholderText("Go to an app, a country or a keyword");
    // The filter sees a key before the field does, which is how Up, Down and Escape are taken from
    // it.
    field_->installEventFilter(this);
    column->addWidget(field_);
    list_ = new QListWidget(card_);
    column->addWidget(list_);
    connect(field_, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { choose(list_->currentRow()); });
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    // No text change has been signalled yet, so the first list is filled by hand.
    fill();
    field_->setFocus();
}

void GoToPalette::fill() {
    std::vector<AppRow> apps = model_.watching();
    shown_ = hits(apps, model_.current().has_value(), field_->text());
    list_->clear();
    for (const RootModel::QuickPick& pick : shown_) list_->addItem(hitText(pick, apps));
    // Return takes the current row, so the first hit is preselected. With no hits the current row
    // is -1, which choose() ignores.
    if (!shown_.empty()) list_->setCurrentRow(0);
}

void GoToPalette::choose(int row) {
    if (row < 0 || row >= int(shown_.size())) return;
    // A copy, so the pick stays whole even if the model's reaction to it refills shown_.
    RootModel::QuickPick pick = shown_[std::size_t(row)];
    model_.pick(pick);
    model_.setQuick(false);
}

void GoToPalette::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, int(0.12 * 255)));
    // The card: rounded 12, a soft shadow 8 below, a thin inner border.
    const Theme& theme = Theme::of(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF card = card_->geometry();
    painter.setPen(Qt::NoPen);
    // Six faint layers from the widest to the narrowest: step 6 reaches 12 pixels out with radius
    // 24, step 1 reaches 2 pixels with radius 14. Where they overlap their darkness adds up, which
    // makes the edge fade.
    for (int step = 6; step >= 1; --step) {
        painter.setBrush(QColor(0, 0, 0, 10));
        painter.drawRoundedRect(card.translated(0, 8).adjusted(-step * 2, -step * 2, step * 2, step * 2), 12 + step * 2,
                                12 + step * 2);
    }
    paintTileBackground(painter, card, 12, theme.dark ? theme.windowBackground : QColor(Qt::white), theme);
}

void GoToPalette::mousePressEvent(QMouseEvent* event) {
    // A click outside the card closes the palette and changes nothing else.
    if (!card_->geometry().contains(event->position().toPoint())) model_.setQuick(false);
}

void GoToPalette::resizeEvent(QResizeEvent*) {
    // Leaves 20 pixels on either side in a narrow window: a width of 400 gives a card of 360 at x
    // 20, a width of 600 the full 460 at x 70. Below 40 the card's width is 0 rather than
    // negative.
    int width = std::min(kCardWidth, std::max(0, this->width() - 40));
    card_->setGeometry((this->width() - width) / 2, kCardTop, width, 320);
}

bool GoToPalette::eventFilter(QObject* watched, QEvent* event) {
    if (watched == field_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape) {
            model_.setQuick(false);
            return true;
        }
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            int step = key->key() == Qt::Key_Down ? 1 : -1;
            // The selection stops at both ends instead of wrapping. The inner max keeps the upper
            // bound at 0 for an empty list, since std::clamp needs its bounds in order.
            int row = std::clamp(list_->currentRow() + step, 0, std::max(0, list_->count() - 1));
            list_->setCurrentRow(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
