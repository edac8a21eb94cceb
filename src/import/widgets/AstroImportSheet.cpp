/*
 * Draws the import sheet as one page whose content is swapped whenever the importer's phase
 * changes. Signals from the model lead to render(), which retires the old content and builds the
 * widget for the current stage; while an import runs, it only updates the bar and the text.
 * Buttons call the model or the dismiss callback and never change the page themselves, so what is
 * shown follows from the model's state. Showing the sheet, or changing the source while it is
 * visible, asks the model for a preview. The static functions turn counts and paths into the
 * sentences shown.
 */
#include "import/widgets/AstroImportSheet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/Folders.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Entrance.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PaintedWidget.h"
#include "ui/kit/ProgressLine.h"
#include "ui/kit/SheetKeys.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// Uses the default locale's separators, so 12345 reads 12,345 in US English.
QString grouped(std::int64_t value) { return QLocale().toString(static_cast<qlonglong>(value)); }

// Shared by the count tiles and the source card, so both get the same faint background.
QColor wash(const Theme& theme) {
    QColor color = theme.secondary;
    color.setAlphaF(0.08);
    return color;
}

// Plain text format shows error messages and other passed-in text literally, even when it looks
// like markup. The colour is copied into the palette here, so a later theme change reaches the
// label only when the page is rebuilt.
QLabel* label(const QString& text, const QFont& font, const QColor& color, bool wrap, QWidget* parent) {
    auto* shown = new QLabel(text, parent);
    shown->setTextFormat(Qt::PlainText);
    shown->setFont(font);
    shown->setWordWrap(wrap);
    QPalette palette = shown->palette();
    palette.setColor(QPalette::WindowText, color);
    shown->setPalette(palette);
    return shown;
}

// The accent button; the default button of the sheet.
QPushButton* prominent(const QString& title, QWidget* parent) {
    auto* button = new ActionButton(title, ActionButton::Look::accent, false, parent);
    button->setDefault(true);
    button->setAutoDefault(true);
    return button;
}

// Buttons in a dialog are auto-default unless told otherwise and would take over the Return key
// when focused. Turning that off leaves Return with the prominent button.
QPushButton* plain(const QString& title, QWidget* parent) {
    auto* button = new ActionButton(title, parent);
    button->setAutoDefault(false);
    return button;
}

// One count of a finished import: the number over its label, the label
// shrinking to 0.8 of its size before it would be cut, on a rounded card in
// the faint secondary wash.
class StatTile : public QWidget {
public:
    StatTile(const QString& value, const QString& caption, QWidget* parent) : QWidget(parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(4, 10, 4, 10);
        column->setSpacing(2);
        const Theme& theme = Theme::of(this);
        QFont metric = Theme::asMetric();
        metric.setLetterSpacing(QFont::AbsoluteSpacing, -0.3);
        value_ = label(value, metric, theme.primary, false, this);
        caption_ = label(caption, Theme::asCaption(), theme.secondary, false, this);
        for (QLabel* shown : {value_, caption_}) {
            shown->setAlignment(Qt::AlignHCenter);
            // The labels' own widths no longer count, so a long caption cannot widen its tile and
            // the tiles can share the row evenly.
            shown->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            column->addWidget(shown);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        paintRoundedFill(painter, QRectF(rect()), 8, wash(Theme::of(this)));
    }
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Each resize starts again from the full caption size, so a tile that grows gets its
        // larger text back.
        QFont font = Theme::asCaption();
        // The 8 is the layout's left and right margin of 4 each.
        double room = width() - 8;
        double wanted = QFontMetricsF(font).horizontalAdvance(caption_->text());
        // With 80 of room, a caption 100 wide gets exactly 0.8 of its size. One 90 wide gets about
        // 0.89, while one 120 wide would need 0.67 but stops at 0.8. The check for a positive
        // width also keeps the division defined.
        if (wanted > room && wanted > 0) font.setPointSizeF(font.pointSizeF() * std::max(0.8, room / wanted));
        caption_->setFont(font);
    }

private:
    QLabel* value_;
    QLabel* caption_;
};

