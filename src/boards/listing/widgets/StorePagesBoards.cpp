/*
 * Shows an app's screenshots, custom product pages and page tests, each in a view that fills
 * itself with a Loader. The Loader gets the feed's arguments and a function that makes a body
 * widget from the feed; the reload callback it passes along ends up behind the "Refresh" button.
 * Bodies are built in one go from the feed. The tabular ones use PlainTable, which needs its rows
 * added first and finish() called last. Screenshots are fetched separately, when an image is first
 * shown, on a small thread pool that the images share.
 */
#include "boards/listing/widgets/StorePagesBoards.h"

#include <QDesktopServices>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QThreadPool>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "boards/listing/StorePagesText.h"
#include "boards/listing/widgets/ListingPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/KitLook.h"
#include "ui/kit/Loader.h"
#include "ui/kit/RemoteImage.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Symbol.h"

namespace {

QFont headline() { return Theme::font(14, QFont::DemiBold); }

// The Ignored policy keeps the length of the text out of the column's width, so a long name is
// held to its cell and doesn't widen the table.
TextPiece* cellText(const std::string& text, QWidget* parent, QColor Theme::*color = &Theme::primary) {
    auto* piece = new TextPiece(qs(text), Theme::asBody(), role(color), parent);
    piece->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return piece;
}

// A badge whose colour follows the appearance.
Painted* badge(const std::string& text, std::function<QColor(const Theme&)> color, QWidget* parent) {
    const QString label = qs(text);
    // toSize() rounds to the nearest whole number, so the extra 1 keeps the width from falling
    // short: 40.4 becomes 41.4 and then 41, where it would otherwise end at 40. The label and the
    // colour function are copied into the painter, which runs long after this call.
    auto* piece = new Painted((badgeSize(label) + QSizeF(1, 0)).toSize(), [label, color](QPainter& p, const QRectF& r, const Theme& theme) {
        paintBadge(p, r, label, color(theme));
    }, parent);
    // The label is painted and not held by a text widget, so assistive tools need it as a name.
    piece->setAccessibleName(label);
    return piece;
}

// Colour and text are passed apart: the colour comes from the state as it is, possibly missing,
// while the caller picks what to show in its place, such as a dash.
Painted* stateBadge(const std::optional<std::string>& state, const std::string& text, QWidget* parent) {
    return badge(text, [state](const Theme& theme) { return stateColor(state, theme); }, parent);
}

QWidget* divider(QWidget* parent) {
    auto* line = new Painted({1, 1}, [](QPainter& p, const QRectF& r, const Theme& theme) {
        p.fillRect(r, faded(theme.secondary, 0.25));
    }, parent);
    // The piece starts out at a fixed 1 by 1. Lifting the width limits and letting it expand
    // sideways stretches it into a line, while the height stays at 1.
    line->setMinimumWidth(0);
    line->setMaximumWidth(QWIDGETSIZE_MAX);
    line->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return line;
}

// "Open": opens only an http or https address, in the desktop's browser.
class LinkPiece : public TextPiece {
public:
    LinkPiece(std::string url, QWidget* parent)
        : TextPiece("Open", Theme::asBody(), role(&Theme::accent), parent), url_(std::move(url)) {
        setCursor(Qt::PointingHandCursor);
        // The piece reads just "Open", so the help text is where the address can be seen before a
        // click.
        setHelp(this, url_);
    }

protected:
    // Tests the address again at the click, so the rule holds whoever created the piece. Strict
    // parsing makes a malformed address an invalid QUrl instead of a repaired one.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && StorePagesText::openable(url_))
            QDesktopServices::openUrl(QUrl(qs(url_), QUrl::StrictMode));
    }

private:
    std::string url_;
};

// A title line with the board's "Refresh" button at its end.
QWidget* titleLine(const QString& title, std::function<void()> refresh, int pad, QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(pad, pad, pad, pad);
    row->addWidget(new TextPiece(title, headline(), role(&Theme::primary), line));
    row->addStretch(1);
    auto* button = new ActionButton("Refresh", line);
    // The connection is bound to `line` and ends with it. An empty callback is allowed and makes
    // the button do nothing.
    QObject::connect(button, &QPushButton::clicked, line, [refresh] {
        if (refresh) refresh();
    });
    row->addWidget(button);
    return line;
}

// Columns of a fixed width, or flexible (0) sharing what is left.
struct Column {
    QString title;
    int width = 0;
};

