/*
 * Draws the side panel that finds keyword ideas, and passes what the user does there to an
 * IdeasModel. Widget signals call the model's setters or its get(), toggle() and doTrack(); the
 * model's changed signal then runs sync(), which sets the widgets from the model again. The list
 * goes through IdeaListModel, a snapshot of the shown ideas that sync() refreshes, and
 * IdeaRowDelegate, which paints a row from that model's roles. The constructor has to build the
 * widgets before its closing restyle() and sync(), since both reach into them. The panel and the
 * list model refer to the IdeasModel without owning it, so it must outlive them.
 */
#include "boards/keywords/widgets/IdeasPanel.h"

#include <algorithm>

#include <QAbstractItemView>
#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/kit/ActionButton.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ChoicePicker.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/KeywordCells.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Motion.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/SegmentedChoice.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/TickBox.h"

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

constexpr double kBarWidth = 28;
constexpr double kBarHeight = 4;
// Holds either the word "new" or the tracked icon with its rank; the delegate lays out the rest of
// the row leftwards from this column.
constexpr double kTrackedWidth = 40;
constexpr int kRowHeight = 30;

// The fixed width lines up the controls that follow "Source" and "Min pop." in the form. The
// "secondary" property is what the sheet in restyle() matches to grey the text.
QLabel* caption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(Theme::asCaption());
    label->setFixedWidth(56);
    label->setProperty("secondary", true);
    return label;
}

// Plain text format matters because QLabel otherwise guesses whether a string is rich text; notes
// from the model would then be drawn as markup if they happened to look like it.
QLabel* plainLabel(const QFont& font, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Capitalises every word, as the genre picker shows the report's genres.
QString capitalised(const std::string& text) {
    // Lowering first makes the result independent of the incoming case: "HEALTH & FITNESS" becomes
    // "Health & Fitness".
    QString out = q(text).toLower();
    bool start = true;
    for (auto& c : out) {
        if (start && c.isLetter()) c = c.toUpper();
        // Only white space opens a new word, so "health-care" becomes "Health-care", and in "3d
        // games" the digit uses up the start of its word, giving "3d Games".
        start = c.isSpace();
    }
    return out;
}

// A missing popularity is tested first, so the measured flag counts just for rows that carry a
// number. IdeaListModel::data() makes the same three-way split for the delegate; keep the two in
// step, or the spoken and the drawn row will disagree.
QString popularityPart(const IdeaRow& row) {
    if (!row.pop) return QStringLiteral("popularity unknown");
    if (row.measured == false) return QStringLiteral("no popularity data");
    return QStringLiteral("popularity %1").arg(*row.pop);
}

}  // namespace

namespace IdeasPanelText {

// Builds the sentence a screen reader speaks for a row, for example "car karaoke, popularity 34,
// new".
std::string rowLabel(const IdeaRow& row, bool done) {
    return row.term + ", " + popularityPart(row).toStdString() + ", " + (done ? "already tracked" : "new");
}

// A term absent from the map and a tracked term without a rank both give the dash; a stored 12
// gives "#12". The lookup uses find() because the map is const and must not gain entries from
// being read.
std::string rankText(const std::map<std::string, std::optional<std::int64_t>>& tracked, const std::string& term) {
    auto found = tracked.find(term);
    if (found == tracked.end() || !found->second) return "–";
    return "#" + std::to_string(*found->second);
}

// Picked ideas win over typed text. The second case is reached when nothing is picked and the
// model still has something to track.
std::string footerStatus(const IdeasModel& ideas) {
    if (!ideas.picked().empty()) return std::to_string(ideas.picked().size()) + " selected";
    if (!ideas.toTrack().empty()) return "Track what you typed";
    return "Nothing selected";
}

// The top source needs no hint because sync() hides the query box for it. The return after the
// switch covers a value outside the enumerators.
std::string placeholder(IdeaTool tool) {
    switch (tool) {
    case IdeaTool::hints: return "A word people search";
    case IdeaTool::suggest: return "Optional seed word";
    case IdeaTool::rivals: return "A keyword, e.g. car karaoke";
    case IdeaTool::top: return "";
    }
    return "";
}

}  // namespace IdeasPanelText

IdeaListModel::IdeaListModel(const IdeasModel& ideas, QObject* parent) : QAbstractListModel(parent), ideas_(ideas) {}

// The reset makes the view forget its current index and its selection, which is why sync() saves
// the current term before calling this and restores both afterwards.
void IdeaListModel::refresh() {
    beginResetModel();
    rows_ = ideas_.shown();
    endResetModel();
}

