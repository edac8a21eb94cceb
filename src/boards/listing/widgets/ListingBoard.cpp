/*
 * Turns the listing feed and the tracked terms into a board of hand-painted rows and tiles, and
 * replaces that board whole whenever the selection or the width class changes. Rows keep a copy of
 * their data and a callback; a click runs the callback, which calls ListingBody::select, which
 * stores the code and rebuilds. The summary is computed once per body, so only sel_ and wc_ decide
 * what a rebuild shows. A reload makes a new body from both replies and hands it the old body's
 * selection. ListingView sits around the loader and adds the line about a failed reload.
 */
#include "boards/listing/widgets/ListingBoard.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "boards/listing/widgets/FlowRow.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "boards/listing/widgets/LocaleDiffView.h"
#include "boards/listing/widgets/OutlineBox.h"
#include "ui/kit/BoardPieces.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/UserMessage.h"
#include "ui/kit/Symbol.h"

namespace {

// The bar is 5.6 high and centred on centreY: in a row whose centre is 13 it runs from 10.2 to
// 15.8.
void paintLimitBar(QPainter& painter, double x, double centreY, double width, const LimitBar& bar,
                   const Theme& theme) {
    const double height = 7 * 0.8;
    paintBar(painter, QRectF(x, centreY - height / 2, width, height),
             Bar{bar.fraction(), statusColor(bar.status(), theme), width, height}, theme);
}

// Draws `text` from x and returns the x after it.
double drawText(QPainter& painter, double x, const QRectF& row, const QString& text, const QFont& font,
                const QColor& color, std::optional<double> width = std::nullopt) {
    painter.setFont(font);
    painter.setPen(color);
    // A given width makes a fixed column: the returned x moves on by that width however short the
    // text is, so the next column lines up from row to row. The extra 1 in the rectangle leaves
    // room for rounding and is not part of the returned x.
    double advance = width.value_or(QFontMetricsF(font).horizontalAdvance(text));
    painter.drawText(QRectF(x, row.top(), advance + 1, row.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
    return x + advance;
}

QWidget* boxHeader(QWidget* parent, const std::string& help) {
    auto* header = new QWidget(parent);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(10, 8, 10, 8);
    layout->setSpacing(8);
    setHelp(header, help);
    return header;
}

}  // namespace

RingTileView::RingTileView(RingTile tile, QWidget* parent) : QWidget(parent), tile_(std::move(tile)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setHelp(this, tile_.tip);
    setAccessibleName(qs(tile_.label + " " + tile_.secondLine()));
}

QSize RingTileView::sizeHint() const {
    QFontMetricsF caption(Theme::asCaption());
    double text = std::max(caption.horizontalAdvance(qs(tile_.label)),
                           QFontMetricsF(Theme::asMicro()).horizontalAdvance(qs(tile_.secondLine())));
    // These numbers mirror paintEvent: 12 at each side, the ring of 46, a gap of 10 and the wider
    // of the two texts. The last 1 makes up for the cut to int: a text of 80.4 gives 161, which
    // leaves 81 for the text when painted.
    return {int(24 + 46 + 10 + text + 1), 46 + 16};
}

void RingTileView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme.card);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
    const QColor color = tileColor(tile_.color, theme);
    QRectF ring(12, (height() - 46) / 2.0, 46, 46);
    // A total of 0 is divided as 1, so an empty tile never divides by zero; 3 of 5 gives 0.6. The
    // ring is painted in a box inset by 3, while the number is centred in the full 46.
    paintRing(painter, ring.adjusted(3, 3, -3, -3), double(tile_.n) / std::max(1, tile_.of), color, theme);
    painter.setFont(Theme::font(15, QFont::Bold));
    painter.setPen(theme.primary);
    painter.drawText(ring, Qt::AlignCenter, QString::number(tile_.n));
    QFontMetricsF caption(Theme::asCaption()), micro(Theme::asMicro());
    const double textX = ring.right() + 10, textWidth = width() - textX - 12;
    // The two lines and the gap of 2 between them are centred as one block.
    const double top = (height() - caption.height() - 2 - micro.height()) / 2;
    painter.setFont(Theme::asCaption());
    painter.drawText(QRectF(textX, top, textWidth, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     caption.elidedText(qs(tile_.label), Qt::ElideRight, textWidth));
    painter.setFont(Theme::asMicro());
    painter.setPen(theme.secondary);
    painter.drawText(QRectF(textX, top + caption.height() + 2, textWidth, micro.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, micro.elidedText(qs(tile_.secondLine()), Qt::ElideRight, textWidth));
}

LocaleLineView::LocaleLineView(LocaleLine line, bool selected, std::function<void()> pick, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), selected_(selected), pick_(std::move(pick)) {
    setFixedHeight(26);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setHelp(this, line_.help);
    setAccessibleName(qs(line_.code));
}

void LocaleLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF row(rect());
    if (selected_) painter.fillRect(row, faded(theme.accent, 0.16));
    double x = drawText(painter, 10, row, qs(line_.flag), Theme::asBody(), theme.primary) + 6;
    x = drawText(painter, x, row, qs(line_.code), Theme::asCaption(), theme.primary, 52) + 6;
    if (line_.shortKeywords) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.warn);
        painter.drawEllipse(QRectF(x, row.center().y() - 3.5, 7, 7));
    }
    // The step past the dot is taken whether or not a dot was drawn, so the snowflake keeps its
    // column in every row. It is 11 wide, centred in a slot of 14.
    x += 7 + 6;
    if (line_.seasonal) paintSymbol(painter, QRectF(x + 1.5, row.center().y() - 5.5, 11, 11), "snowflake", theme.bad);
    const auto bars = barRects();
    const LimitBar* limits[] = {&line_.name, &line_.subtitle, &line_.keywords};
    for (std::size_t i = 0; i < bars.size(); ++i)
        paintLimitBar(painter, bars[i].left(), row.center().y(), bars[i].width(), *limits[i], theme);
}