// A grid with the column titles in row 0 and the added rows below. Call addRow for the rows in
// order, then finish() once.
class PlainTable : public QWidget {
public:
    PlainTable(std::vector<Column> columns, QWidget* parent) : QWidget(parent), columns_(std::move(columns)) {
        grid_ = new QGridLayout(this);
        grid_->setContentsMargins(12, 6, 12, 6);
        grid_->setHorizontalSpacing(10);
        grid_->setVerticalSpacing(6);
        for (int c = 0; c < int(columns_.size()); ++c) {
            auto* title = new TextPiece(columns_[size_t(c)].title, Theme::asMicro(), role(&Theme::secondary), this);
            title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
            grid_->addWidget(title, 0, c);
            // A fixed column gets a minimum width and no stretch, and flexible ones share the rest
            // equally. With widths 0, 60, 200 and 60 in a table 620 wide, the margins take 24, the
            // three gaps 30 and the fixed columns 320, which leaves 246 for the first.
            if (columns_[size_t(c)].width > 0) grid_->setColumnMinimumWidth(c, columns_[size_t(c)].width);
            grid_->setColumnStretch(c, columns_[size_t(c)].width > 0 ? 0 : 1);
        }
    }
    // Appends below the last row: with just the titles present rowCount() is 1, so the first call
    // fills row 1. There must be no more cells than columns, as the column is looked up by the
    // cell's index; with fewer, the rest of the row stays empty.
    void addRow(const std::vector<QWidget*>& cells) {
        const int row = grid_->rowCount();
        for (int c = 0; c < int(cells.size()); ++c) {
            // The cap completes the fixed width: the minimum alone would let a long badge widen
            // the column for the whole table.
            if (columns_[size_t(c)].width > 0) cells[size_t(c)]->setMaximumWidth(columns_[size_t(c)].width);
            grid_->addWidget(cells[size_t(c)], row, c, Qt::AlignLeft | Qt::AlignVCenter);
        }
        grid_->setRowMinimumHeight(row, 26);
    }
    // The row after the last one takes the spare height, which keeps the others together at the
    // top. Setting its stretch also makes it count in rowCount(), so a row added afterwards would
    // land below the gap.
    void finish() { grid_->setRowStretch(grid_->rowCount(), 1); }

private:
    std::vector<Column> columns_;
    QGridLayout* grid_;
};


}  // namespace

ShotImage::ShotImage(std::string url, QWidget* parent) : QWidget(parent), url_(std::move(url)) {
    // The size is fixed before anything is loaded, so the strip doesn't shift when images arrive.
    setFixedSize(180, 390);
    setAccessibleName(qs(url_));
}

ShotImage::~ShotImage() = default;

// One pool for all images, apart from Qt's global one, so slow downloads don't hold up other work
// there. At most four run at once and a fifth waits for a free thread. The pool is never deleted,
// as its destructor would wait for running downloads when the program ends.
QThreadPool& ShotImage::pool() {
    static QThreadPool* shared = [] {
        auto* made = new QThreadPool;  // lives as long as the program
        made->setMaxThreadCount(4);
        return made;
    }();
    return *shared;
}

// Starts the download when the image is first shown, not when it is created. requested_ is set
// once and not cleared, so hiding and showing again starts no second download, even if the first
// brought nothing. In a snapshot nothing is fetched and the placeholder stays.
void ShotImage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (requested_ || UiContext::of(this).snapshot) return;
    // The scheme needs its own test, because a relative address such as "a/b.png" is a valid QUrl.
    // An address turned away here leaves the placeholder.
    if (!QUrl(qs(url_), QUrl::StrictMode).isValid() || QUrl(qs(url_)).scheme().isEmpty()) return;
    requested_ = true;
    // The worker gets its own copy of the address and doesn't touch the widget, which may be
    // destroyed while the download runs.
    loading_ = QtConcurrent::run(&pool(), [url = url_] { return RemoteImage::fetch(url); });
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    // Runs on the widget's thread, and not at all once the widget is gone, since the watcher is
    // its child. A failed download leaves image_ null, yet finished() is still emitted, so it
    // means "done" and not "loaded".
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        std::optional<QImage> image = watcher->result();
        watcher->deleteLater();
        if (image) image_ = *image;
        update();
        emit finished();
    });
    // Set after connecting, so that a download that ends at once can't be missed.
    watcher->setFuture(loading_);
}

void ShotImage::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const Theme& theme = Theme::of(this);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(shape);
    if (image_.isNull()) {
        painter.fillPath(shape, faded(theme.secondary, 0.18));
        return;
    }
    // Fits the whole image inside the frame without cropping: one of 400 by 400 becomes 180 by 180
    // and, once centred, starts 105 below the top of the 390 high frame.
    QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(QRectF(rect()).center());
    painter.drawImage(target, image_);
}