// A valid parent means the view asks for children of a row, and a flat list has none.
int IdeaListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant IdeaListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const IdeaRow& row = rows_[static_cast<std::size_t>(index.row())];
    // The row comes from the last refresh, while tracked and picked are asked of the live model. A
    // change in either shows reliably only after refresh() has told the view to read again.
    const bool tracked = ideas_.isTracked(row);
    switch (role) {
    case Qt::DisplayRole: return q(row.term);
    case Qt::AccessibleTextRole: return q(IdeasPanelText::rowLabel(row, tracked));
    case RowRole: return QVariant::fromValue(static_cast<qulonglong>(index.row()));
    case TrackedRole: return tracked;
    case PickedRole: return ideas_.picked().count(row.term) > 0;
    case RankTextRole:
        // A tracked term without a rank shows the dash here, so "new" is left to mean not tracked.
        return tracked ? q(IdeasPanelText::rankText(ideas_.inputs().tracked, row.term)) : QStringLiteral("new");
    case Qt::UserRole: {
        // The popularity as the delegate draws it: -1 none, -2 not measured.
        if (!row.pop) return -1;
        // The negative codes let one int carry three states: no popularity gives -1, a number
        // flagged as not measured gives -2, and a measured 34 gives 34. The paint code compares
        // against these same values.
        if (row.measured == false) return -2;
        return static_cast<int>(*row.pop);
    }
    default: return {};
    }
}

// The height must be the same for the whole list, because the view is set to uniform item sizes
// and does not measure rows one by one.
QSize IdeaRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {option.rect.width(), kRowHeight};
}

// The row is laid out from both ends and the term gets the middle. With a row from 0 to 300, inner
// runs from 12 to 288, the tick box from 12 to 26, the rank column from 248 to 288 and the bar
// from 212 to 240. A cell of 18 then covers 186 to 204, which leaves the term 34 to 182.
void IdeaRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const Theme& theme = Theme::of(option.widget);
    const bool tracked = index.data(IdeaListModel::TrackedRole).toBool();
    const bool picked = index.data(IdeaListModel::PickedRole).toBool();
    const int pop = index.data(Qt::UserRole).toInt();
    // The view hands the same painter to row after row, so the font, pen and render hint set here
    // have to be undone by the restore() at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);

    const QRectF rect = QRectF(option.rect).adjusted(6, 0, -6, 0);
    if (picked) {
        QPainterPath shape;
        shape.addRoundedRect(rect, 6, 6);
        painter->fillPath(shape, theme.tint(theme.accent));
    }
    const QRectF inner = rect.adjusted(6, 0, -6, 0);
    double x = inner.left();

    // A tracked idea is drawn ticked even when it is not picked, matching clickRow(), which
    // refuses to toggle it.
    paintTickBox(*painter, QRectF(x, inner.center().y() - 7, 14, 14), picked || tracked, !tracked, theme);
    x += 14 + 8;

    const QRectF trackedRect(inner.right() - kTrackedWidth, inner.top(), kTrackedWidth, inner.height());
    const QRectF barRect(trackedRect.left() - 8 - kBarWidth, inner.center().y() - kBarHeight / 2, kBarWidth, kBarHeight);

    QString cellText;
    QFont cellFont = Theme::asBody();
    QColor cellColour = theme.primary;
    if (pop == -1) {
        cellText = QStringLiteral("–");
        cellColour = theme.secondary;
    } else if (pop == -2) {
        cellText = QStringLiteral("no data");
        cellFont = Theme::asMicro();
        cellColour = theme.secondary;
    } else {
        cellText = QString::number(pop);
    }
    // Measured with the font chosen above, since "no data" uses a smaller one. The minimum of 18
    // keeps the term's width steady between short numbers, such as 7 and 34, as long as they are
    // narrower than that.
    const double cellWidth = std::max(18.0, static_cast<double>(QFontMetricsF(cellFont).horizontalAdvance(cellText)));
    const QRectF cellRect(barRect.left() - 8 - cellWidth, inner.top(), cellWidth, inner.height());

    // The term takes what is left, keeping the flexible spacer's 4 points.
    const QRectF termRect(x, inner.top(), std::max(0.0, cellRect.left() - 4 - x), inner.height());
    painter->setFont(Theme::asBody());
    painter->setPen(tracked ? theme.secondary : theme.primary);
    // Elided with the same font the painter was just given; measuring with another one would cut
    // the term too early or let it run into the popularity.
    const QString term = QFontMetricsF(Theme::asBody()).elidedText(index.data().toString(), Qt::ElideRight, termRect.width());
    painter->drawText(termRect, Qt::AlignLeft | Qt::AlignVCenter, term);

    painter->setFont(cellFont);
    painter->setPen(cellColour);
    painter->drawText(cellRect, Qt::AlignRight | Qt::AlignVCenter, cellText);

    // Bar and text must branch on the same codes: a negative code passed on to paintPopBar() would
    // be taken for a popularity.
    if (pop == -1) {
        paintPendingBar(*painter, barRect, theme);
    } else if (pop == -2) {
        QPainterPath capsule;
        capsule.addRoundedRect(barRect, kBarHeight / 2, kBarHeight / 2);
        painter->fillPath(capsule, quaternaryStyle(theme));
    } else {
        paintPopBar(*painter, barRect, pop, theme);
    }

    painter->setFont(Theme::asMicro());
    const QString rank = index.data(IdeaListModel::RankTextRole).toString();
    if (tracked) {
        const QFontMetricsF metrics(Theme::asMicro());
        const double textWidth = metrics.horizontalAdvance(rank);
        // The icon sits just left of the right-aligned rank. With a right edge of 288 and a rank
        // 16 wide, it starts at 288 - 16 - 2 - 11 = 259, ends at 270, and the text begins at 272.
        const double iconLeft = trackedRect.right() - textWidth - 2 - 11;
        const QRectF icon(iconLeft, trackedRect.center().y() - 5.5, 11, 11);
        paintBrandIcon(*painter, icon, BrandIcon::termTracked, BrandIconStyle::templateStyle, theme, theme.secondary);
        painter->setPen(theme.secondary);
    } else {
        painter->setPen(theme.accentText);
    }
    painter->drawText(trackedRect, Qt::AlignRight | Qt::AlignVCenter, rank);
    painter->restore();
}

