/*
 * Lets the user find an app by typing a name or pasting a link, and draws what the picker model
 * makes of that text. Input goes one way, from the field and the rows into picker_; its changed
 * signal comes back through refresh, which rebuilds the results only when their content differs
 * and then updates the picked marks. Showing the step starts the picker and hiding it stops it.
 * Artwork loads on a worker thread and is handed to its widget on the interface thread.
 */
#include "onboarding/widgets/AppPickStep.h"

#include <exception>

#include <QEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "boards/apps/AddAppModel.h"
#include "boards/apps/widgets/AstroImportLink.h"
#include "onboarding/OnboardingModel.h"
#include "onboarding/widgets/OnboardingPieces.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/Entrance.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Motion.h"
#include "ui/kit/RemoteImage.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

constexpr int kWidth = 400;

// The search field's card: its border follows the keyboard focus of the text field inside.
class SearchBox : public QWidget {
public:
    explicit SearchBox(QWidget* parent) : QWidget(parent) { setFixedSize(kWidth, 44); }
    void setField(QLineEdit* field) {
        field_ = field;
        // Focus events go to the text field, not to this parent, so the filter is how the card
        // learns that its border must be repainted.
        field_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) update();
        // The event is only observed: the base filter does not consume it, so the field still
        // handles its own focus.
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        const Theme& theme = Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the one-pixel border on whole pixels and keeps its outer half
        // from being clipped at the widget's edge.
        QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        bool focused = field_ && field_->hasFocus();
        painter.setPen(QPen(focused ? theme.accent : faded(theme.secondary, 0.2), 1));
        painter.setBrush(theme.onboardingCard);
        painter.drawRoundedRect(card, 12, 12);
    }

private:
    QLineEdit* field_ = nullptr;
};

}  // namespace

HitArtwork::HitArtwork(std::optional<std::string> url, const QString& name, QWidget* parent)
    : QWidget(parent), url_(std::move(url)), face_(letteredFace(name)) {
    setFixedSize(40, 40);
    // Clicks pass through the picture to the widget under it, so pressing the artwork acts like
    // pressing the rest of the row.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void HitArtwork::showEvent(QShowEvent*) {
    // Pictures fetch nothing from outside; a failed load keeps the tile.
    if (asked_ || !url_ || UiContext::of(this).snapshot || !RemoteImage::allowed(*url_)) return;
    // Set only once a fetch really begins: a show that was turned away above may try again, but a
    // started fetch is not repeated, even after it fails.
    asked_ = true;
    // The worker gets its own copy of the address and touches no member, so it stays valid if this
    // widget is destroyed during the fetch.
    std::string url = *url_;
    auto future = QtConcurrent::run([url]() -> std::optional<QImage> {
        try {
            return RemoteImage::fetch(url);
        } catch (const std::exception&) {
            // The tile is the failure's report.
            return std::nullopt;
        }
    });
    // The watcher is a child of this widget. If the widget goes first, the watcher goes with it
    // and the late result is dropped rather than delivered to a dead object.
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        // Deletion is deferred because the watcher is still emitting the signal that runs this
        // code.
        watcher->deleteLater();
        if (auto image = watcher->future().result()) image_ = *image;
        update();
    });
    // The future is set after the connection is made, so even a fetch that ends at once is
    // reported.
    watcher->setFuture(future);
}

void HitArtwork::paintEvent(QPaintEvent*) {
    // Until the artwork comes, or when it never does, the hit's initial stands in as on every board.
    QPainter painter(this);
    // The picture goes into a copy, which leaves the lettered face unchanged as the fallback.
    AppIconFace face = face_;
    if (!image_.isNull()) face.image = image_;
    paintAppIcon(painter, QRectF(0, 0, width(), height()), face, Theme::of(this));
}