// The source's path on one line, cut in the middle; the whole path as its tip.
class PathLabel : public QLabel {
public:
    PathLabel(const QString& path, QWidget* parent) : QLabel(parent), path_(path) {
        setTextFormat(Qt::PlainText);
        setFont(Theme::asCaption());
        // Tool tips detect rich text by themselves, so the path is escaped to keep characters such
        // as < from being read as markup.
        setToolTip(path.toHtmlEscaped());
        // Without this the full path would set the label's minimum width and push the button
        // beside it out of the card.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(path);
    }
    const QString& path() const { return path_; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Cuts the stored path, not the text on display, so characters dropped at a narrow width
        // return when the label grows.
        setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, width()));
    }

private:
    QString path_;
};

// The done phase's heading: the check with the sparkle burst above it (the
// burst reaches past the check and takes no clicks), the title, the bars.
class DoneHeader : public QWidget {
public:
    DoneHeader(const QString& title, QWidget* parent) : QWidget(parent) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        check_ = new MotionView("check-success", false, this);
        check_->setFixedSize(40, 40);
        row->addWidget(check_);
        row->addWidget(label(title, Theme::asEmphasis(), Theme::of(this).primary, false, this));
        row->addStretch(1);
        auto* bars = new MotionView("bar-rise", false, this);
        bars->setFixedSize(40, 28);
        row->addWidget(bars);
        // Left out of the row layout on purpose: it overlaps the check and must not take up space.
        // That is why resizeEvent() has to place it.
        sparkle_ = new MotionView("sparkle-burst", false, this);
        sparkle_->setFixedSize(80, 80);
        sparkle_->setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(40);
    }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // Taking off half of the burst's 80 by 80 size puts its middle on the check's centre,
        // wherever the layout has put the check. A change to either number needs the other changed
        // too.
        sparkle_->move(check_->geometry().center() - QPoint(40, 40));
        sparkle_->raise();
    }

private:
    MotionView* check_;
    MotionView* sparkle_;
};

// Adding a widget to the layout also moves it under the holder, so callers may create the widgets
// on the phase and still have them deleted with the row. An empty leading list with a stretch
// pushes the trailing widgets to the right, as the button rows do.
QWidget* row(QWidget* parent, int spacing, std::initializer_list<QWidget*> leading, bool stretch,
             std::initializer_list<QWidget*> trailing) {
    auto* holder = new QWidget(parent);
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    for (QWidget* widget : leading) line->addWidget(widget);
    if (stretch) line->addStretch(1);
    for (QWidget* widget : trailing) line->addWidget(widget);
    return holder;
}

}  // namespace

// Keeps a reference to the model and calls dismiss without checking it, so the model must outlive
// the sheet and the callback must be set. The connections use the sheet as context and end with
// it.
AstroImportSheet::AstroImportSheet(AstroImporter& model, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(model), dismiss_(std::move(dismiss)) {
    setFixedWidth(kWidth);
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(20, 20, 20, 20);
    column_->setSpacing(16);
    auto* header = new QWidget(this);
    auto* line = new QHBoxLayout(header);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    line->addWidget(new BrandIconView(BrandIcon::importAstro, 24, BrandIconStyle::color, header));
    auto* title = new QLabel("Import from Astro", header);
    title->setFont(Theme::asTitle());
    line->addWidget(title);
    line->addStretch(1);
    column_->addWidget(header);
    // Top-aligned through a trailing stretch: an aligned layout would give
    // wrapped texts their unwrapped height.
    column_->addStretch(1);

    for (auto signal : {&AstroImporter::phaseChanged, &AstroImporter::previewChanged,
                        &AstroImporter::previewFailedChanged})
        connect(&model_, signal, this, [this] { render(); });
    // A new source has its old preview cleared, so the page is redrawn before a new count is asked
    // for. A hidden sheet leaves the count to showEvent().
    connect(&model_, &AstroImporter::sourceChanged, this, [this] {
        render();
        if (isVisible()) loadPreview();
    });
    // The first draw happens before the sheet is shown. No stage has been recorded yet, so it
    // comes without an entrance.
    render();
}

// Asks on each showing, not on construction, so a sheet that is built but never opened counts
// nothing.
void AstroImportSheet::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadPreview();
}

