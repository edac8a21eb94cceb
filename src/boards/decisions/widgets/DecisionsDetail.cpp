/*
 * Builds the detail panel for one decision from scratch whenever `present` is called: the old
 * content widget is retired, a new one is filled from top to bottom and then joins the layout. The
 * item is copied into `item_` first, because the decide buttons read it when they are clicked and
 * pass it to the inbox of the owning body. Once the new buttons exist, the body sets its Tab order
 * again, and the keyboard focus returns to a button of the same title or goes to the body. Free
 * helpers make the labels, the chips and the evidence column; the small marks are drawn by the
 * painting functions of DecisionsPieces.
 */
#include "boards/decisions/widgets/DecisionsDetail.h"

#include <functional>

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "boards/decisions/widgets/DecisionsBoard.h"
#include "boards/decisions/widgets/DecisionsPieces.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/Theme.h"

namespace {

using namespace DecisionsPieces;

QString q(const std::string& text) { return QString::fromStdString(text); }

// The alpha is part of the name (#AARRGGBB), which style sheets understand. The default format
// drops it, and a colour faded to 0.1 would come out opaque.
QString css(const QColor& colour) { return colour.name(QColor::HexArgb); }

// The format is fixed to plain text because QLabel otherwise guesses, and a title or evidence line
// containing tags would be rendered as rich text. Wrapping is off unless asked for, so a short
// label keeps its one-line width.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent, bool wrap = false) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setFont(font);
    l->setWordWrap(wrap);
    l->setStyleSheet("color: " + css(colour) + "; background: transparent;");
    return l;
}


// Starts from `label` and then replaces its whole style sheet, so the text colour has to be given
// again. The two colour names are filled in with one `arg` call and the radius with a second, cut
// to whole pixels. An empty `help` leaves the chip without a tooltip.
QWidget* chip(const QString& text, const QFont& font, const QColor& fg, const QColor& bg, double radius,
              const QString& help, QWidget* parent) {
    auto* l = label(text, font, fg, parent);
    l->setStyleSheet(QString("color: %1; background: %2; border-radius: %3px; padding: 3px 7px;")
                         .arg(css(fg), css(bg))
                         .arg(int(radius)));
    l->setToolTip(help);
    return l;
}