// An empty close function is allowed and gives a header without a close button.
IdeasPanel::IdeasPanel(IdeasModel& model, std::function<void()> close, QWidget* parent)
    : QWidget(parent), model_(model) {
    auto* stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(buildHeader(std::move(close)));
    auto divider = [this] {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::HLine);
        line->setFixedHeight(1);
        return line;
    };
    stack->addWidget(divider());
    auto* form = buildForm();
    form->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(form);

    statusRow_ = new QWidget(this);
    auto* statusLayout = new QHBoxLayout(statusRow_);
    statusLayout->setContentsMargins(12, 0, 12, 8);
    statusLayout->setSpacing(6);
    busyBar_ = new ProgressLine(statusRow_);
    busyBar_->setRange(0, 0);
    busyBar_->setFixedSize(24, 6);
    statusLayout->addWidget(busyBar_);
    status_ = plainLabel(Theme::asCaption(), statusRow_);
    status_->setProperty("secondary", true);
    status_->setWordWrap(false);
    statusLayout->addWidget(status_, 1);
    stack->addWidget(statusRow_);

    // Page 0 is the list and page 1 the empty state; sync() switches by these numbers, so the
    // order of the two addWidget calls on the stack matters. The stack also has to exist before
    // buildEmpty(), which uses it as parent.
    results_ = new QStackedWidget(this);
    auto* listPage = new QWidget(results_);
    auto* listStack = new QVBoxLayout(listPage);
    listStack->setContentsMargins(0, 0, 0, 0);
    listStack->setSpacing(4);
    auto* countRow = new QHBoxLayout;
    countRow->setContentsMargins(12, 0, 12, 0);
    count_ = plainLabel(Theme::asMicro(), listPage);
    count_->setProperty("secondary", true);
    trackedCount_ = plainLabel(Theme::asMicro(), listPage);
    trackedCount_->setProperty("secondary", true);
    countRow->addWidget(count_);
    countRow->addStretch(1);
    countRow->addWidget(trackedCount_);
    listStack->addLayout(countRow);

    // Owned by the panel, because a view does not take over the model it is given. The same goes
    // for the delegate, which gets the list as its parent.
    rows_ = new IdeaListModel(model_, this);
    list_ = new QListView(listPage);
    list_->setModel(rows_);
    list_->setItemDelegate(new IdeaRowDelegate(list_));
    list_->setFrameShape(QFrame::NoFrame);
    list_->setUniformItemSizes(true);
    useKitScrollBars(list_);
    FocusRing::currentRow(list_, 6);
    FocusRing::oneTabStop(list_);
    // Lets eventFilter() see the key presses before the list does, so that Space can tick an idea.
    list_->installEventFilter(this);
    // Clicks and keys must not change the selection themselves: the model's picked set decides,
    // and sync() copies it into the selection model. That still works in this mode, which limits
    // the user and not the code.
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->viewport()->setAutoFillBackground(false);
    list_->setAutoFillBackground(false);
    list_->setContentsMargins(0, 0, 0, 0);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex& index) { clickRow(index.row()); });
    listStack->addWidget(list_, 1);
    results_->addWidget(listPage);
    results_->addWidget(buildEmpty());
    stack->addWidget(results_, 1);

    stack->addWidget(divider());
    auto* footer = buildFooter();
    footer->setContentsMargins(12, 12, 12, 12);
    stack->addWidget(footer);

    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Return), this);
    // The shortcut works while the focus is anywhere inside the panel and leaves the same keys
    // free for the rest of the window.
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // The shortcut does not go through the button, so it has to check the button's enabled
        // state itself.
        if (track_->isEnabled()) model_.doTrack(model_.toTrack());
    });

    connect(&model_, &IdeasModel::changed, this, &IdeasPanel::sync);
    restyle();
    // Fills the widgets for the first time; without it the panel would stay blank until the
    // model's next change.
    sync();
}

