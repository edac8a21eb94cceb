/*
 * Shows the finished plan as a title, three counts and a card of terms. The constructor builds the
 * frame once, then render() fills it from the model, and does so again whenever the model signals
 * a change, throwing away the old rows and making new ones. The labels in a row carry their role
 * as object name; recolour() picks colours by it, both at the end of render() and alone when the
 * appearance changes. lines() reads the texts back from the rows as built.
 */
#include "onboarding/widgets/PlanStep.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "onboarding/OnboardingModel.h"
#include "onboarding/PlanList.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "settings/UserSettings.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr int kListWidth = 440;

// Unlike plainLabel this neither wraps nor centres, as the labels sit side by side in a row. Plain
// text keeps a term from being read as markup.
QLabel* label(const QString& text, const QFont& font, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    return l;
}

}  // namespace

PlanTile::PlanTile(const QString& label, QWidget* parent) : QWidget(parent), label_(label) { setFixedSize(140, 76); }

void PlanTile::setValue(int value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void PlanTile::paintEvent(QPaintEvent*) {
    const Theme& theme = Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), 12, 12);
    painter.fillPath(card, theme.onboardingCard);

    const QFont number = Theme::font(28, QFont::Bold);
    const QFont caption = Theme::font(12, QFont::Normal);
    const QFontMetricsF numberMetrics(number), captionMetrics(caption);
    const double total = numberMetrics.height() + 2 + captionMetrics.height();
    const double top = (height() - total) / 2;
    const QString count = QString::number(value_);
    // The count is filled with the brand ramp, so it is drawn as a shape.
    QPainterPath digits;
    const double x = (width() - numberMetrics.horizontalAdvance(count)) / 2;
    // addText places text by its baseline, hence the ascent added to the top. The gradient is
    // fitted to the digits' own bounds, so a short count shows the full ramp just as a long one
    // does.
    digits.addText(QPointF(x, top + numberMetrics.ascent()), number, count);
    painter.fillPath(digits, Theme::brandGradient(digits.boundingRect()));
    painter.setFont(caption);
    painter.setPen(theme.secondary);
    painter.drawText(QRectF(0, top + numberMetrics.height() + 2, width(), captionMetrics.height()), Qt::AlignHCenter,
                     label_);
}

QColor PlanStep::rankColor(bool dark) { return Theme::adaptive(0x096FF0, 0x6AD0FC, dark); }

PlanStep::PlanStep(OnboardingModel& model, std::function<void()> next, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 24);
    column->setSpacing(20);
    column->addStretch(1);

    auto* motion = new MotionView("check-success", false, this);
    motion->setFixedSize(84, 84);
    column->addWidget(motion, 0, Qt::AlignHCenter);

    title_ = new StepTitle(QString(), QString(), this);
    column->addWidget(title_, 0, Qt::AlignHCenter);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    tiles->addStretch(1);
    // The order matters: render() fills the tiles by index with keywords, rivals and top 10.
    for (const char* text : {"keywords tracked", "rivals found", "in the top 10"}) {
        tiles_.push_back(new PlanTile(text, this));
        tiles->addWidget(tiles_.back());
    }
    tiles->addStretch(1);
    column->addLayout(tiles);

    list_ = PaintedWidget::backdrop(
        [](QPainter& p, const QRectF& r, const Theme& theme) { paintRoundedFill(p, r, 12, theme.onboardingCard); },
        this);
    list_->setFixedWidth(kListWidth);
    listRows_ = new QVBoxLayout(list_);
    listRows_->setContentsMargins(16, 6, 16, 6);
    listRows_->setSpacing(0);
    column->addWidget(list_, 0, Qt::AlignHCenter);

    open_ = new PrimaryButton("Open my plan", this);
    connect(open_, &QPushButton::clicked, this, [next = std::move(next)] {
        if (next) next();
    });
    column->addWidget(open_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // The signal covers later changes only, so the first fill is the direct call below. The view
    // keeps a reference to the model, which therefore has to outlive it.
    connect(&model_, &OnboardingModel::changed, this, &PlanStep::render);
    render();
}

// Tells rows apart by their number of direct labels: one is the hint, returned with only its
// middle field set, and three are rank, term and rank text in the order addRow creates them. A row
// with another number of labels is left out, so a change to addRow has to be matched here.
std::vector<PlanStep::Line> PlanStep::lines() const {
    std::vector<Line> out;
    for (int i = 0; i < listRows_->count(); ++i) {
        QWidget* row = listRows_->itemAt(i)->widget();
        if (!row) continue;
        auto labels = row->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
        if (labels.size() == 1) out.push_back({QString(), labels[0]->text(), QString()});
        else if (labels.size() == 3) out.push_back({labels[0]->text(), labels[1]->text(), labels[2]->text()});
    }
    return out;
}

void PlanStep::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) recolour();
}

void PlanStep::recolour() {
    const Theme& theme = Theme::of(this);
    // Searches at all depths, because the labels are children of the rows and not of the card
    // itself. The names "text" and "hint" both end up in the secondary colour.
    for (QLabel* l : list_->findChildren<QLabel*>()) {
        const QString role = l->objectName();
        setLabelColor(l, role == "rank" ? rankColor(theme.dark) : role == "term" ? theme.primary : theme.secondary);
    }
    list_->update();
    for (auto* tile : tiles_) tile->update();
}

void PlanStep::render() {
    const QString name = model_.name();
    title_->setTitle(name + "'s plan is ready");
    // The goal is read from the settings here, so a new goal shows up at the next change of the
    // model and not before.
    title_->setSubtitle(PlanList::subtitle(UserSettings::text("onboarding.goal"), name));
    tiles_[0]->setValue(model_.keywords());
    tiles_[1]->setValue(model_.rivals());
    tiles_[2]->setValue(model_.top10());

    // takeAt hands over the layout item but leaves its widget alive, so both are deleted. Deleting
    // at once, not later, means recolour() and lines() cannot come across old rows.
    while (QLayoutItem* item = listRows_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto addRow = [this](const TrackedTerm& term) {
        auto* row = new QWidget(list_);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 9, 0, 9);
        line->setSpacing(8);
        auto* rank = label(PlanList::rankLabel(term.rank), Theme::font(14, QFont::Bold), row);
        rank->setObjectName("rank");
        // One width for every rank makes the terms start at the same x in all rows.
        rank->setFixedWidth(44);
        auto* word = label(QString::fromStdString(term.term), Theme::font(15, QFont::Medium), row);
        word->setObjectName("term");
        auto* text = label(PlanList::rankText(term.rank), Theme::font(12, QFont::Normal), row);
        text->setObjectName("text");
        line->addWidget(rank);
        line->addWidget(word);
        line->addStretch(1);
        line->addWidget(text);
        listRows_->addWidget(row);
    };
    // The first ranked term heads the card, or the hint when nothing is ranked yet; the emptiness
    // test also guards front(). The terms from PlanList::rest follow in both cases.
    const auto ranked = PlanList::ranked(model_.terms());
    if (!ranked.empty()) {
        addRow(ranked.front());
    } else {
        auto* hint = new QWidget(list_);
        auto* line = new QHBoxLayout(hint);
        line->setContentsMargins(0, 10, 0, 10);
        auto* text = label("Ranks show up after the first check", Theme::font(12, QFont::Normal), hint);
        text->setObjectName("hint");
        line->addWidget(text);
        line->addStretch(1);
        listRows_->addWidget(hint);
    }
    for (const auto& term : PlanList::rest(model_.terms())) addRow(term);
    // New labels have no role colour yet, so this has to come after the last row is added.
    recolour();
}
