/*
 * Builds the keywords screen and keeps it in step with a KeywordsController, which holds the
 * state. Widget signals call the controller; its changed and rowsChanged signals come back to
 * sync() and syncRows(), which push the state into the widgets. The ideas panel and its model
 * exist while the inspector is open or fading out, and sit in either a docked column or a floating
 * frame. Four Presence objects run the fades, and the last one to settle after closing lets
 * dropClosedPanel() remove the panel. The controller starts on the first show, not on
 * construction.
 */
#include "boards/keywords/widgets/KeywordsView.h"

#include <cmath>

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QPainter>
#include <QResizeEvent>
#include <QVBoxLayout>

#include "boards/keywords/IdeasModel.h"
#include "boards/keywords/KeywordsLayout.h"
#include "boards/keywords/RankChecker.h"
#include "boards/keywords/widgets/IdeasPanel.h"
#include "boards/keywords/widgets/KeywordTable.h"
#include "boards/keywords/widgets/KeywordTiles.h"
#include "boards/keywords/widgets/KeywordsBanners.h"
#include "boards/keywords/widgets/KeywordsBar.h"
#include "boards/keywords/widgets/KeywordsMotion.h"
#include "boards/keywords/widgets/TermEditSheet.h"
#include "boards/keywords/widgets/KeywordsPlaceholders.h"
#include "boards/keywords/widgets/RatingTile.h"
#include "base/Marks.h"
#include "ui/kit/FirstPaint.h"
#include "ui/kit/Theme.h"

namespace {

// The floating panel's window-coloured backing with a line along its
// leading and top edges.
class FloatingFrame : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const Theme& theme = Theme::of(this);
        painter.fillRect(rect(), theme.windowBackground);
        painter.fillRect(QRect(0, 0, 1, height()), theme.cardStroke);
        painter.fillRect(QRect(0, 0, width(), 1), theme.cardStroke);
    }
};

class Divider : public QFrame {
public:
    using QFrame::QFrame;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Theme::of(this).cardStroke);
    }
};

}  // namespace

// The floating panel's shadow, faded with the panel as it comes and goes.
class KeywordsView::FadingShadow : public QGraphicsDropShadowEffect {
public:
    using QGraphicsDropShadowEffect::QGraphicsDropShadowEffect;
    // The opacity is not a property of the base effect, so it has to ask for a repaint itself.
    void setOpacity(double opacity) {
        opacity_ = opacity;
        update();
    }

protected:
    // The base draw() paints the shadow and the panel itself, so the opacity set here fades both.
    // It multiplies the painter's own opacity, and save() and restore() keep the change from
    // reaching later drawing.
    void draw(QPainter* painter) override {
        painter->save();
        painter->setOpacity(painter->opacity() * opacity_);
        QGraphicsDropShadowEffect::draw(painter);
        painter->restore();
    }

private:
    double opacity_ = 1;
};