QWidget* IdeasPanel::buildHeader(std::function<void()> close) {
    auto* header = new QWidget(this);
    header->setFixedHeight(44);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(8);
    row->addWidget(new SymbolView("magnifyingglass", 14, &Theme::accent, header));
    auto* title = plainLabel(Theme::asEmphasis(), header);
    title->setText(QStringLiteral("Find keywords"));
    row->addWidget(title);
    row->addStretch(1);
    auto* hint = plainLabel(Theme::asMicro(), header);
    hint->setText(QStringLiteral("Ctrl+Alt+I"));
    hint->setProperty("secondary", true);
    row->addWidget(hint);
    // Without a function to call, the button would have nothing to do, and calling an empty
    // std::function throws.
    if (close) {
        auto* button = new SymbolButton("xmark", 12, 18, QStringLiteral("Close Find keywords"), header);
        connect(button, &QPushButton::clicked, this, [close = std::move(close)] { close(); });
        row->addWidget(button);
    }
    return header;
}

QWidget* IdeasPanel::buildForm() {
    auto* form = new QWidget(this);
    auto* rows = new QVBoxLayout(form);
    rows->setSpacing(10);

    auto* sourceRow = new QHBoxLayout;
    sourceRow->setSpacing(10);
    sourceRow->addWidget(caption(QStringLiteral("Source"), form));
    source_ = new ChoicePicker(form);
    source_->setAccessibleName(QStringLiteral("Source"));
    for (IdeaTool tool : {IdeaTool::hints, IdeaTool::suggest, IdeaTool::top}) source_->addItem(q(IdeaToolText::rawValue(tool)));
    // The separator takes an index of its own: the first three tools sit at 0 to 2, the line at 3
    // and rivals at 4. That is why the handler below reads the tool from the text and not from the
    // index.
    source_->insertSeparator(3);
    source_->addItem(q(IdeaToolText::rawValue(IdeaTool::rivals)));
    // activated comes from the user's choice and not from setCurrentText(), so sync() can set the
    // picker without calling back into the model. The genre picker relies on the same thing.
    connect(source_, &QComboBox::activated, this, [this](int) {
        if (auto tool = IdeaToolText::fromRawValue(source_->currentText().toStdString())) model_.setTool(*tool);
    });
    sourceRow->addWidget(source_);
    sourceRow->addStretch(1);
    rows->addLayout(sourceRow);

    auto* queryRow = new QHBoxLayout;
    queryRow->setSpacing(8);
    queryBox_ = new QFrame(form);
    queryBox_->setObjectName(QStringLiteral("queryBox"));
    queryBox_->setFixedHeight(26);
    auto* boxRow = new QHBoxLayout(queryBox_);
    boxRow->setContentsMargins(8, 0, 8, 0);
    boxRow->setSpacing(6);
    boxRow->addWidget(new SymbolView("magnifyingglass", 12, &Theme::secondary, queryBox_));
    query_ = new QLineEdit(queryBox_);
    query_->setFrame(false);
    query_->setFont(Theme::asBody());
    query_->installEventFilter(this);
    // textEdited is not sent for setText(), so the text sync() writes into the field does not
    // return to the model as if it had been typed.
    connect(query_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text.toStdString()); });
    // Return asks even while the Get button is disabled.
    connect(query_, &QLineEdit::returnPressed, this, [this] { model_.get(); });
    boxRow->addWidget(query_, 1);
    queryRow->addWidget(queryBox_, 1);
    // The query box and the genre picker share this row; sync() shows the genre for the top source
    // and the box for the others.
    genreCaption_ = caption(QStringLiteral("Genre"), form);
    queryRow->addWidget(genreCaption_);
    genre_ = new ChoicePicker(form);
    genre_->setAccessibleName(QStringLiteral("Genre"));
    connect(genre_, &QComboBox::activated, this, [this](int index) {
        // Entry 0 is "All genres" and means an empty genre, so entry 3 stands for genresShown_[2].
        // The position is used because the shown names are recapitalised and may differ from the
        // model's. genresShown_ is the list the picker was filled from, which keeps the two
        // aligned.
        model_.setGenre(index <= 0 ? std::string() : genresShown_[static_cast<std::size_t>(index - 1)]);
    });
    queryRow->addWidget(genre_, 1);
    get_ = new ActionButton(QStringLiteral("Get"), form);
    connect(get_, &QPushButton::clicked, this, [this] { model_.get(); });
    queryRow->addWidget(get_);
    rows->addLayout(queryRow);

    auto* popRow = new QHBoxLayout;
    popRow->setSpacing(10);
    popRow->addWidget(caption(QStringLiteral("Min pop."), form));
    // The labels follow the order of kPopStops, since the chosen index is used directly to look up
    // the stop; a stop of 0 reads "Any" and one of 20 would read "20+".
    QStringList stopLabels;
    for (std::int64_t stop : IdeasModel::kPopStops)
        stopLabels << (stop == 0 ? QStringLiteral("Any") : QStringLiteral("%1+").arg(stop));
    stops_ = new SegmentedChoice(stopLabels, form);
    stops_->setAccessibleDescription(QStringLiteral("Minimum popularity"));
    connect(stops_, &SegmentedChoice::chosen, this,
            [this](int index) { model_.setMinPop(IdeasModel::kPopStops[static_cast<std::size_t>(index)]); });
    popRow->addWidget(stops_);
    popRow->addStretch(1);
    rows->addLayout(popRow);

    score_ = new ActionButton(QStringLiteral("Score difficulty for the top 25"), ActionButton::Look::link, true, form);
    // The label states the same 25 that is passed here, so change both together.
    connect(score_, &QPushButton::clicked, this, [this] { model_.loadSuggest(25); });
    rows->addWidget(score_, 0, Qt::AlignLeft);
    return form;
}