// One block for each version, with a strip of images for each of its sets. The strips scroll
// sideways on their own, while the blocks together sit in the outer scroller.
ShotsBody::ShotsBody(const ShotsFeed& feed, const std::string& locale, std::function<void()> refresh, QWidget* parent)
    : QWidget(parent) {
    // Without a parent the context is looked up from this widget itself.
    const UiContext context = UiContext::of(parent ? parent : this);
    auto* content = new QWidget;
    auto* stack = columnLayout(content, 20, 16);
    stack->addWidget(titleLine(qs("Locale " + locale), std::move(refresh), 0, content));
    // A feed without versions gives an empty list, and so just the title line. The list made by
    // value_or lives until the loop ends.
    for (const ShotVersion& version : feed.versions.value_or(std::vector<ShotVersion>{})) {
        auto* block = new QWidget(content);
        auto* blockColumn = columnLayout(block, 8);
        auto* head = new QWidget(block);
        auto* headRow = new QHBoxLayout(head);
        headRow->setContentsMargins(0, 0, 0, 0);
        headRow->addWidget(new TextPiece(qs("Version " + version.version.value_or("")), Theme::font(17, QFont::Medium),
                                         role(&Theme::primary), head));
        headRow->addWidget(stateBadge(version.state, version.state.value_or(""), head));
        headRow->addStretch(1);
        blockColumn->addWidget(head);
        if (version.sets.empty())
            blockColumn->addWidget(new TextPiece("No screenshots in this locale (falls back to the primary)",
                                                 Theme::asBody(), role(&Theme::secondary), block));
        for (const ShotSet& set : version.sets) {
            blockColumn->addWidget(new TextPiece(qs(set.display), Theme::asCaption(), role(&Theme::secondary), block));
            // Has no parent yet; the scroll area becomes its owner in setWidget below.
            auto* strip = new QWidget;
            auto* stripRow = rowLayout(strip, 10);
            for (const std::string& url : set.images) stripRow->addWidget(new ShotImage(url, strip));
            stripRow->addStretch(1);
            auto* across = new QScrollArea(block);
            across->setFrameShape(QFrame::NoFrame);
            across->setWidgetResizable(true);
            across->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            // A snapshot shows no bar and reserves no room for one, so the strip is exactly 390
            // high; otherwise the bar's own height is added, 402 for a bar of 12.
            if (context.snapshot) across->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            useKitScrollBars(across);
            // Comes after the strip's layout is set up, as QScrollArea requires for the content to
            // be visible.
            across->setWidget(strip);
            // Room for the bar under the shots, so showing it never clips them.
            across->setFixedHeight(390 + (context.snapshot ? 0 : across->horizontalScrollBar()->sizeHint().height()));
            blockColumn->addWidget(across);
        }
        stack->addWidget(block);
    }
    stack->addStretch(1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makeScroller(content, context, this));
}

CPPBody::CPPBody(const CPPFeed& feed, std::function<void()> refresh, QWidget* parent) : QWidget(parent) {
    auto* stack = columnLayout(this, 0);
    // Missing pages count as none, so the title then reads "0 custom product pages" above an empty
    // table.
    const std::vector<CPPPage> pages = feed.pages.value_or(std::vector<CPPPage>{});
    stack->addWidget(titleLine(QString::number(pages.size()) + " custom product pages", std::move(refresh), 12, this));
    stack->addWidget(divider(this));
    auto* table = new PlainTable({{"Page", 0}, {"Visible", 60}, {"Latest version", 200}, {"Link", 60}}, this);
    for (const CPPPage& page : pages) {
        const bool visible = page.visible.value_or(false);
        auto* eye = new Painted({16, 16}, [visible](QPainter& p, const QRectF& r, const Theme& theme) {
            paintSymbol(p, r, visible ? "eye" : "eye.slash", theme.secondary);
        }, table);
        eye->setAccessibleName(visible ? "eye" : "eye.slash");
        std::optional<std::string> latest = StorePagesText::latestVersion(page.versions);
        // The address is read without a further test, so openable must be false for a missing one.
        // In that case an empty widget takes the fourth cell.
        QWidget* link = StorePagesText::openable(page.url) ? static_cast<QWidget*>(new LinkPiece(*page.url, table))
                                                            : new QWidget(table);
        table->addRow({cellText(page.name.value_or("–"), table), eye, stateBadge(latest, latest.value_or("–"), table),
                       link});
    }
    table->finish();
    stack->addWidget(table, 1);
    // The lab list appears only if it has entries. Both it and the table have a stretch of 1, so
    // they share the spare height equally.
    if (feed.lab && !feed.lab->empty()) stack->addWidget(new LabList("Lab CPP tests", *feed.lab, this), 1);
}