void AstroImportSheet::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) {
        // Forgetting the stage forces a full rebuild even during a running import, because labels
        // hold copies of the theme's colours. It also keeps the rebuilt page from entering with
        // motion as if the phase were new.
        shownStage_.reset();
        render();
    }
}

void AstroImportSheet::loadPreview() {
    // A snapshot shows the importer as it was set; it never counts.
    if (!UiContext::of(this).snapshot) model_.loadPreview();
}

void AstroImportSheet::render() {
    AstroImporter::Stage stage = model_.phase().stage;
    // Progress arrives as phase changes within the same stage. Rebuilding for each would restart
    // the dots and throw away the bar's current position, so only the values are updated.
    if (stage == AstroImporter::Stage::Running && shownStage_ == stage && bar_) {
        renderRunning();
        return;
    }
    // Only a new phase arrives with motion; a first draw or a new preview is simply there.
    const bool newPhase = shownStage_.has_value() && *shownStage_ != stage;
    // Both point into the content retired next, so they are cleared first. running() sets them
    // again when it builds its page.
    bar_ = nullptr;
    progressText_ = nullptr;
    // Hidden at once: a snapshot grabs before the deletion comes round.
    retireContent(content_);
    // Each builder returns a new widget that reads the model as it is now, so phase, source and
    // preview must be set before their signals arrive.
    switch (stage) {
        case AstroImporter::Stage::Ready: content_ = ready(); break;
        case AstroImporter::Stage::Running: content_ = running(); break;
        case AstroImporter::Stage::Failed: content_ = failed(); break;
        case AstroImporter::Stage::Done: content_ = done(); break;
    }
    shownStage_ = stage;
    // Index 1 lies between the header at 0 and the trailing stretch, which keeps the content at
    // the top.
    column_->insertWidget(1, content_);
    if (newPhase)
        Entrance::start(content_, entranceStyle(UiContext::of(this), EntranceStyle::rise, true),
                        static_cast<int>(Theme::motion.smooth.response * 1000));
    // running() leaves the text empty and the bar unset, so the current progress is filled in
    // here. This comes after the insertion, as renderRunning() looks at whether the bar is
    // visible.
    if (stage == AstroImporter::Stage::Running) renderRunning();
}