// One page serves two situations: no ideas have been fetched, or there are ideas but none to show
// at the chosen popularity. The seed widgets belong to the first and "Show all" to the second;
// sync() decides which are visible.
QWidget* IdeasPanel::buildEmpty() {
    auto* page = new QWidget(results_);
    auto* stack = new QVBoxLayout(page);
    stack->setContentsMargins(16, 0, 16, 0);
    stack->setSpacing(10);
    stack->addStretch(1);
    auto* art = new BrandMotion(64, BrandIcon::emptyIdeas, QStringLiteral("tool-search"), false, page);
    art->setFixedSize(64, 64);
    stack->addWidget(art, 0, Qt::AlignHCenter);
    emptyTitle_ = plainLabel(Theme::asEmphasis(), page);
    emptyTitle_->setAlignment(Qt::AlignCenter);
    emptyTitle_->setWordWrap(true);
    stack->addWidget(emptyTitle_);
    seedHint_ = plainLabel(Theme::asCaption(), page);
    seedHint_->setText(QStringLiteral("Or start from words you already rank for:"));
    seedHint_->setProperty("secondary", true);
    seedHint_->setAlignment(Qt::AlignCenter);
    seedHint_->setWordWrap(true);
    stack->addWidget(seedHint_);
    seedRow_ = new QWidget(page);
    seedLayout_ = new QHBoxLayout(seedRow_);
    seedLayout_->setContentsMargins(0, 0, 0, 0);
    seedLayout_->setSpacing(6);
    // Needs seedRow_ and seedLayout_ from just above: the first is the chips' parent, the second
    // receives them.
    makeSeedChips();
    stack->addWidget(seedRow_, 0, Qt::AlignHCenter);
    showAll_ = new ActionButton(QStringLiteral("Show all"), ActionButton::Look::link, true, page);
    connect(showAll_, &QPushButton::clicked, this, [this] { model_.setMinPop(0); });
    stack->addWidget(showAll_, 0, Qt::AlignHCenter);
    stack->addStretch(1);
    return page;
}