KeywordsView::KeywordsView(AppRow app, std::string cc, std::string query, std::optional<KeywordsPreview> preview,
                           Deps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
    // A caller may supply its own hook. The default must be in place before the controller is
    // built below, since the controller is handed deps_.controller there. The QPointer covers a
    // view that is destroyed before the callback runs.
    if (!deps_.controller.afterFirstPaint)
        deps_.controller.afterFirstPaint = [this](std::function<void()> work) {
            QPointer<KeywordsView> self(this);
            whenPainted(this, [self, work = std::move(work)] {
                if (self) afterNextPaint(self->window(), work);
            });
        };
    controller_ = new KeywordsController(std::move(app), std::move(cc), std::move(query), std::move(preview),
                                         deps_.controller, this);
    // The view has no size from its layout yet, so the width comes from the UI context;
    // resizeEvent() replaces it later.
    controller_->setBoardWidth(UiContext::of(this).boardWidth);

    auto* screen = new QHBoxLayout(this);
    screen->setContentsMargins(0, 0, 0, 0);
    screen->setSpacing(0);

    main_ = new QWidget(this);
    column_ = new QVBoxLayout(main_);
    column_->setSpacing(12);
    bar_ = new KeywordsBar(*controller_, deps_.controller.bridge == nullptr, main_);
    // On a very narrow board the bar's trailing items are cut rather than widening the board.
    bar_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column_->addWidget(bar_);
    adsBanner_ = new KeywordsAdsBanner([this] { controller_->bannerNotNow(); },
                                       [this] {
                                           if (deps_.openSignIn) deps_.openSignIn();
                                       },
                                       main_);
    column_->addWidget(adsBanner_);
    actionBanner_ = new KeywordsActionBanner([this] { controller_->dismissActionError(); }, main_);
    column_->addWidget(actionBanner_);

    loadError_ = new KeywordsLoadError([this] { controller_->retryLoad(); }, main_);
    column_->addWidget(loadError_, 1);
    placeholderClass_ = widthClass(controller_->boardWidth());
    placeholder_ = new KeywordsSkeleton(placeholderClass_, main_);
    column_->addWidget(placeholder_, 1);

    top10_ = new Top10Tile;
    popularity_ = new PopularityTile;
    connect(popularity_, &PopularityTile::refreshRequested, controller_,
            [this](bool force) { controller_->refreshPopularity(force); });
    connect(popularity_, &PopularityTile::signInRequested, controller_, [this] { controller_->bannerBack(); });
    rating_ = new RatingTile(controller_->cc());
    if (!controller_->frozen()) rating_->setPopoverSource(controller_->app().id, deps_.controller.feeds);
    connect(rating_, &RatingTile::retryRequested, controller_, [this] { controller_->loadRating(false); });
    connect(rating_, &RatingTile::popoverShown, controller_, [this](bool shown) { controller_->setShowRatings(shown); });
    tiles_ = new KeywordTilesRow(top10_, popularity_, rating_, main_);
    column_->addWidget(tiles_);

    table_ = new KeywordTable(controller_->app().id, controller_->cc());
    area_ = new KeywordTableArea(table_, controller_->cc(), main_);
    column_->addWidget(area_, 1);
    // The source is set before the inspector opens, so a panel built by that opening starts on the
    // right tool. The handler for typing your own keeps the same order.
    connect(area_, &KeywordTableArea::findKeywords, controller_, [this] {
        controller_->setIdeasSource(IdeaTool::suggest);
        controller_->setInspector(true);
    });
    connect(area_, &KeywordTableArea::typeYourOwn, controller_, [this] {
        controller_->setIdeasSource(IdeaTool::hints);
        controller_->setInspector(true);
    });
    // Both filters are emptied because the empty state quotes just one of them, and the other
    // could still hide rows.
    connect(area_, &KeywordTableArea::clearFilters, controller_, [this] {
        controller_->setFilter("");
        controller_->setTagFilter("");
    });
    connect(table_, &KeywordTable::keywordsSelected, controller_,
            [this](std::set<std::string> keywords) { controller_->setSelection(std::move(keywords)); });
    connect(table_, &KeywordTable::sortRequested, controller_,
            [this](std::vector<KWSort> sort) { controller_->setSort(std::move(sort)); });
    connect(table_, &KeywordTable::editRequested, controller_, [this](TermEdit edit) { controller_->edit(edit); });
    connect(table_, &KeywordTable::commandRequested, controller_,
            [this](std::string label, std::vector<std::string> command) { controller_->run(label, command); });
    screen->addWidget(main_, 1);

    divider_ = new Divider(this);
    divider_->setFixedWidth(1);
    screen->addWidget(divider_);
    dock_ = new QWidget(this);
    dock_->setFixedWidth(static_cast<int>(KeywordsLayout::kPanel));
    auto* dockColumn = new QVBoxLayout(dock_);
    dockColumn->setContentsMargins(0, 0, 0, 0);
    screen->addWidget(dock_);

    // The frame is a child of main_ but in no layout, so it lies over the column without taking
    // room in it. placeFloating() sets its geometry by hand.
    float_ = new FloatingFrame(main_);
    auto* floatColumn = new QVBoxLayout(float_);
    // The one-pixel margins at the left and top leave bare the two lines that FloatingFrame paints
    // there.
    floatColumn->setContentsMargins(1, 1, 0, 0);
    shadow_ = new FadingShadow(float_);
    shadow_->setColor(QColor(0, 0, 0, 46));
    shadow_->setBlurRadius(28);
    shadow_->setOffset(-2, 0);
    float_->setGraphicsEffect(shadow_);
    float_->hide();
    // Without a layout of its own the floating frame isn't told when main_ changes size; the
    // filter catches that.
    main_->installEventFilter(this);

    // The banners fade as their rule changes; the inspector fades in as it
    // opens, the docked one rising the slide distance into place, the
    // floating one coming in from the trailing edge.
    const int smooth = motionMillis(Theme::motion.smooth.response);
    const int gentle = motionMillis(Theme::motion.gentle.response);
    // These callbacks read the member that is being assigned here. That works because the Presence
    // constructor doesn't call its step; the first call comes from setShown(), once the member is
    // set.
    adsFade_ = new Presence(smooth, QEasingCurve::OutCubic, [this](double v) { fadeWidget(adsBanner_, v, adsFade_->shown()); }, this);
    actionFade_ = new Presence(smooth, QEasingCurve::OutCubic, [this](double v) { fadeWidget(actionBanner_, v, actionFade_->shown()); }, this);
    dockFade_ = new Presence(gentle, QEasingCurve::OutCubic, [this](double v) {
        fadeWidget(dock_, v, dockFade_->shown());
        // isVisibleTo() tells whether the dock would show if this view did. isVisible() would be
        // false until the view itself is shown, and the divider would be hidden during the first
        // sync.
        divider_->setVisible(dock_->isVisibleTo(this));
        dock_->layout()->setContentsMargins(0, static_cast<int>(std::lround(Theme::motion.slide * (1 - v))), 0, 0);
    }, this);
    // fadeWidget() isn't used here: a widget holds one graphics effect, and setting an opacity
    // effect would delete the shadow that shadow_ points to. The frame fades through the shadow
    // effect and slides through placeFloating().
    floatFade_ = new Presence(gentle, QEasingCurve::OutCubic, [this](double v) {
        shadow_->setOpacity(v);
        float_->setVisible(v > 0 || floatFade_->shown());
        placeFloating();
    }, this);
    dockFade_->settled = [this] { dropClosedPanel(); };
    floatFade_->settled = [this] { dropClosedPanel(); };

    connect(controller_, &KeywordsController::changed, this, &KeywordsView::sync);
    connect(controller_, &KeywordsController::rowsChanged, this, &KeywordsView::syncRows);
    // The view isn't visible yet, so animates() is false and these first calls put every fade
    // straight at its end value.
    sync();
    syncRows();
}