PPOBody::PPOBody(const PPOFeed& feed, std::function<void()> refresh, QWidget* parent) : QWidget(parent) {
    auto* stack = columnLayout(this, 0);
    stack->addWidget(titleLine("Product page optimization", std::move(refresh), 12, this));
    stack->addWidget(divider(this));
    auto* table = new PlainTable(
        {{"Test (App Store Connect)", 0}, {"State", 190}, {"Traffic", 60}, {"Start", 90}, {"End", 90}}, this);
    // A missing state still gets a badge: it reads "–" and is coloured by stateColor for no state.
    for (const ASCExperiment& experiment : feed.asc.value_or(std::vector<ASCExperiment>{}))
        table->addRow({cellText(StorePagesText::experimentTitle(experiment), table),
                       stateBadge(experiment.state, experiment.state.value_or("–"), table),
                       cellText(StorePagesText::trafficCell(experiment.trafficProportion), table),
                       cellText(StorePagesText::dateCell(experiment.startDate), table),
                       cellText(StorePagesText::dateCell(experiment.endDate), table)});
    table->finish();
    stack->addWidget(table, 1);
    if (feed.lab && !feed.lab->empty()) stack->addWidget(new LabList("Lab registry", *feed.lab, this), 1);
}

// The lower section that the custom page and optimization bodies share. They create it only for a
// list with entries, so the heading doesn't stand over an empty table.
LabList::LabList(const std::string& title, const std::vector<LabTest>& tests, QWidget* parent) : QWidget(parent) {
    auto* stack = columnLayout(this, 6);
    stack->addWidget(divider(this));
    auto* heading = new TextPiece(qs(title), headline(), role(&Theme::primary), this);
    auto* headingRow = new QHBoxLayout;
    headingRow->setContentsMargins(12, 6, 12, 0);
    headingRow->addWidget(heading);
    headingRow->addStretch(1);
    stack->addLayout(headingRow);
    auto* table = new PlainTable({{"Test", 0}, {"Status", 80}, {"Apple result", 260}, {"Dates", 170}}, this);
    for (const LabTest& test : tests) {
        // Worked out once per row and copied into the badge's colour function, which then picks
        // the colour from the current theme at each paint.
        const bool running = StorePagesText::running(test.status);
        TextPiece* name = cellText(test.name.value_or(test.id), table);
        // Names may take a second line, unlike the other cells, which stay at one.
        name->setMaxLines(2);
        table->addRow({name,
                       badge(test.status.value_or("–"),
                             [running](const Theme& theme) { return running ? theme.good : theme.secondary; }, table),
                       cellText(StorePagesText::appleResultCell(test.appleResult), table,
                                test.appleResult ? &Theme::primary : &Theme::secondary),
                       cellText(StorePagesText::datesCell(test), table, &Theme::secondary)});
    }
    table->finish();
    // Keeps some rows in view when the table above competes for the height.
    table->setMinimumHeight(160);
    stack->addWidget(table, 1);
}

namespace {

// Makes the loader cover the whole view. The view must not have a layout yet, as Qt refuses a
// second one.
void fill(QWidget* view, QWidget* loader) {
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(loader);
}

}  // namespace

// The country code is turned into a locale once, and the same value goes into the request and the
// title. The function copies it because the Loader may call it after this constructor has
// returned.
ShotsView::ShotsView(const AppRow& app, const std::string& cc, QWidget* parent, FeedRunner* runner) : QWidget(parent) {
    const std::string locale = StorePagesText::ccLocale(cc);
    fill(this, new Loader<ShotsFeed>(
                   {"shots", app.id, locale}, "feed.py",
                   [locale](const ShotsFeed& feed, std::function<void()> reload) -> QWidget* {
                       return new ShotsBody(feed, locale, std::move(reload));
                   },
                   this, runner));
}

// Needs no more than the app's id, so the function that makes the body captures nothing. The
// runner is handed on to the Loader as it came.
CPPView::CPPView(const AppRow& app, QWidget* parent, FeedRunner* runner) : QWidget(parent) {
    fill(this, new Loader<CPPFeed>(
                   {"cpp", app.id}, "feed.py",
                   [](const CPPFeed& feed, std::function<void()> reload) -> QWidget* {
                       return new CPPBody(feed, std::move(reload));
                   },
                   this, runner));
}

PPOView::PPOView(const AppRow& app, QWidget* parent, FeedRunner* runner) : QWidget(parent) {
    fill(this, new Loader<PPOFeed>(
                   {"ppo", app.id}, "feed.py",
                   [](const PPOFeed& feed, std::function<void()> reload) -> QWidget* {
                       return new PPOBody(feed, std::move(reload));
                   },
                   this, runner));
}