QWidget* IdeasPanel::buildFooter() {
    auto* footer = new QWidget(this);
    auto* row = new QHBoxLayout(footer);
    row->setSpacing(8);
    footerStatus_ = plainLabel(Theme::asCaption(), footer);
    footerStatus_->setProperty("secondary", true);
    row->addWidget(footerStatus_);
    addedGroup_ = new QWidget(footer);
    auto* added = new QHBoxLayout(addedGroup_);
    added->setContentsMargins(0, 0, 0, 0);
    added->setSpacing(4);
    // The animated mark is used when its file can be found; otherwise a still symbol of the same
    // size takes its place, so the footer keeps its layout.
    if (MotionView::url(QStringLiteral("check-success"))) {
        auto* mark = new MotionView(QStringLiteral("check-success"), false, addedGroup_);
        mark->setFixedSize(16, 16);
        added->addWidget(mark);
    } else {
        added->addWidget(new SymbolView("checkmark.circle.fill", 16, &Theme::good, addedGroup_));
    }
    addedText_ = plainLabel(Theme::asCaption(), addedGroup_);
    added->addWidget(addedText_);
    row->addWidget(addedGroup_);
    row->addStretch(1);
    auto* track = new ActionButton(QString(), ActionButton::Look::accent, false, footer);
    track->setTrailing(QStringLiteral("Ctrl+↩"));
    track_ = track;
    track_->setDefault(true);
    // The set is asked for at the click, so it is the model's current one and not a list
    // remembered when the button was built.
    connect(track_, &QPushButton::clicked, this, [this] { model_.doTrack(model_.toTrack()); });
    row->addWidget(track_);
    return footer;
}

std::vector<QPushButton*> IdeasPanel::seedChips() const { return chips_; }

void IdeasPanel::makeSeedChips() {
    // Deleting a widget also takes it out of its layout and its parent, so no other cleanup is
    // needed. The pointers dangle until the clear() that follows.
    for (QPushButton* chip : chips_) delete chip;
    chips_.clear();
    // Remembers which seeds the chips stand for, so that sync() can tell whether they are out of
    // date.
    chipSeeds_ = model_.inputs().seeds;
    for (const auto& seed : chipSeeds_) {
        auto* chip = new ActionButton(q(seed), ActionButton::Look::chip, true, seedRow_);
        chip->setAccessibleName(QStringLiteral("Autocomplete for ") + q(seed));
        // The seed is captured by value because chipSeeds_ is replaced on the next rebuild. Tool
        // and query have to be set before get(), which takes no arguments and works from the
        // model's state.
        connect(chip, &QPushButton::clicked, this, [this, seed] {
            model_.setTool(IdeaTool::hints);
            model_.setQuery(seed);
            model_.get();
        });
        seedLayout_->addWidget(chip);
        chips_.push_back(chip);
    }
}

void IdeasPanel::clickRow(int index) {
    const auto& rows = rows_->rows();
    // Space with no current row arrives here as -1, which this check turns into no action.
    if (index < 0 || static_cast<std::size_t>(index) >= rows.size()) return;
    const IdeaRow& row = rows[static_cast<std::size_t>(index)];
    if (model_.isTracked(row)) return;
    model_.toggle(row);
}