std::array<QRectF, 3> LocaleLineView::barRects() const {
    // Flag, code column, dot and snowflake come first, each followed by 6.
    const double flagWidth = QFontMetricsF(Theme::asBody()).horizontalAdvance(qs(line_.flag));
    // This sum repeats the steps of paintEvent and must change with them, or the bars slide over
    // the symbols. With a flag 18 wide it gives 125.
    double x = 10 + flagWidth + 6 + 52 + 6 + 7 + 6 + 14 + 6;
    // 40, 46 and 70 wide where the row holds them; in a narrower list the
    // three shrink together, so the keywords bar still ends inside the row.
    const double widths[] = {40, 46, 70};
    // Room is what remains after the right margin of 10 and the two gaps of 6. With x at 125, a
    // row of 260 leaves 113 for 156 of bars, so the scale is about 0.72 and the last bar ends at
    // 250. With no room left the bars get zero width, not a negative one.
    const double room = std::max(0.0, width() - 10 - x - 2 * 6);
    const double scale = std::min(1.0, room / (widths[0] + widths[1] + widths[2]));
    std::array<QRectF, 3> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i] = QRectF(x, 0, widths[i] * scale, height());
        x += widths[i] * scale + 6;
    }
    return out;
}

// The click counts on release, and only inside the row, so dragging off before letting go cancels
// it. The callback can make the board replace this very row, so it comes last and nothing may use
// the row after it.
void LocaleLineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pick_) pick_();
}

UsLineView::UsLineView(UsLine line, std::function<void()> pick, QWidget* parent)
    : QWidget(parent), line_(std::move(line)), pick_(std::move(pick)) {
    setFixedHeight(28);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setHelp(this, line_.help);
    setAccessibleName(qs(line_.code));
}

void UsLineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = Theme::of(this);
    const QRectF row(rect());
    // The tint marks en-US itself, not the selection; a click on another row of this panel changes
    // the comparison but leaves the tint here.
    if (line_.code == "en-US") painter.fillRect(row, faded(theme.accent, 0.12));
    double x = drawText(painter, 10, row, qs(line_.flag), Theme::asBody(), theme.primary) + 6;
    x = drawText(painter, x, row, qs(line_.code), Theme::asMicro(), theme.primary, 50) + 6;
    // The bar is placed from the right edge and the subtitle gets what lies between, cut with an
    // ellipsis. With the right edge at 280 and x at 90 the bar starts at 230 and the subtitle has
    // 134. In a very narrow row the room stops at 0.
    const double barX = row.right() - 10 - 40;
    const double room = std::max(0.0, barX - 6 - x);
    QFontMetricsF caption(Theme::asCaption());
    drawText(painter, x, row, caption.elidedText(qs(line_.subtitle), Qt::ElideRight, room), Theme::asCaption(),
             theme.primary, room);
    paintLimitBar(painter, barX, row.center().y(), 40, line_.keywords, theme);
}

void UsLineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && pick_) pick_();
}

// The body has no real width yet, so the first width class comes from the board width in the
// context, read through the parent when there is one. resizeEvent corrects it once the actual
// width is known.
ListingBody::ListingBody(const ASOFeed& feed, std::vector<TrackedTerm> terms, QWidget* parent)
    : QWidget(parent), summary_(ListingSummary::of(feed)), terms_(std::move(terms)),
      wc_(::widthClass(UiContext::of(parent ? parent : this).boardWidth)) {
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

// The code may be a string held by the clicked row's callback, so it is copied into sel_ before
// the rebuild retires that row. Choosing the current locale again does nothing, which spares a
// rebuild and keeps the widgets as they are.
void ListingBody::select(const std::string& code) {
    if (code == sel_) return;
    sel_ = code;
    rebuild();
}

// The layout depends on the width class only, so a resize within one class keeps the widgets and
// lets Qt stretch them. wc_ is stored before the rebuild because rebuild reads it.
void ListingBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    WidthClass wc = ::widthClass(width());
    if (wc == wc_) return;
    wc_ = wc;
    rebuild();
}

void ListingBody::rebuild() {
    // A click on a row rebuilds from inside that row's own event handler.
    retireContent(content_);
    const UiContext context = UiContext::of(this);
    auto* board = new QWidget;
    auto* column = new QVBoxLayout(board);
    const int pad = wc_ == WidthClass::compact ? 14 : 18;
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(14);

    auto* tiles = new TileRow(wc_, 170, 12, board);
    for (const RingTile& tile : summary_.tiles) tiles->addTile(new RingTileView(tile, tiles));
    column->addWidget(tiles);

    // The previous comparison belonged to the content just retired, and this is a plain pointer
    // that would not clear itself. It stays null when sel_ matches no locale in the summary, and
    // diff() then returns null.
    diff_ = nullptr;
    const bool wide = wc_ == WidthClass::wide;
    if (const Loc* loc = summary_.selected(sel_))
        diff_ = new LocaleDiffView(LocaleDiffModel::of(*loc, summary_.liveLabel, summary_.nextLabel, terms_), wide);
    QWidget* list = localeList(board);
    QWidget* us = usPanel(board);
    // The compact board stacks the list, the comparison and the US panel. The middle class puts
    // the list beside the comparison with the US panel below, and the wide one sets all three side
    // by side, the comparison taking the width that the two columns of 300 leave.
    if (wc_ == WidthClass::compact) {
        list->setFixedHeight(260);
        column->addWidget(list);
        if (diff_) column->addWidget(diff_);
        column->addWidget(us);
        column->addStretch(1);
    } else {
        auto* work = new QWidget(board);
        auto* row = rowLayout(work, 14);
        if (wide) {
            list->setFixedWidth(300);
            us->setFixedWidth(300);
        } else {
            list->setFixedSize(260, 460);
        }
        row->addWidget(list, 0, Qt::AlignTop);
        if (diff_) {
            row->addWidget(diff_, 1, wide ? Qt::Alignment() : Qt::AlignTop);
        } else {
            // Without a comparison, the stretch takes its place, so the list stays at the left
            // edge.
            row->addStretch(1);
        }
        if (wide) {
            row->addWidget(us);
            column->addWidget(work, 1);
        } else {
            column->addWidget(work);
            column->addWidget(us);
            column->addStretch(1);
        }
        // Qt gives an item with a vertical alignment no more than its hinted height. The wide
        // board therefore clears the top alignment set when the list was added and lets the list
        // expand, so it fills the row. In the middle class it keeps its fixed 260 by 460.
        if (wide) list->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        row->setAlignment(list, wide ? Qt::Alignment() : Qt::AlignTop);
    }
    // content_ must point to the new scroller, since that is what the next rebuild retires.
    content_ = makeBoardScroll(!wide, board, context, this);
    layout()->addWidget(content_);
}