AppPickStep::AppPickStep(OnboardingModel& model, std::function<void()> next, QWidget* parent, AppSearch::Fetch fetch)
    : QWidget(parent), picker_(model, std::move(next), AppPickModel::Options{std::move(fetch)}) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(20);
    column->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    motion_ = new MotionView("tool-lookup", true, this);
    motion_->setFixedSize(96, 96);
    column->addWidget(motion_, 0, Qt::AlignHCenter);

    title_ = new StepTitle("Which app are we growing?", QString("Search by name, or paste its App Store link."), this);
    column->addWidget(title_);

    auto* box = new SearchBox(this);
    box_ = box;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    row->addWidget(new SymbolView("magnifyingglass", 15, &Theme::secondary, box));
    field_ = new QLineEdit(box);
    field_->setFrame(false);
    field_->setFont(Theme::font(15, QFont::Normal));
    field_->setPlaceholderText(QString("App name or %1 link").arg(AddAppModel::kWebHost));
    field_->setAccessibleName(field_->placeholderText());
    // The card's border already shows the focus, so the native ring on macOS is turned off.
    field_->setAttribute(Qt::WA_MacShowFocusRect, false);
    field_->setStyleSheet("QLineEdit { background: transparent; border: none; }");
    box->setField(field_);
    row->addWidget(field_, 1);
    spinner_ = new Spinner(12, box);
    spinner_->hide();
    row->addWidget(spinner_);
    column->addWidget(box_, 0, Qt::AlignHCenter);

    results_ = new QWidget(this);
    // At least 250 high; four hits need a little more, and they are not cut off.
    results_->setFixedWidth(kWidth + 20);
    results_->setMinimumHeight(250);
    resultsLayout_ = new QVBoxLayout(results_);
    // The side margins of 10 take back the extra 20 of the width, leaving the rows the same 400 as
    // the search box.
    resultsLayout_->setContentsMargins(10, 0, 10, 0);
    resultsLayout_->setSpacing(8);
    resultsLayout_->setAlignment(Qt::AlignTop);
    column->addWidget(results_, 0, Qt::AlignHCenter);

    astro_ = new AstroImportLink("Coming from Astro? Import your apps and keywords", {}, {}, this);
    astro_->setFont(Theme::font(12, QFont::Normal));
    astro_->setVisible(!UiContext::of(this).snapshot);
    column->addWidget(astro_, 0, Qt::AlignHCenter);
    column->addStretch(1);

    // Text set from code raises this signal too, so the query typed for a picture in showEvent
    // takes the same path as the user's.
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) { picker_.setQuery(text.toStdString()); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { picker_.submit(); });
    connect(&picker_, &AppPickModel::changed, this, [this] { refresh(); });
    restyle();
    // The first draw is made by hand, since the results would otherwise wait for the picker's
    // first change.
    refresh();
}

std::vector<ChoiceRow*> AppPickStep::rows() const {
    std::vector<ChoiceRow*> out;
    for (const auto& [row, id] : rows_) out.push_back(row);
    return out;
}

void AppPickStep::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a window being restored; the step
    // was not entered anew, so the picker and the focus are left alone.
    if (event->spontaneous()) return;
    // Read afresh on each show, so settings that changed since construction take effect.
    UiContext context = UiContext::of(this);
    astro_->setVisible(!context.snapshot);
    // Nothing waits in a picture or under reduced motion.
    picker_.setNextDelay(context.animates() ? 450 : 0);
    picker_.setDebounce(context.snapshot ? 0 : 350);
    // Started after both delays are set, so the run begins with the values for this context.
    picker_.start();
    if (context.snapshot) {
        // A picture is never focused, not even by the window taking the first focusable child.
        field_->setFocusPolicy(Qt::NoFocus);
        field_->clearFocus();
        if (field_->text().isEmpty()) field_->setText("stillwater");
    } else {
        field_->setFocus();
    }
}

void AppPickStep::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // The counterpart of the check in showEvent: minimising the window does not stop the picker,
    // leaving the step does.
    if (!event->spontaneous()) picker_.stop();
}

void AppPickStep::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (UiContext::mayChangeAppearance(*event)) restyle();
}

void AppPickStep::restyle() {
    const Theme& theme = Theme::of(this);
    // The field's own palette is copied and only two colours are replaced, so its other roles stay
    // as they were.
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, theme.primary);
    palette.setColor(QPalette::PlaceholderText, faded(theme.secondary, 0.7));
    field_->setPalette(palette);
    // The two labels exist only in some of the result states and are null in the others.
    if (message_) setLabelColor(message_, theme.secondary);
    if (warning_) setLabelColor(warning_, theme.warnText);
}

void AppPickStep::refresh() {
    spinner_->setVisible(picker_.searching());
    // The rows must be current before they are marked. A pick changes no part of the content key,
    // so the clicked row stays in place and only its mark changes.
    rebuild();
    for (auto& [row, id] : rows_) row->setPicked(picker_.picked() == id);
}

void AppPickStep::clearResults() {
    // The row list and the pointers are emptied before the widgets go, so nothing here can reach a
    // widget that is waiting to be deleted.
    rows_.clear();
    message_ = nullptr;
    warning_ = nullptr;
    retry_ = nullptr;
    while (QLayoutItem* item = resultsLayout_->takeAt(0)) {
        // Deferred deletion, because a rebuild can begin inside a click on one of these very
        // widgets. The layout item is not a QObject; takeAt gave up its ownership, so it is
        // deleted directly.
        if (QWidget* widget = item->widget()) widget->deleteLater();
        delete item;
    }
}