// Needs the widgets made by running(); render() calls it only when they exist.
void AstroImportSheet::renderRunning() {
    progressText_->setText(model_.phase().text);
    // Scales to the bar's range of 0 to 1000 and rounds to the nearest step: 0.4256 gives 425.6,
    // plus 0.5 is 426.1, cut to 426.
    int target = static_cast<int>(model_.fraction() * 1000 + 0.5);
    // Jumps straight to the value when motion is off or nobody can see the bar, which includes the
    // first fill of a sheet not yet shown.
    if (!UiContext::of(this).animates() || !bar_->isVisible()) {
        bar_->setValue(target);
        return;
    }
    // No start value is set, so the movement begins at the bar's present position and successive
    // updates join without a jump. The bar owns the animation, so retiring the page in
    // mid-movement ends it too.
    auto* animation = new QPropertyAnimation(bar_, "value", bar_);
    animation->setDuration(600);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Shows one of four states: no source, a finished count, a failed count, or a count still awaited.
// Import stays available in the last three, as the count is only information.
QWidget* AstroImportSheet::ready() {
    const Theme& theme = Theme::of(this);
    auto* phase = new QWidget(this);
    auto* column = new QVBoxLayout(phase);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(label("Brings over your apps, their countries, tracked keywords, popularity and rank history. "
                            "Astro's own files are only read, never changed.",
                            Theme::asBody(), theme.secondary, true, phase));

    const auto& source = model_.source();
    auto* card = PaintedWidget::backdrop(
        [](QPainter& painter, const QRectF& rect, const Theme& theme) { paintRoundedFill(painter, rect, 8, wash(theme)); },
        phase);
    auto* line = new QHBoxLayout(card);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    if (source) {
        line->addWidget(new SymbolView("cylinder.split.1x2", 16, &Theme::accent, card));
        // The stretch gives the path all the room the icon and button leave, which it needs
        // because its own width is ignored. The home folder is shortened for display.
        line->addWidget(new PathLabel(shownPath(*source, QString::fromStdString(Folders::home().string())), card), 1);
    } else {
        line->addWidget(new SymbolView("questionmark.folder", 16, &Theme::secondary, card));
        line->addWidget(label("Astro's database wasn't found on this computer.", Theme::asBody(), theme.primary,
                              true, card), 1);
    }
    auto* choose = plain("Choose…", card);
    choose->setFont(Theme::asCaption());
    // The result comes back through the model: a new source emits sourceChanged, which redraws
    // this page and starts a count.
    connect(choose, &QPushButton::clicked, this, [this] { model_.choose(); });
    line->addWidget(choose);
    column->addWidget(card);

    // Nothing can be counted without a source, so this line is then left out. A preview takes
    // precedence over the failure flag, and with neither the count is taken to be under way.
    if (source) {
        if (const auto& preview = model_.preview()) {
            column->addWidget(row(phase, 6,
                                  {new SymbolView("checkmark.circle.fill", 14, &Theme::goodText, phase),
                                   label(previewLine(*preview), Theme::asBody(), theme.goodText, false, phase)},
                                  true, {}));
        } else if (model_.previewFailed()) {
            column->addWidget(label("Ostralyn couldn't count what's in this file. Import still tries, and says what "
                                    "went wrong.",
                                    Theme::asCaption(), theme.secondary, true, phase));
        } else {
            column->addWidget(row(phase, 8,
                                  {new Spinner(12, phase),
                                   label("Counting apps and keywords…", Theme::asCaption(), theme.secondary, false,
                                         phase)},
                                  true, {}));
        }
    }

    auto* cancel = plain("Cancel", phase);
    // Cancel only closes the sheet and leaves the model's source and preview as they are.
    connect(cancel, &QPushButton::clicked, this, [this] { dismiss_(); });
    auto* import = prominent("Import", phase);
    import->setEnabled(source.has_value());
    // Starting may change the phase and so retire this button's page during its own click. That
    // works because retired content is hidden at once but deleted later.
    connect(import, &QPushButton::clicked, this, [this] { model_.start(); });
    column->addWidget(row(phase, 8, {}, true, {cancel, import}));
    return phase;
}

// Builds only the frame; render() calls renderRunning() right afterwards to fill in text and
// progress.
QWidget* AstroImportSheet::running() {
    const Theme& theme = Theme::of(this);
    auto* phase = new QWidget(this);
    auto* column = new QVBoxLayout(phase);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    bar_ = new ProgressLine(phase);
    // Must match the factor 1000 in renderRunning().
    bar_->setRange(0, 1000);
    bar_->setFixedHeight(6);
    column->addWidget(bar_);
    auto* dots = new MotionView("thinking-dots", true, phase);
    dots->setFixedSize(28, 16);
    progressText_ = label({}, Theme::asBody(), theme.secondary, false, phase);
    column->addWidget(row(phase, 8, {dots, progressText_}, true, {}));
    auto* hide = plain("Hide", phase);
    hide->setFlat(true);
    // Hide dismisses the sheet without telling the model, so the import carries on in the
    // background and a sheet opened later shows its current phase.
    connect(hide, &QPushButton::clicked, this, [this] { dismiss_(); });
    column->addWidget(row(phase, 8, {}, true, {hide}));
    return phase;
}

QWidget* AstroImportSheet::failed() {
    const Theme& theme = Theme::of(this);
    auto* phase = new QWidget(this);
    auto* column = new QVBoxLayout(phase);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* message = label(model_.phase().text, Theme::asBody(), theme.badText, true, phase);
    // Lets the user select the error text with the mouse and copy it.
    message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* warning = new SymbolView("exclamationmark.triangle.fill", 14, &Theme::badText, phase);
    auto* line = row(phase, 6, {warning, message}, false, {});
    // Keeps the icon beside the first line when the message wraps over several.
    static_cast<QHBoxLayout*>(line->layout())->setAlignment(warning, Qt::AlignTop);
    // Index 1 is the message, so it gets the remaining width to wrap in. Changing the order of
    // widgets in the row would hand the stretch to the icon.
    static_cast<QHBoxLayout*>(line->layout())->setStretch(1, 1);
    column->addWidget(line);

    auto* choose = plain("Choose file…", phase);
    connect(choose, &QPushButton::clicked, this, [this] { model_.choose(); });
    auto* cancel = plain("Cancel", phase);
    connect(cancel, &QPushButton::clicked, this, [this] { dismiss_(); });
    auto* retry = prominent("Try again", phase);
    // A retry runs on the model's current source, so it needs one.
    retry->setEnabled(model_.source().has_value());
    connect(retry, &QPushButton::clicked, this, [this] { model_.start(); });
    column->addWidget(row(phase, 8, {choose}, true, {cancel, retry}));
    return phase;
}

QWidget* AstroImportSheet::done() {
    const Theme& theme = Theme::of(this);
    // A reference into the model's phase, good only while this page is built. The labels below
    // copy what they show.
    const AstroImport::Summary& summary = model_.phase().summary;
    auto* phase = new QWidget(this);
    auto* column = new QVBoxLayout(phase);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // The heading depends on the number of apps alone, and the same test adds the explanation
    // further down.
    column->addWidget(new DoneHeader(summary.apps != 0 ? "Imported" : "Nothing to import", phase));

    auto* tiles = new QWidget(phase);
    auto* line = new QHBoxLayout(tiles);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    // The keyword tile adds new and existing ones: 120 new and 30 already present show as 150, and
    // the note below then says that 30 of those were left as they are.
    const std::pair<std::int64_t, QString> counts[] = {
        {summary.apps, summary.apps == 1 ? "app" : "apps"},
        {summary.keywords + summary.keywordsExisting, "keywords"},
        {summary.countries, summary.countries == 1 ? "country" : "countries"},
        {summary.rankDays, summary.rankDays == 1 ? "day of ranks" : "days of ranks"},
    };
    // Equal stretch, together with the labels' ignored widths, makes the tiles equally wide
    // whatever their captions.
    for (const auto& [value, caption] : counts) line->addWidget(new StatTile(grouped(value), caption, tiles), 1);
    column->addWidget(tiles);

    if (summary.keywordsExisting >= 1)
        column->addWidget(label(grouped(summary.keywordsExisting) +
                                    " of those keywords were already in Ostralyn and were left as they are.",
                                Theme::asCaption(), theme.secondary, true, phase));
    // An empty line means nothing was left out, and no label is added, so the layout gets no empty
    // gap.
    if (QString skipped = skippedLine(summary); !skipped.isEmpty())
        column->addWidget(label(skipped, Theme::asCaption(), theme.secondary, true, phase));
    if (summary.apps == 0)
        column->addWidget(label("Astro's database has no apps to import.", Theme::asBody(), theme.secondary, true,
                                phase));
    auto* finish = prominent("Done", phase);
    connect(finish, &QPushButton::clicked, this, [this] { dismiss_(); });
    column->addWidget(row(phase, 8, {}, true, {finish}));
    return phase;
}

// Searches the current page for an exact title, so "Choose…" does not find "Choose file…". The
// result is null when there is no match, and a found button is valid only until render() replaces
// the page.
QPushButton* AstroImportSheet::button(const QString& title) const {
    if (!content_) return nullptr;
    for (QPushButton* candidate : content_->findChildren<QPushButton*>())
        if (candidate->text() == title) return candidate;
    return nullptr;
}

QStringList AstroImportSheet::texts() const {
    QStringList shown;
    if (!content_) return shown;
    for (QLabel* text : content_->findChildren<QLabel*>()) {
        // The path label may be showing a cut text that depends on its width, so its full path is
        // listed instead. It has no Q_OBJECT macro, hence dynamic_cast and not qobject_cast.
        if (auto* path = dynamic_cast<PathLabel*>(text)) shown << path->path();
        else shown << text->text();
    }
    return shown;
}

QString AstroImportSheet::shownPath(const AstroImporter::Path& source, const QString& home) {
    QString path = QString::fromStdString(source.string());
    // The added slash keeps a neighbour with the same beginning apart. With home /home/me,
    // /home/me/a.sqlite becomes ~/a.sqlite, while /home/me2/a.sqlite stays whole. An empty home or
    // "/" shortens nothing.
    if (!home.isEmpty() && home != "/" && (path == home || path.startsWith(home + "/")))
        return "~" + path.mid(home.size());
    return path;
}

// Collects one part for each kind of skipped item with a count above zero. One app and two
// difficulty values give "Left out of Astro's file: 1 app without a valid App Store id; 2
// difficulty values outside 0 to 100."
QString AstroImportSheet::skippedLine(const AstroImport::Summary& summary) {
    QStringList parts;
    auto count = [](std::int64_t n, const char* one, const char* many) {
        return grouped(n) + " " + (n == 1 ? one : many);
    };
    if (summary.skippedApps > 0)
        parts << count(summary.skippedApps, "app", "apps") + " without a valid App Store id";
    if (summary.skippedPopularity > 0)
        parts << count(summary.skippedPopularity, "popularity value", "popularity values") +
                     " that " + (summary.skippedPopularity == 1 ? "isn't a whole number" : "aren't whole numbers") +
                     " from 0 to 100";
    if (summary.skippedDifficulty > 0)
        parts << count(summary.skippedDifficulty, "difficulty value", "difficulty values") + " outside 0 to 100";
    if (summary.skippedRatings > 0)
        parts << count(summary.skippedRatings, "day of ratings", "days of ratings") +
                     " with an average outside 0 to 5 or a count that isn't a whole number of 0 or more";
    // done() relies on the empty result to leave the label out.
    if (parts.isEmpty()) return {};
    return "Left out of Astro's file: " + parts.join("; ") + ".";
}

// Counts of 1, 1200 and 30 read "Found 1 app, 1,200 keywords, 30 days of ranks" in US English.
QString AstroImportSheet::previewLine(const AstroImporter::Preview& preview) {
    return "Found " + grouped(preview.apps) + (preview.apps == 1 ? " app" : " apps") + ", " +
           grouped(preview.keywords) + " keywords, " + grouped(preview.days) + (preview.days == 1 ? " day" : " days") +
           " of ranks";
}

// Returns the dialog without showing it, so the caller has to open it. A parent owns it and is the
// window it blocks; without a parent the caller must delete it.
QDialog* AstroImportSheet::dialog(AstroImporter& model, QWidget* parent) {
    auto* sheet = new QDialog(parent, SheetKeys::flags(false));
    // The page carries the title; the title bar names the program.
    sheet->setWindowTitle("Ostralyn");
    sheet->setWindowModality(Qt::WindowModal);
    SheetKeys::install(sheet);
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(0, 0, 0, 0);
    // The dialog takes the size its content asks for and follows it when a phase with another
    // height comes in. The user cannot resize it.
    column->setSizeConstraint(QLayout::SetFixedSize);
    // The callback holds a bare pointer to the dialog, which is fine because the page is its child
    // and goes with it. Each way out, Done included, ends in reject(), so the dialog's result does
    // not tell whether an import took place.
    column->addWidget(new AstroImportSheet(model, [sheet] { sheet->reject(); }, sheet));
    return sheet;
}
