/*
 * Turns a LocaleDiffModel into a tree of widgets once, in the constructor. The private methods
 * each build one section under the parent they are given and return its host, which the
 * constructor stacks in a column inside an OutlineBox. The name, subtitle and keyword sections
 * share one kind of heading line, with a limit bar and a count. Nothing here updates the widgets
 * later, so a changed model needs a new view.
 */
#include "boards/listing/widgets/LocaleDiffView.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "boards/listing/widgets/FlowRow.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "boards/listing/widgets/OutlineBox.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/CountryFlag.h"

namespace {

QFont semibold(QFont font) {
    font.setWeight(QFont::DemiBold);
    return font;
}

// The piece belongs to `parent` from the start; adding it to a layout afterwards only places it.
TextPiece* text(const QString& value, const QFont& font, ThemeColor color, QWidget* parent) {
    return new TextPiece(value, font, std::move(color), parent);
}


}  // namespace

// model_ is filled before the body runs, as the section methods read from it and not from the
// moved-out argument.
LocaleDiffView::LocaleDiffView(LocaleDiffModel model, bool scrolls, QWidget* parent)
    : QWidget(parent), model_(std::move(model)) {
    // Created without a parent, because its place depends on `scrolls`: either the scroller takes
    // it or the box's layout does.
    auto* content = new QWidget;
    auto* column = columnLayout(content, 14, 14);
    column->addWidget(header(content));
    column->addWidget(field(model_.name, content));
    column->addWidget(field(model_.subtitle, content));
    column->addWidget(keywords(content));
    if (!model_.phrases.empty()) column->addWidget(phraseTable(content));
    // In a panel taller than its content the stretch takes the spare height, so the sections stay
    // together at the top.
    if (scrolls) column->addStretch(1);

    auto* box = new OutlineBox(this);
    auto* boxLayout = new QVBoxLayout(box);
    // The outline covers the outermost pixel of the box, so a margin of 1 keeps the content from
    // painting over it.
    boxLayout->setContentsMargins(1, 1, 1, 1);
    boxLayout->addWidget(scrolls ? makeScroller(content, UiContext::of(parent), box) : content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(box);
}

// The locale's flag and name, then a legend at the far end: its two samples use the same text
// colours, and for "removed" the same strike, as the marked words in the rows below. The help is
// set on the host, so it belongs to the whole line.
QWidget* LocaleDiffView::header(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = rowLayout(host, 6);
    layout->addWidget(text(qs(model_.flag), Theme::asBody(), role(&Theme::primary), host));
    layout->addWidget(text(qs(model_.locale), semibold(Theme::asBody()), role(&Theme::primary), host));
    layout->addStretch(1);
    layout->addWidget(text("+ added", Theme::asCaption(), role(&Theme::goodText), host));
    auto* removed = text("removed", Theme::asCaption(), role(&Theme::badText), host);
    removed->setStrike(true);
    layout->addWidget(removed);
    setHelp(host, model_.headerHelp());
    return host;
}

// The heading line of a section: title at the left, then the bar and a text such as "28 / 30" for
// a count of 28 and a limit of 30. Bar and text come from the same two numbers and so can't
// disagree.
QWidget* LocaleDiffView::head(const std::string& title, int count, int limit, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* layout = rowLayout(host, 8);
    layout->addWidget(text(qs(title), Theme::asCaption(), role(&Theme::secondary), host), 0, Qt::AlignVCenter);
    layout->addStretch(1);
    const LimitBar bar{count, limit};
    // The colour function copies `bar`, since it runs at paint time, after this method has
    // returned. The status is turned into a colour there, which lets it follow a change of
    // appearance.
    layout->addWidget(new ThemedBar(bar.fraction(), [bar](const Theme& theme) { return statusColor(bar.status(), theme); },
                                    80, 1.0, host),
                      0, Qt::AlignVCenter);
    layout->addWidget(text(QString::number(count) + " / " + QString::number(limit), Theme::asMicro(),
                           role(&Theme::secondary), host),
                      0, Qt::AlignVCenter);
    return host;
}

// Shows one row or two. When the texts differ, the live words come first with the removed ones
// struck, then the next words with the added ones filled. When they are equal, the live row is
// left out and the next row alone carries the text.
QWidget* LocaleDiffView::field(const FieldDiff& diff, QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* column = columnLayout(host, 4);
    column->addWidget(head(diff.title, diff.count, diff.limit, host));
    // Both rows reserve 34 for the label, so their words start at the same offset. That holds for
    // the empty label of an unchanged field too. The captures are by reference, so this must not
    // outlive the call.
    auto label = [&](const std::string& value, QWidget* owner) {
        auto* piece = text(qs(value), Theme::asMicro(), role(&Theme::secondary), owner);
        piece->setFixedTextWidth(34);
        return piece;
    };
    if (diff.differs) {
        auto* liveRow = new QWidget(host);
        auto* flow = new FlowRow(4, liveRow);
        flow->addWidget(label(model_.live, liveRow));
        for (const DiffWord& word : diff.liveWords) {
            bool removed = word.mark == DiffWord::Mark::removed;
            // A kept word is drawn in the secondary colour here but in the primary one in the next
            // row, which puts the weight on the new text.
            auto* piece = text(qs(word.text), Theme::asBody(), role(removed ? &Theme::badText : &Theme::secondary),
                               liveRow);
            piece->setStrike(removed);
            flow->addWidget(piece);
        }
        column->addWidget(liveRow);
    }
    auto* nextRow = new QWidget(host);
    auto* flow = new FlowRow(4, nextRow);
    flow->addWidget(label(diff.differs ? model_.next : "", nextRow));
    const QFont wordFont = Theme::font(15, QFont::Medium);
    for (const DiffWord& word : diff.nextWords) {
        bool added = word.mark == DiffWord::Mark::added;
        auto* piece = text(qs(word.text), wordFont, role(added ? &Theme::goodText : &Theme::primary), nextRow);
        // The fill adds 3 at the left and right and nothing above or below, so an added word needs
        // no more height than its neighbours.
        if (added) piece->setFill([](const Theme& theme) { return theme.tint(theme.good); }, 3, 0, 6);
        flow->addWidget(piece);
    }
    column->addWidget(nextRow);
    return host;
}

// The chips of the prepared keywords, followed by the dropped ones struck through behind a minus
// sign. The second row is made only if something was dropped, so no lone minus sign appears.
QWidget* LocaleDiffView::keywords(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* column = columnLayout(host, 6);
    // The limit is fixed at 100 here, while the name and subtitle take theirs from the diff. The
    // count is the model's own and isn't derived from the number of chips.
    QWidget* header = head("Keywords", model_.keywordCount, 100, host);
    setHelp(header, model_.keywordsHelp());
    column->addWidget(header);
    auto* chips = new QWidget(host);
    auto* flow = new FlowRow(6, chips);
    for (const KeywordChip& chip : model_.chips) flow->addWidget(new KeywordChipView(chip, chips));
    column->addWidget(chips);
    if (!model_.removed.empty()) {
        auto* removed = new QWidget(host);
        auto* removedFlow = new FlowRow(6, removed);
        removedFlow->addWidget(text("\u2212", Theme::asBody(), role(&Theme::badText), removed));
        for (const std::string& keyword : model_.removed) {
            auto* piece = text(qs(keyword), Theme::asCaption(), role(&Theme::badText), removed);
            piece->setStrike(true);
            removedFlow->addWidget(piece);
        }
        setHelp(removed, model_.removedHelp());
        column->addWidget(removed);
    }
    return host;
}

// The header and each phrase are separate row layouts and not one grid. Their columns line up
// because both use a spacing of 8 and the widths 110, 70 and 70, with the first column taking the
// rest. A width changed in one place must be changed in the other.
QWidget* LocaleDiffView::phraseTable(QWidget* parent) {
    auto* host = new QWidget(parent);
    auto* column = columnLayout(host, 0);
    // Returns the widget as well, so a cell can be sized within the addWidget call.
    auto fixed = [](QWidget* widget, int width) {
        widget->setFixedWidth(width);
        return widget;
    };
    auto* header = new QWidget(host);
    auto* headerRow = rowLayout(header, 8);
    // Replaces the even margin of 0 set by rowLayout with space above and below only; side margins
    // would shift the header's columns against the rows.
    headerRow->setContentsMargins(0, 5, 0, 5);
    auto* title = new QWidget(header);
    auto* titleRow = rowLayout(title, 4);
    titleRow->addWidget(text("Phrases", Theme::asMicro(), role(&Theme::secondary), title));
    titleRow->addWidget(text(qs(flag("us")), Theme::asMicro(), role(&Theme::secondary), title));
    titleRow->addStretch(1);
    headerRow->addWidget(title, 1);
    headerRow->addWidget(fixed(text("popularity", Theme::asMicro(), role(&Theme::secondary), header), 110));
    headerRow->addWidget(fixed(text("7 days", Theme::asMicro(), role(&Theme::secondary), header), 70));
    headerRow->addWidget(fixed(text("rank", Theme::asMicro(), role(&Theme::secondary), header), 70));
    setHelp(header, "Tracked phrases this listing forms · line = rank 7 days ago → today, dashed = rank 10");
    column->addWidget(header);

    for (const Phrase& phrase : model_.phrases) {
        auto* line = new QWidget(host);
        line->setFixedHeight(30);
        line->setAccessibleName(qs(phrase.term));
        auto* layout = rowLayout(line, 8);
        auto* term = text(qs(phrase.term), Theme::font(14, QFont::Normal), role(&Theme::primary), line);
        // With the Ignored policy the length of the phrase doesn't count towards the width of the
        // row. A long phrase gets what the fixed columns leave instead of pushing them aside.
        term->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        layout->addWidget(term, 1, Qt::AlignVCenter);

        auto* pop = new QWidget(line);
        auto* popRow = rowLayout(pop, 6);
        // The conversion to double comes before the division: a popularity of 45 gives 0.45, where
        // whole numbers would give 0.
        popRow->addWidget(new ThemedBar(double(phrase.pop100) / 100, role(&Theme::accent), 60, 1.0, pop), 0,
                          Qt::AlignVCenter);
        popRow->addWidget(text(QString::number(phrase.pop100), Theme::asCaption(), role(&Theme::primary), pop),
                          0, Qt::AlignVCenter);
        popRow->addStretch(1);
        layout->addWidget(fixed(pop, 110), 0, Qt::AlignVCenter);

        auto* slopeBox = new QWidget(line);
        auto* slopeRow = rowLayout(slopeBox, 0);
        // The older rank goes first here, as the line runs from 7 days ago to today; rankChange
        // below takes today's rank first.
        slopeRow->addWidget(new RankSlopeView(phrase.rank7d, phrase.rank, slopeBox), 0, Qt::AlignCenter);
        layout->addWidget(fixed(slopeBox, 70), 0, Qt::AlignVCenter);

        auto* rank = new QWidget(line);
        auto* rankRow = rowLayout(rank, 4);
        rankRow->addWidget(text(qs(rankText(phrase.rank)), semibold(Theme::asCaption()),
                                role(&Theme::primary), rank),
                           0, Qt::AlignVCenter);
        // Without a change to report the cell holds the rank alone. Otherwise `better` picks both
        // the arrow and the colour, so the two agree.
        if (auto change = rankChange(phrase.rank, phrase.rank7d))
            rankRow->addWidget(text((change->better ? "▲" : "▼") + QString::number(change->by),
                                    Theme::asMicro(),
                                    role(change->better ? &Theme::goodText : &Theme::badText), rank),
                               0, Qt::AlignVCenter);
        rankRow->addStretch(1);
        layout->addWidget(fixed(rank, 70), 0, Qt::AlignVCenter);
        column->addWidget(line);
    }
    return host;
}