// The rank move, the found lines and the plan for the panel's scroll area,
// under an "Evidence" heading only when there is evidence; null when there is
// nothing to show.
QWidget* evidenceLines(const DecisionItem& item, const QColor& fg, const Theme& theme) {
    // A target rank without a starting rank does not count as evidence, and neither does an empty
    // list of found lines. A plan alone still yields a widget, but without the heading.
    const bool hasEvidence = item.fromRank || (item.found && !item.found->empty());
    if (!hasEvidence && !item.plan) return nullptr;
    // Made without a parent: `present` hands it straight to the scroller.
    auto* evidence = new QWidget;
    auto* lines = new QVBoxLayout(evidence);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(10);
    if (hasEvidence) {
        auto* head = new QHBoxLayout;
        head->addWidget(label("Evidence", caption(), theme.secondary, evidence));
        head->addStretch(1);
        // The item's own source wins; otherwise the file name of the proposal stands in, so a path
        // ending in "ideas/plan.md" shows "plan.md". With neither, the label is empty.
        std::string source = item.source ? *item.source
                             : item.path ? QFileInfo(q(*item.path)).fileName().toStdString()
                                         : std::string();
        head->addWidget(label(q(source), caption2(), theme.secondary, evidence));
        lines->addLayout(head);
    }
    if (item.fromRank) {
        auto* rank = new QHBoxLayout;
        rank->setSpacing(10);
        // Copies, because the painting lambda runs long after this function has returned and must
        // not refer to `item`.
        auto fromRank = item.fromRank, toRank = item.toRank;
        rank->addWidget(new PaintedWidget(QSize(90, 34),
                                    [fromRank, toRank](QPainter& p, const QRectF& r, const Theme& t) {
                                        // A missing target is drawn as rank 100 while the text
                                        // beside it says so in words: 12 with no target slopes
                                        // from 12 to 100 and reads "#12 → unranked".
                                        paintRankSlope(p, r, fromRank, toRank.value_or(100), t);
                                    },
                                    evidence));
        QString move = "#" + QString::number(*item.fromRank) + " → " +
                       (item.toRank ? "#" + QString::number(*item.toRank) : QStringLiteral("unranked"));
        rank->addWidget(label(move, Theme::font(17, QFont::DemiBold), theme.badText, evidence));
        rank->addStretch(1);
        lines->addLayout(rank);
    }
    // `value_or` returns a temporary vector, which the range-for keeps alive until the loop ends.
    // An absent list simply gives no lines.
    for (const std::string& found : item.found.value_or(std::vector<std::string>{})) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        // The circle fills the lower 5 of the widget's 11 pixels. Together with the top alignment
        // this puts it beside the first text line, even when the text wraps onto several.
        auto* dot = new PaintedWidget(QSize(5, 11),
                                [fg](QPainter& p, const QRectF&, const Theme&) {
                                    p.setPen(Qt::NoPen);
                                    p.setBrush(fg);
                                    p.drawEllipse(QRectF(0, 6, 5, 5));
                                },
                                evidence);
        line->addWidget(dot, 0, Qt::AlignTop);
        line->addWidget(label(q(found), callout(), theme.primary, evidence, true), 1);
        lines->addLayout(line);
    }
    if (item.plan) {
        auto* approveHead = label("If you approve", caption(), theme.secondary, evidence);
        approveHead->setContentsMargins(0, 4, 0, 0);
        lines->addWidget(approveHead);
        auto* plan = label(q(*item.plan), caption(), theme.primary, evidence, true);
        // Limits the plan to seven lines of its own font; the label cuts off what is longer, so a
        // long plan does not push the evidence far down.
        plan->setMaximumHeight(QFontMetrics(caption()).lineSpacing() * 7);
        lines->addWidget(plan);
    }
    // Takes up spare height, so that a short list stays at the top of the scroll area.
    lines->addStretch(1);
    return evidence;
}

}  // namespace

// Sets up only the margins. The content and the four button pointers stay null until the first
// `present`, so callers of the button getters must expect null before it.
DecisionsDetail::DecisionsDetail(DecisionsBody* body, QWidget* parent) : QWidget(parent), body_(body) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 14, 14, 14);
    layout->setSpacing(0);
}