void IdeasPanel::sync() {
    const IdeaTool tool = model_.tool();
    source_->setCurrentText(q(IdeaToolText::rawValue(tool)));
    const bool top = tool == IdeaTool::top;
    queryBox_->setVisible(!top);
    genreCaption_->setVisible(top);
    genre_->setVisible(top);
    // setText() moves the cursor to the end, so it is skipped when the field already matches the
    // model. Otherwise typing in the middle of a word would throw the cursor out of place at the
    // next sync.
    if (query_->text().toStdString() != model_.query()) query_->setText(q(model_.query()));
    const QString placeholder = q(IdeasPanelText::placeholder(tool));
    query_->setPlaceholderText(placeholder);
    query_->setAccessibleName(placeholder);

    // The count is checked as well because at the first run an empty genre list equals the empty
    // genresShown_, and "All genres" would not be added.
    if (genresShown_ != model_.genres() || genre_->count() == 0) {
        genresShown_ = model_.genres();
        genre_->clear();
        genre_->addItem(QStringLiteral("All genres"));
        for (const auto& g : genresShown_) genre_->addItem(capitalised(g));
    }
    const auto chosen = std::find(genresShown_.begin(), genresShown_.end(), model_.genre());
    // The shift by one makes room for "All genres": with games and music as genres, music is found
    // at 1 and selects entry 2. A genre that is not in the list falls back to entry 0.
    genre_->setCurrentIndex(model_.genre().empty() || chosen == genresShown_.end()
                                ? 0
                                : static_cast<int>(chosen - genresShown_.begin()) + 1);

    get_->setEnabled(model_.canGet());
    get_->setAccessibleName(QStringLiteral("Get ") + q(IdeaToolText::rawValue(tool)).toLower());
    const auto& popStops = IdeasModel::kPopStops;
    // A minimum that matches none of the stops leaves the control on its last choice.
    if (auto stop = std::find(popStops.begin(), popStops.end(), model_.minPop()); stop != popStops.end())
        stops_->setCurrent(static_cast<int>(stop - popStops.begin()));
    score_->setVisible(tool == IdeaTool::suggest && !model_.rows().empty());

    // The busy text (or the console's progress) hides the note without losing it.
    std::optional<std::string> line = model_.busy();
    // The console is optional, and its progress is consulted only when the model has no busy text
    // of its own.
    if (!line && model_.console()) line = model_.console()->progress();
    // Has to be taken before the note may fill the line; afterwards a plain note would also count
    // as busy and show the bar.
    const bool busy = line.has_value();
    if (!line) line = model_.note();
    statusRow_->setVisible(line.has_value());
    busyBar_->setVisible(busy);
    // The note can be selected and copied; the busy text cannot.
    status_->setTextInteractionFlags(busy ? Qt::NoTextInteraction : Qt::TextSelectableByMouse);
    // The busy text keeps to one line; a note wraps, so it reads whole in a narrow panel.
    status_->setWordWrap(!busy);
    status_->setText(line ? q(*line) : QString());

    // A tick redraws the list; the arrows go on from the same idea.
    const QString current = list_->currentIndex().data().toString();
    rows_->refresh();
    const auto& shown = rows_->rows();
    for (std::size_t i = 0; i < shown.size() && !current.isEmpty(); ++i) {
        // The row is found again by its term, because filtering or new results may have moved it.
        // If the term is gone, the list is left without a current row.
        if (q(shown[i].term) != current) continue;
        // NoUpdate moves the current row without touching the selection, which is rebuilt
        // separately below.
        list_->selectionModel()->setCurrentIndex(rows_->index(static_cast<int>(i)), QItemSelectionModel::NoUpdate);
        break;
    }
    // Picked rows read as selected to a screen reader; the list draws its ticks itself.
    QItemSelection picked;
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (model_.picked().count(shown[i].term) > 0)
            picked.select(rows_->index(static_cast<int>(i)), rows_->index(static_cast<int>(i)));
    // Replaces the whole selection in one step; an empty one clears it. A picked idea that is not
    // among the shown rows has no row to select, yet it stays picked in the model.
    list_->selectionModel()->select(picked, QItemSelectionModel::ClearAndSelect);
    std::size_t trackedShown = 0;
    for (const auto& row : shown) trackedShown += model_.isTracked(row) ? 1 : 0;
    count_->setText(q(IdeaToolText::found(tool, static_cast<std::int64_t>(shown.size()))));
    trackedCount_->setVisible(trackedShown > 0);
    trackedCount_->setText(QStringLiteral("%1 already tracked").arg(trackedShown));
    results_->setCurrentIndex(shown.empty() ? 1 : 0);

    // Chips are rebuilt only for different seeds, so an ordinary sync does not destroy a chip that
    // has the focus or is being pressed.
    if (chipSeeds_ != model_.inputs().seeds) makeSeedChips();
    // rows() is what was fetched and shown() what is left to list. With 12 rows fetched and none
    // shown at a minimum of 40, this is false, and the page reads "Nothing at 40+" and offers
    // "Show all".
    const bool noRows = model_.rows().empty();
    emptyTitle_->setText(noRows ? QStringLiteral("Pick a source, then Get")
                                : QStringLiteral("Nothing at %1+").arg(model_.minPop()));
    seedHint_->setVisible(noRows && !chips_.empty());
    seedRow_->setVisible(noRows && !chips_.empty());
    showAll_->setVisible(!noRows);
    // Comes after the possible rebuild, since new chips have not been fitted to the width yet.
    placeSeeds();

    // Taken once, so that the number on the button, its accessible name and its enabled state
    // agree.
    const auto toTrack = model_.toTrack();
    footerStatus_->setVisible(!model_.added());
    footerStatus_->setText(q(IdeasPanelText::footerStatus(model_)));
    addedGroup_->setVisible(model_.added().has_value());
    if (model_.added()) addedText_->setText(QStringLiteral("Tracked %1").arg(*model_.added()));
    track_->setText(QStringLiteral("Track %1").arg(toTrack.size()));
    track_->updateGeometry();
    track_->setAccessibleName(QStringLiteral("Track %1 keywords").arg(toTrack.size()));
    track_->setEnabled(!toTrack.empty());
}