QWidget* ListingBody::localeList(QWidget* parent) {
    auto* box = new OutlineBox(parent);
    auto* column = columnLayout(box, 0);
    QWidget* header = boxHeader(box, "Characters used against each limit: name /30, subtitle /30, keywords /100");
    // The cast holds because boxHeader puts a QHBoxLayout on each header it makes.
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->addWidget(new TextPiece("Locales · " + QString::number(summary_.locs.size()),
                                       weighted(Theme::asCaption(), QFont::DemiBold), role(&Theme::primary), header));
    headerRow->addStretch(1);
    auto* legend = new QWidget(header);
    auto* legendRow = rowLayout(legend, 4);
    legendRow->addWidget(new Painted({7, 7}, [](QPainter& p, const QRectF& r, const Theme& theme) {
        p.setPen(Qt::NoPen);
        p.setBrush(theme.warn);
        p.drawEllipse(r);
    }, legend));
    legendRow->addWidget(new TextPiece("<90%", Theme::asCaption(), role(&Theme::primary), legend));
    setHelp(legend, "Under 90% full");
    headerRow->addWidget(legend);
    auto* snow = new Painted({12, 12}, [](QPainter& p, const QRectF& r, const Theme& theme) {
        paintSymbol(p, r, "snowflake", theme.bad);
    }, header);
    setHelp(snow, "Has a seasonal word");
    headerRow->addWidget(snow);
    box->setHeader(header);
    column->addWidget(header);

    auto* rows = new QWidget;
    auto* rowColumn = columnLayout(rows, 0);
    // Each row's callback holds a guarded pointer and its own copy of the code, so a callback that
    // outlives the body does nothing and none depends on the summary's strings.
    QPointer<ListingBody> self(this);
    for (const LocaleLine& line : summary_.lines)
        rowColumn->addWidget(new LocaleLineView(line, line.code == sel_, [self, code = line.code] {
            if (self) self->select(code);
        }, rows));
    // The rows have a fixed height; the stretch collects spare space below them, so a short list
    // stays at the top.
    rowColumn->addStretch(1);
    column->addWidget(makeScroller(rows, UiContext::of(this), box), 1);
    return box;
}

// Rows here call the same select as the locale list, so a click in either place changes the one
// comparison. Below them come the repeated words as wrapping chips.
QWidget* ListingBody::usPanel(QWidget* parent) {
    auto* box = new OutlineBox(parent);
    auto* column = columnLayout(box, 0);
    QWidget* header = boxHeader(box, "Locales Apple indexes together for the US store");
    auto* headerRow = static_cast<QHBoxLayout*>(header->layout());
    headerRow->setSpacing(6);
    headerRow->addWidget(new TextPiece(qs(flag("us")), Theme::asCaption(), role(&Theme::primary), header));
    headerRow->addWidget(
        new TextPiece("reads", weighted(Theme::asCaption(), QFont::DemiBold), role(&Theme::primary), header));
    headerRow->addStretch(1);
    headerRow->addWidget(new TextPiece(QString::number(summary_.usLines.size()) + " locales", Theme::asCaption(),
                                       role(&Theme::secondary), header));
    box->setHeader(header);
    column->addWidget(header);

    QPointer<ListingBody> self(this);
    for (const UsLine& line : summary_.usLines)
        column->addWidget(new UsLineView(line, [self, code = line.code] {
            if (self) self->select(code);
        }, box));

    auto* divider = new Painted({1, 13}, [](QPainter& p, const QRectF& r, const Theme& theme) {
        p.fillRect(QRectF(r.left(), r.center().y() - 0.5, r.width(), 1), faded(theme.secondary, 0.25));
    }, box);
    // The width limits are lifted and the policy set to expanding so that the divider spans the
    // panel instead of keeping the width of 1 it was made with. The height stays 13, which spaces
    // the thin line from its neighbours.
    divider->setMinimumWidth(0);
    divider->setMaximumWidth(QWIDGETSIZE_MAX);
    divider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    column->addWidget(divider);

    // The info mark is drawn, not typed: the interface font has no circled i.
    auto* repeatsHead = new QWidget(box);
    setHelp(repeatsHead,
            "Words used in more than one US-read locale. Each locale also serves its own country, so a repeat can be "
            "on purpose.");
    auto* headRow = new QHBoxLayout(repeatsHead);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(4);
    headRow->addWidget(new TextPiece("Repeats", Theme::asCaption(), role(&Theme::secondary), repeatsHead));
    headRow->addWidget(new SymbolView("info.circle", 11, &Theme::secondary, repeatsHead));
    // The stretch in this row keeps the heading as narrow as its word and mark, so the help text
    // appears over those and not across the whole panel.
    auto* titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(10, 0, 10, 0);
    titleRow->addWidget(repeatsHead);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto* chips = new QWidget(box);
    auto* flow = new FlowRow(6, chips);
    flow->setContentsMargins(10, 10, 10, 10);
    // All chips get the same maximum, so their bars can be compared: with a maximum of 4, a word
    // counted twice fills half its bar.
    for (const Repeat& repeat : summary_.repeats) flow->addWidget(new RepeatChipView(repeat, summary_.maxRepeat, chips));
    column->addWidget(chips);
    column->addStretch(1);
    return box;
}