void DecisionsDetail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    // A one pixel pen is centred on its path. The half pixel inset below keeps the whole outline
    // inside the widget, where it would otherwise be cut at the edges.
    painter.setPen(QPen(faded(theme.secondary, 0.2), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// `busy` turns off the three deciding buttons, and `err` adds a line directly above them when it
// is set. The focus must be looked up before the old content is retired, and handed back only
// after the new buttons exist.
void DecisionsDetail::present(const DecisionItem& item, bool busy, const std::optional<std::string>& err) {
    item_ = item;
    const Theme& theme = Theme::of(this);
    KindStyle style = kindStyle(item.kind, theme);
    // A decide button pressed from the keyboard is rebuilt here: the focus
    // comes back to its successor, or to the board while it is disabled.
    QWidget* had = QApplication::focusWidget();
    // Without a focus widget the search for an ancestor ends at once with false, so `had` is read
    // only when it is a real widget inside the old content.
    const bool focused = content_ && content_->isAncestorOf(had);
    // The title is all that survives the rebuild; the old button's pointer is of no use
    // afterwards.
    const QString button = focused ? had->property("text").toString() : QString();
    retireContent(content_);
    content_ = new QWidget(this);
    auto* stack = new QVBoxLayout(content_);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(6);
    std::string kind = item.kind, app = item.app;
    // The measured width is cut to a whole number and one pixel is added, so a chip of 61.4 gets
    // 62 and its right end is not clipped.
    header->addWidget(new PaintedWidget(QSize(int(kindChipWidth(kind)) + 1, 18),
                                  [kind](QPainter& p, const QRectF& r, const Theme& t) {
                                      paintKindChip(p, QPointF(r.left(), r.center().y()), kind, t);
                                  },
                                  content_));
    header->addWidget(new PaintedWidget(QSize(16, 16),
                                  [app](QPainter& p, const QRectF& r, const Theme& t) { paintAppMark(p, r, app, t); },
                                  content_));
    // An app found in the icon table shows its label; another one shows its slug as it is.
    auto row = AppIcons::row(app);
    header->addWidget(label(q(row ? appLabel(*row) : app), caption(), theme.secondary, content_));
    header->addStretch(1);
    auto from = item.from;
    auto* who = new PaintedWidget(QSize(16, 16),
                            [from](QPainter& p, const QRectF& r, const Theme& t) { paintWhoMark(p, r, from, t); },
                            content_);
    who->setToolTip(q(DecisionRules::who(from).name));
    header->addWidget(who);
    if (item.age) header->addWidget(label(q(DecisionRules::ageLong(item.age)), caption(), theme.secondary, content_));
    stack->addLayout(header);

    stack->addWidget(label(q(item.title), Theme::font(15, QFont::DemiBold), theme.primary, content_, true));
    auto* divider = new QFrame(content_);
    divider->setFixedHeight(1);
    divider->setStyleSheet("background: " + css(faded(theme.secondary, 0.3)) + ";");
    stack->addWidget(divider);

    // Without evidence or a plan the facts and buttons still sit at the panel's foot.
    if (QWidget* evidence = evidenceLines(item, style.fg, theme))
        stack->addWidget(makeScroller(evidence, UiContext::of(this), content_), 1);
    else
        stack->addStretch(1);

    // Facts.
    auto* facts = new QHBoxLayout;
    facts->setSpacing(6);
    // The first half of a fact is the text on the chip, the second half its tooltip.
    auto addFact = [&](const char* glyph, std::pair<std::string, std::string> fact) {
        facts->addWidget(chip(QString(glyph) + "  " + q(fact.first), caption(), theme.primary,
                              faded(theme.secondary, 0.1), 6, q(fact.second), content_));
    };
    addFact("$", DecisionRules::costFact(item.cost));
    addFact("↺", DecisionRules::undoFact(item.reversible));
    addFact("◎", DecisionRules::confidenceFact(item.confidence));
    facts->addStretch(1);
    stack->addLayout(facts);

    if (item.missing && !item.missing->empty()) {
        auto* missing = new QWidget(content_);
        auto* chips = new QHBoxLayout(missing);
        chips->setContentsMargins(0, 0, 0, 0);
        chips->setSpacing(6);
        for (const std::string& part : *item.missing)
            chips->addWidget(chip("✕ " + q(part), Theme::font(11, QFont::Medium), theme.badText, theme.tint(theme.bad),
                                  8, {}, missing));
        chips->addStretch(1);
        missing->setToolTip("A spend proposal should name a budget, a scope and a loss cap");
        stack->addWidget(missing);
    }

    // Prediction box.
    auto* box = new QFrame(content_);
    // The name ties the style sheet to this frame. A sheet without a selector would cascade to the
    // labels and the chip inside it.
    box->setObjectName("predictionBox");
    box->setStyleSheet("#predictionBox { background: " + css(faded(theme.secondary, 0.07)) +
                       "; border-radius: 8px; }");
    box->setToolTip("From your own past decisions only · Esc skips · no precedent, no guess");
    auto* boxStack = new QVBoxLayout(box);
    boxStack->setContentsMargins(10, 10, 10, 10);
    boxStack->setSpacing(4);
    auto* likely = new QHBoxLayout;
    likely->setSpacing(8);
    likely->addWidget(label("You'll likely:", caption(), theme.secondary, box));
    auto prediction = item.prediction;
    // The chip starts one pixel in and the widget is up to two wider, which leaves room for the
    // border: a chip of 80.6 gets 82 and ends at 81.6.
    auto* pred = new PaintedWidget(QSize(int(predChipWidth(prediction)) + 2, 20),
                             [prediction](QPainter& p, const QRectF& r, const Theme& t) {
                                 paintPredChip(p, QPointF(r.left() + 1, r.center().y()), prediction, t);
                             },
                             box);
    likely->addWidget(pred);
    likely->addStretch(1);
    boxStack->addLayout(likely);
    QString because = prediction ? "↳ " + q(prediction->because)
                                 : QStringLiteral("↳ no similar call of yours yet, so no guess");
    auto* reason = label(because, caption2(), theme.secondary, box, true);
    // Two lines at most; the rest of a long reason is cut off.
    reason->setMaximumHeight(QFontMetrics(caption2()).lineSpacing() * 2);
    boxStack->addWidget(reason);
    stack->addWidget(box);

    if (err) stack->addWidget(label(q(*err), caption(), theme.badText, content_, true));

    // Decide buttons; a decide acts on this item even if the selection moves.
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    DecisionsInbox* inbox = &body_->inbox();
    // Makes the slot for one choice. Keeping the bare pointer is fine because the choices are
    // string literals, which live as long as the program. `item_` is read at the click, and it
    // changes only together with these buttons.
    auto decide = [this, inbox](const char* choice) {
        return [this, inbox, choice] { inbox->decide(item_, choice); };
    };
    approve_ = new ActionButton("Approve", ActionButton::Look::accent, false, content_);
    approve_->setToolTip(
        "Logs your choice; the agent acts on its next run. Nothing here writes to Apple, RevenueCat or ad consoles.");
    connect(approve_, &QPushButton::clicked, this, decide("approve"));
    dismiss_ = new ActionButton("Dismiss…", content_);
    // `setMenu` does not take ownership, so the button is made the parent and the menu goes away
    // with it.
    auto* menu = new QMenu(dismiss_);
    connect(menu->addAction("Not now"), &QAction::triggered, this, decide("dismiss-now"));
    connect(menu->addAction("Wrong"), &QAction::triggered, this, decide("dismiss-wrong"));
    connect(menu->addAction("Never again (becomes a rule)"), &QAction::triggered, this, decide("dismiss-never"));
    dismiss_->setMenu(menu);
    later_ = new ActionButton("Later", content_);
    later_->setToolTip("Hide for 3 days");
    connect(later_, &QPushButton::clicked, this, decide("later"));
    for (QWidget* button : {static_cast<QWidget*>(approve_), static_cast<QWidget*>(dismiss_),
                            static_cast<QWidget*>(later_)}) {
        // "Ask why" is built after this loop and stays usable while a decide is running, since it
        // only opens a document.
        button->setEnabled(!busy);
        // Clicking a button leaves the keys with the board.
        button->setFocusPolicy(Qt::TabFocus);
        buttons->addWidget(button);
    }
    // The previous button belonged to the content retired above. Without this reset an item that
    // has no path would keep pointing at it.
    askWhy_ = nullptr;
    if (item.path) {
        askWhy_ = new ActionButton("Ask why", content_);
        askWhy_->setToolTip("Open the full proposal");
        askWhy_->setFocusPolicy(Qt::TabFocus);
        std::string path = *item.path;
        connect(askWhy_, &QPushButton::clicked, this, [path] {
            // Only a plain document goes to the desktop; anything else changes nothing.
            if (DecisionRules::openableProposal(path))
                QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
        });
        buttons->addWidget(askWhy_);
    }
    buttons->addStretch(1);
    stack->addLayout(buttons);

    layout()->addWidget(content_);
    // Needs the new buttons in place, so it comes after the content has joined the layout.
    body_->orderTabStops();
    // The body also takes the focus when the title has no successor, for example after "Ask why"
    // when the new item has no path.
    if (focused && !focusButton(button)) body_->setFocus(Qt::OtherFocusReason);
}

// Compares the exact title, including the "…" of Dismiss. Null pointers are skipped, which covers
// a missing "Ask why" and a call before the first `present`; a disabled match counts as not found.
bool DecisionsDetail::focusButton(const QString& title) {
    for (QPushButton* button : {approve_, dismiss_, later_, askWhy_})
        if (button && button->text() == title && button->isEnabled()) {
            button->setFocus(Qt::TabFocusReason);
            FocusRing::bringIntoView(button);
            return true;
        }
    return false;
}