// Left alone, the panel would be destroyed with the other child widgets in the QWidget destructor,
// which runs after this class's members are gone, so it would outlive the model it refers to.
KeywordsView::~KeywordsView() {
    delete panel_;  // before the model it draws
    panel_ = nullptr;
}

// start() runs once in the life of the view, while shown() runs at each show and pairs with
// hidden() in hideEvent().
void KeywordsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!started_) {
        started_ = true;
        controller_->start();
    }
    controller_->shown();
}

void KeywordsView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    controller_->hidden();
}

void KeywordsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    controller_->setBoardWidth(width());
}

// The resize is just observed; the event goes on to main_ as usual.
bool KeywordsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == main_ && event->type() == QEvent::Resize) placeFloating();
    return QWidget::eventFilter(watched, event);
}

void KeywordsView::syncRows() {
    if (!rowsNoted_ && !controller_->derived().rows.empty()) {
        rowsNoted_ = true;
        // Once the table has painted them, as a stock table's rows count.
        afterFirstPaint(table_->viewport(), [] { Marks::note("rows"); });
    }
    area_->setContent(controller_->derived().rows, controller_->rows(), controller_->filter(),
                      controller_->tagFilter());
}

// Runs on every change the controller reports, so each step has to be harmless when repeated with
// the same state. The rows are left to syncRows(), which has its own signal.
void KeywordsView::sync() {
    const KeywordsController& c = *controller_;
    const double width = c.boardWidth();
    const int margin = static_cast<int>(KeywordsLayout::margin(width));
    column_->setContentsMargins(margin, 10, margin, 14);
    bar_->sync();

    adsBanner_->setBoardWidth(width);
    adsFade_->setShown(c.showBanner(), animates());
    // A leaving banner keeps its last message while it fades.
    const std::optional<std::string> message = c.actionMessage();
    if (message) actionBanner_->setMessage(*message);
    actionFade_->setShown(message.has_value(), animates());

    const bool board = c.board().has_value();
    // With a board present neither the load error nor the skeleton shows, even if a later load
    // failed. Without one, the error replaces the skeleton, so at most one of the three fills the
    // column.
    loadError_->setVisible(!board && c.loadError());
    if (c.loadError()) loadError_->setMessage(*c.loadError());
    // A skeleton takes its width class in its constructor only, so crossing into another class
    // means building a new one. The old one is deleted after the layout has let go of it.
    if (widthClass(width) != placeholderClass_) {
        placeholderClass_ = widthClass(width);
        auto* fresh = new KeywordsSkeleton(placeholderClass_, main_);
        column_->replaceWidget(placeholder_, fresh);
        delete placeholder_;
        placeholder_ = fresh;
    }
    placeholder_->setVisible(!board && !c.loadError());
    // With nothing tracked the tiles are hidden, but the area stays visible, because it shows the
    // empty state.
    tiles_->setVisible(board && !c.derived().rows.empty());
    area_->setVisible(board);
    rating_->setState(c.ratingState());
    // The inputs below read through c.board(), which holds a value only inside this branch.
    if (board) {
        top10_->setStats(c.derived().stats);
        PopularityInputs inputs;
        inputs.stats = c.derived().stats;
        inputs.connected = c.connected() == true;
        inputs.resolving = c.resolving();
        inputs.previewResolving = c.preview() && c.preview()->resolving;
        inputs.bannerDismissed = c.bannerDismissed();
        inputs.boardWidth = width;
        inputs.popularityMonth = c.board()->popularityMonth;
        if (deps_.ideasConsole) inputs.progress = deps_.ideasConsole->progress();
        popularity_->setInputs(inputs);
        tiles_->setBoardWidth(width);
        table_->setFlashes(c.flashes());
        table_->setResolving(c.resolving());
        table_->setSortOrder(c.sort());
        table_->setSelectedKeywords(c.selection());
        table_->setTableWidth(c.tableWidth());
    }
    placeInspector();
    // sync() runs many times during one edit. Comparing the id stored on the sheet opens a sheet
    // once for each edit and leaves the one being typed in alone.
    if (c.editing() && (!sheet_ || sheet_->property("editId").toUuid() != c.editing()->id)) openSheet();
}