// Sizes are measured against the panel's width less 32, the two side margins of 16 set in
// buildEmpty(). With a width of 300 the room is 268; chips of 100, 90 and 80 add up to 100, 196
// and 282, so the first two are shown and the third is hidden.
void IdeasPanel::placeSeeds() {
    // The widest arrangement that fits: all chips, the first two, the first.
    const int room = width() - 32;
    int used = 0;
    for (std::size_t i = 0; i < chips_.size(); ++i) {
        // The 6 is the layout's spacing, counted before each chip but the first; it must follow
        // the value set in buildEmpty().
        used += chips_[i]->sizeHint().width() + (i > 0 ? 6 : 0);
        // The first chip is shown even when it is too wide by itself, and no more than three are
        // shown however much room there is.
        chips_[i]->setVisible(i == 0 || (used <= room && i < 3));
        if (used > room) {
            // The loop stops here, so the chips it has not reached are hidden now; an earlier call
            // at a greater width may have left them visible.
            for (std::size_t j = i; j < chips_.size(); ++j) chips_[j]->setVisible(j == 0);
            break;
        }
    }
}

void IdeasPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Which chips fit depends on the width, and a resize brings no change from the model that
    // would run sync().
    placeSeeds();
}

void IdeasPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The sheets hold colours written out as text, so they do not follow a change of theme until
    // they are built again.
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

bool IdeasPanel::eventFilter(QObject* watched, QEvent* event) {
    // Space ticks the current idea as a click on its box does.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // Takes the same path as a mouse click, so tracked ideas are ignored here too.
            // Returning true keeps the list from handling the key a second time.
            clickRow(list_->currentIndex().row());
            return true;
        }
    }
    // The query box's border follows the field's focus.
    if (watched == query_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Qt does not evaluate a style sheet's property selectors again when the property changes,
        // so the unpolish and polish below are what make the new border appear.
        queryBox_->setProperty("focused", event->type() == QEvent::FocusIn);
        queryBox_->style()->unpolish(queryBox_);
        queryBox_->style()->polish(queryBox_);
    }
    // The focus events go on to the field itself; swallowing them would cost it its cursor.
    return QWidget::eventFilter(watched, event);
}

void IdeasPanel::restyle() {
    const Theme& theme = Theme::of(this);
    // HexArgb keeps the alpha channel, which a plain name() drops, so a translucent card or stroke
    // stays translucent.
    const QString card = theme.card.name(QColor::HexArgb);
    const QString stroke = theme.cardStroke.name(QColor::HexArgb);
    const QString sheet = QStringLiteral("QFrame#queryBox { background: %1; border: 0.5px solid %2; border-radius: 6px; }"
                                         "QFrame#queryBox[focused=\"true\"] { border: 1.5px solid %3; }"
                                         "QFrame#queryBox QLineEdit { background: transparent; color: %4; }"
                                         "QLabel { color: %4; } QLabel[secondary=\"true\"] { color: %5; }")
                              .arg(card, stroke, theme.accent.name(), theme.primary.name(),
                                   theme.secondary.name(QColor::HexArgb));
    // Setting a style sheet sends the widget a style change event, which arrives in changeEvent()
    // and may lead back here; applying a sheet only when it differs stops that from going round.
    setStyleSheetIfNew(this, sheet);
    // The label needs a sheet of its own because the panel's QLabel rule would give it the primary
    // colour; a widget's own sheet wins over its parent's.
    setStyleSheetIfNew(addedText_, QStringLiteral("color: %1;").arg(theme.goodText.name()));
}