namespace {

// Loads the listing, then the US keyword list, and builds the board from
// both. One loader for the pair, so a reload keeps the last board on screen
// until both new replies are in (or one fails), and the new board opens on
// the locale the user had chosen.
class ListingLoader : public LoaderView {
public:
    // The base class is initialised before the members, so appID is copied into the arguments
    // first and only then moved into appID_.
    ListingLoader(std::string appID, FeedRunner* runner, QWidget* parent)
        : LoaderView({"aso", appID}, "feed.py", parent), appID_(std::move(appID)),
          runner_(runner ? runner : &FeedRunner::shared()) {}

protected:
    // The keyword list is asked for only after the listing has come. A newer load raises the
    // generation, so each reply is checked on arrival and a late one is dropped before it can
    // touch the members.
    void startLoad(int generation) override {
        Feed::deliver(
            runner_->run<ASOFeed>(args(), script()), this,
            [this, generation](ASOFeed feed) {
                if (!current(generation)) return;
                Feed::deliver(
                    runner_->run<KWList>({"list", appID_, "us"}, "kw_engine.py"), this,
                    [this, generation, feed = std::move(feed)](KWList list) {
                        if (!current(generation)) return;
                        // The listing waits in the closure until now, so feed_ and terms_ change
                        // together and never mix two loads. Both must be set before applyRecord,
                        // as buildContent dereferences feed_ without a check. A reply without
                        // terms counts as an empty list.
                        feed_ = feed;
                        terms_ = list.terms.value_or(std::vector<TrackedTerm>{});
                        applyRecord(generation);
                    },
                    [this, generation](std::exception_ptr failure) { applyFailure(generation, failure); });
            },
            [this, generation](std::exception_ptr failure) { applyFailure(generation, failure); });
    }

    // The selection is read from the old body before body_ moves to the new one. On the first
    // load, or if the old body is gone, body_ is null and the new body keeps its default of en-US.
    QWidget* buildContent() override {
        auto* body = new ListingBody(*feed_, terms_);
        if (body_) body->select(body_->selection());
        body_ = body;
        return body;
    }

private:
    std::string appID_;
    FeedRunner* runner_;
    std::optional<ASOFeed> feed_;
    std::vector<TrackedTerm> terms_;
    QPointer<ListingBody> body_;
};

}  // namespace

ListingView::ListingView(const AppRow& app, QWidget* parent, FeedRunner* runner) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    failure_ = new FailureLines(this);
    layout->addWidget(failure_);
    layout->setSpacing(0);
    layout->addWidget(loader_ = new ListingLoader(app.id, runner, this));
    // The listing on screen stays after a failed reload (a key disconnected
    // meanwhile, say); the line above it says so, or the old listing would
    // pass for a fresh one.
    connect(loader_, &LoaderView::outcomeApplied, this, [this] {
        // setLines runs after every outcome, so a later success clears an earlier message. The
        // list stays empty when a load fails with no board on screen, because then no old listing
        // could pass for a fresh one.
        QStringList lines;
        if (loader_->shown() == LoaderView::Shown::content && loader_->error())
            lines << QString::fromStdString(UserMessage::plain(*loader_->error()));
        failure_->setLines("The listing didn't reload", lines);
    });
}