// Makes the model and panel if there are none; otherwise it just passes on the board's latest data
// and ignores host. Moving an existing panel to another host is left to placeInspector().
void KeywordsView::ensurePanel(QWidget* host) {
    const KWDerived& derived = controller_->derived();
    const bool connected = controller_->connected() == true;
    if (panel_) {
        // One panel for as long as it is open: its text, results and scroll stay.
        ideas_->setBoard(derived.tracked(), derived.seeds, connected);
        return;
    }
    IdeaTool tool = controller_->ideasSource();
    IdeasModel::Inputs inputs;
    inputs.app = controller_->app().id;
    inputs.cc = controller_->cc();
    inputs.tracked = derived.tracked();
    inputs.seeds = derived.seeds;
    inputs.connected = connected;
    // The model keeps this callback, so it holds a guarded pointer and does nothing once the
    // controller is gone.
    QPointer<KeywordsController> owner(controller_);
    inputs.track = [owner](const std::vector<std::string>& terms, std::function<void(bool)> done) {
        if (owner) owner->track(terms, std::move(done));
    };
    // The panel is built on a reference to this model, so the model has to come first.
    ideas_ = std::make_unique<IdeasModel>(std::move(inputs), deps_.ideasConsole, deps_.controller.feeds);
    ideas_->setTool(tool);
    if (controller_->preview() && controller_->preview()->ideas) ideas_->applyPreview(*controller_->preview()->ideas);
    // Connected after the tool and preview are applied, so that setting up the model doesn't write
    // back to the controller.
    connect(ideas_.get(), &IdeasModel::changed, controller_,
            [this] { controller_->setIdeasSource(ideas_->tool()); });
    // Made in its place: moving a built panel restyles every piece of it.
    panel_ = new IdeasPanel(*ideas_, [this] { controller_->setInspector(false); }, host);
}