void AppPickStep::rebuild() {
    // The key names everything the area draws but the picked mark.
    std::string key;
    // Read once and used by both switches, so the key and the widgets describe the same state.
    auto shows = picker_.shows();
    switch (shows) {
    case AppPickModel::Shows::link: key = "link:" + *picker_.linkedID(); break;
    case AppPickModel::Shows::unreachable: key = "offline"; break;
    case AppPickModel::Shows::noHits: key = "none:" + *picker_.noHits() + "#" + picker_.noHitsText().toStdString(); break;
    case AppPickModel::Shows::hits:
        key = "hits";
        // Each hit adds one line in display order, so a new order, name, genre or artwork address
        // changes the key. No hits at all leave plain "hits" and an empty area.
        for (const auto& hit : picker_.shownHits())
            key += "\n" + std::to_string(hit.trackId) + "\t" + hit.trackName + "\t" + hit.primaryGenreName.value_or("-") +
                   "\t" + hit.artworkUrl100.value_or("-");
        break;
    }
    // The picker also signals changes that leave the results alike. Returning here keeps the
    // existing rows, with their loaded artwork, and does not replay the entrance.
    if (key == built_) return;
    built_ = key;
    clearResults();
    const Theme& theme = Theme::of(this);

    switch (shows) {
    case AppPickModel::Shows::link: {
        std::string id = *picker_.linkedID();
        auto* row = new ChoiceRow("Use this link", QString::fromStdString("App ID " + id), false,
                                  new IconTile("link", false), [this, id] { picker_.pickLink(id); }, results_);
        // The id is stored beside the row as text, the form refresh compares with the picked one.
        rows_.emplace_back(row, id);
        resultsLayout_->addWidget(row, 0, Qt::AlignHCenter);
        break;
    }
    case AppPickModel::Shows::unreachable: {
        auto* panel = new QWidget(results_);
        auto* stack = new QVBoxLayout(panel);
        stack->setContentsMargins(0, 24, 0, 0);
        stack->setSpacing(10);
        auto* heading = new QWidget(panel);
        auto* line = new QHBoxLayout(heading);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        line->addWidget(new SymbolView("wifi.exclamationmark", 16, &Theme::warnText, heading));
        warning_ = plainLabel("Can't reach the App Store", Theme::asEmphasis(), heading);
        // Without wrapping, the label keeps its natural width and the heading stays on one line,
        // centred with its symbol.
        warning_->setWordWrap(false);
        line->addWidget(warning_);
        stack->addWidget(heading, 0, Qt::AlignHCenter);
        message_ = plainLabel("Check your connection, or paste the app's App Store link instead.", Theme::asBody(), panel);
        // The fixed width gives the wrapped text a definite line length inside the centred panel.
        message_->setFixedWidth(kWidth);
        stack->addWidget(message_, 0, Qt::AlignHCenter);
        retry_ = new ActionButton("Retry", ActionButton::Look::accent, false, panel);
        connect(retry_, &QPushButton::clicked, this, [this] { picker_.retry(); });
        stack->addWidget(retry_, 0, Qt::AlignHCenter);
        resultsLayout_->addWidget(panel, 0, Qt::AlignHCenter);
        break;
    }
    case AppPickModel::Shows::noHits: {
        auto* holder = new QWidget(results_);
        auto* stack = new QVBoxLayout(holder);
        stack->setContentsMargins(0, 24, 0, 0);
        message_ = plainLabel(picker_.noHitsText(), Theme::asBody(), holder);
        message_->setFixedWidth(kWidth);
        stack->addWidget(message_);
        resultsLayout_->addWidget(holder, 0, Qt::AlignHCenter);
        break;
    }
    case AppPickModel::Shows::hits:
        // The click handler below captures the hit by value, so it stays valid after the picker
        // replaces its list.
        for (const StoreHit& hit : picker_.shownHits()) {
            std::optional<QString> detail;
            if (hit.primaryGenreName) detail = QString::fromStdString(*hit.primaryGenreName);
            auto* row = new ChoiceRow(QString::fromStdString(hit.trackName), detail, false,
                                      new HitArtwork(AppSearch::iconUrl(hit), QString::fromStdString(hit.trackName)), [this, hit] { picker_.pickHit(hit); },
                                      results_);
            // The numeric id becomes decimal text, so hits and pasted links are matched in the
            // same way.
            rows_.emplace_back(row, std::to_string(hit.trackId));
            resultsLayout_->addWidget(row, 0, Qt::AlignHCenter);
        }
        break;
    }
    // Colours are applied once after the switch, for whichever labels the chosen state created;
    // restyle repeats this when the appearance changes.
    if (message_) setLabelColor(message_, theme.secondary);
    if (warning_) setLabelColor(warning_, theme.warnText);
    // Shown now rather than on the layout's queued call, so no frame goes out empty.
    for (int i = 0; i < resultsLayout_->count(); ++i)
        if (QWidget* widget = resultsLayout_->itemAt(i)->widget()) widget->setVisible(true);
    // Places the new rows at once, so they have their final positions before the focus order and
    // the entrance are worked out.
    resultsLayout_->activate();
    // New rows would follow the link under them in the Tab order.
    FocusRing::readingOrder(this);
    // A reply's hits come in softly; under reduced motion they are simply there.
    if (shows == AppPickModel::Shows::hits && !rows_.empty())
        Entrance::start(results_, entranceStyle(UiContext::of(this), EntranceStyle::fade, false),
                        static_cast<int>(Theme::motion.smooth.response * 1000));
}