void KeywordsView::consoleChanged() {
    controller_->consoleChanged();
    if (ideas_) ideas_->consoleChanged();
}

// Picks the host for the panel, moves the panel there if needed and sends both fades their
// targets. At most one target is shown; when the inspector is closed both are hidden.
void KeywordsView::placeInspector() {
    const bool open = controller_->inspectorOpen();
    const bool docked = controller_->inspectorDocked();
    // Opening and closing move; crossing the docking width does not.
    const bool animate = openShown_ && *openShown_ != open && animates();
    openShown_ = open;
    if (open) {
        QWidget* host = docked ? dock_ : static_cast<QWidget*>(float_);
        ensurePanel(host);
        if (ideas_->tool() != controller_->ideasSource()) ideas_->setTool(controller_->ideasSource());
        // A negative index means the panel is new or sits in the other host, after the board
        // crossed the docking width. setParent() hides a widget, so show() has to follow.
        if (host->layout()->indexOf(panel_) < 0) {
            if (panel_->parentWidget() != host) panel_->setParent(host);
            host->layout()->addWidget(panel_);
            panel_->show();
        }
    }
    dockFade_->setShown(open && docked, animate);
    floatFade_->setShown(open && !docked, animate);
    // setShown() returns early when the state is unchanged, yet the board width may be different,
    // so the frame is placed again here.
    if (open && !docked) placeFloating();
}

void KeywordsView::dropClosedPanel() {
    // Either fade can settle first, and the panel may still be visible in the other host. It is
    // kept until both values are 0, and also when the inspector has been reopened in the meantime.
    if (!panel_ || controller_->inspectorOpen() || dockFade_->value() > 0 || floatFade_->value() > 0) return;
    // The panel's state lives while it is shown; its own close button may
    // be what is running now, so it goes once the event is done.
    panel_->hide();
    panel_->deleteLater();
    panel_ = nullptr;
    // The model leaves the unique_ptr without being destroyed at once. Its deferred deletion is
    // queued after the panel's, so the panel goes first, and ideas_ is empty for the next
    // ensurePanel().
    ideas_.release()->deleteLater();
}

// Changes made while the view is hidden land at once instead of running unseen.
bool KeywordsView::animates() const { return isVisible() && UiContext::of(this).animates(); }

void KeywordsView::placeFloating() {
    if (!float_->isVisible()) return;
    const int width = static_cast<int>(KeywordsLayout::floatingWidth(controller_->boardWidth()));
    // It reaches the window's trailing and bottom edges, past the page
    // margins, and comes in from beyond the trailing edge.
    const int top = bar_->geometry().bottom() + 1 + 12;
    // away is the part of the width still beyond the trailing edge. With main_ 900 wide, a panel
    // of 400 and a fade value of 0.25, away is 300 and the left edge is 900 - 400 + 300 = 800; at
    // value 1 it is 500.
    const int away = static_cast<int>(std::lround(width * (1 - floatFade_->value())));
    float_->setGeometry(main_->width() - width + away, top, width, main_->height() - top);
    // A sibling created later, such as a rebuilt skeleton, is stacked above the frame until this
    // raises it again.
    float_->raise();
}

// Needs an edit in progress, since it dereferences editing(); sync() checks that before calling.
void KeywordsView::openSheet() {
    if (sheet_) sheet_->close();
    const TermEdit edit = *controller_->editing();
    auto* sheet = new TermEditSheet(edit, controller_->derived().tags, this);
    sheet->setProperty("editId", edit.id);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    connect(sheet, &TermEditSheet::done, controller_,
            [this](std::optional<std::vector<std::string>> command) { controller_->finishEdit(std::move(command)); });
    sheet_ = sheet;
    // open() returns at once, so the outcome arrives later through the done signal, and the sheet
    // deletes itself when it closes.
    sheet->open();
}
