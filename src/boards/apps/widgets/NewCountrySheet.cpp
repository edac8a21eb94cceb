/*
 * Builds a dialog in which the user picks a country, chooses the lists its first keywords come
 * from, and starts a tracking run or opens the finished country. NewCountrySheet loads a feed,
 * makes one model from the first good reply and lays a NewCountryBody over it. The body keeps
 * little state of its own: typing and clicks call the model, the model's changed signal calls
 * render(), and render() redraws list, panel and footer from the model. The small painted widgets
 * hold copies of what they were given, so a change shows up by replacing them.
 */
#include "boards/apps/widgets/NewCountrySheet.h"

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include "base/Countries.h"
#include "boards/apps/widgets/CountriesText.h"
#include "ui/kit/ActionButton.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/BoardLayout.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/ButtonKeys.h"
#include "ui/kit/CountryFlag.h"
#include "ui/kit/Loader.h"
#include "ui/kit/SheetKeys.h"
#include "ui/kit/Spinner.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Symbol.h"
#include "ui/kit/SymbolButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

using State = NewCountryModel::StepState;

using CountriesText::grouped;
using CountriesText::nameOf;
using CountriesText::shade;

// Empties a layout, nested rows included; the widgets vanish at once.
void clear(QLayout* layout) {
    // takeAt() hands the item over, so the loop ends when the layout is empty and each item must
    // be deleted here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Deletion waits for the event loop because a rebuild can start from a click on one of
            // these very widgets; deleting it inside its own signal would crash. Until then it is
            // only hidden.
            widget->hide();
            widget->deleteLater();
        }
        // A nested layout is its own layout item, so it is emptied first and the delete below then
        // frees the layout itself. For a widget, that delete frees only the item around it.
        if (QLayout* inner = item->layout()) clear(inner);
        delete item;
    }
}

QLabel* text(const QString& content, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(content, parent);
    // Plain text keeps a name or an error message that contains angle brackets from being read as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// Sets the role QLabel draws its text with. No colour group is named, so the colour also holds
// while the label is disabled.
void colour(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// One candidate country.
class CandidateRow : public QAbstractButton {
public:
    // `ad` may be null for a country without ads. spendMax divides the spend when the bar is
    // drawn, so it must be above zero; fillList() passes at least 0.01.
    CandidateRow(std::string code, bool selected, const NewAdRow* ad, double spendMax, QWidget* parent)
        : QAbstractButton(parent), code_(std::move(code)), selected_(selected), spendMax_(spendMax) {
        // Copied, so the row does not hang on to a pointer into the feed's vector, which a reload
        // may replace.
        if (ad) ad_ = *ad;
        setFixedHeight(28);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(nameOf(code_));
        ButtonKeys::pressOnReturn(this);
    }
    QSize sizeHint() const override { return {340, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        const QRectF r = rect();
        if (selected_) {
            p.setPen(Qt::NoPen);
            p.setBrush(theme.accent);
            p.drawRoundedRect(r, 6, 6);
        }
        const QColor ink = selected_ ? QColor(Qt::white) : theme.primary;
        QFont flagFont = Theme::asCaption();
        flagFont.setPixelSize(16);
        p.setFont(flagFont);
        p.setPen(ink);
        p.drawText(QRectF(8, 0, 22, height()), Qt::AlignCenter, QString::fromStdString(flag(code_)));
        p.setFont(Theme::asCaption());
        p.drawText(QRectF(38, 0, width() - 46, height()), Qt::AlignLeft | Qt::AlignVCenter, nameOf(code_));
        // A row without a known spend shows just its flag and name, even if installs are known.
        if (ad_ && ad_->spend) {
            // The columns are laid out from the right edge inwards. At a width of 340 the installs
            // take 288 to 332, the spend 230 to 280 and the bar 178 to 222.
            const double right = width() - 8;
            const QRectF installs(right - 44, 0, 44, height());
            const QRectF spend(installs.left() - 8 - 50, 0, 50, height());
            const QRectF bar(spend.left() - 8 - 44, height() / 2.0 - 2.5, 44, 5);
            p.setPen(Qt::NoPen);
            p.setBrush(selected_ ? QColor(255, 255, 255, 77) : shade(theme, 0.15));
            p.drawRoundedRect(bar, 2.5, 2.5);
            p.setBrush(selected_ ? QColor(Qt::white) : theme.bad);
            // The bar is a share of the largest spend: 5 against a maximum of 20 fills 44 * 5 / 20
            // = 11 pixels. A tiny or zero spend still gets 2 pixels, so the bar stays visible.
            p.drawRoundedRect(QRectF(bar.left(), bar.top(), std::max(2.0, 44 * *ad_->spend / spendMax_), 5), 2.5, 2.5);
            p.setPen(ink);
            p.drawText(spend, Qt::AlignRight | Qt::AlignVCenter, "$" + QLocale().toString(*ad_->spend, 'f', 2));
            p.setPen(selected_ ? QColor(Qt::white) : theme.secondary);
            // Unknown installs and zero installs both show as a dash.
            p.drawText(installs, Qt::AlignRight | Qt::AlignVCenter,
                       ad_->installs && *ad_->installs >= 1 ? QString::number(*ad_->installs) : QStringLiteral("–"));
        }
        // A selected row is filled with the accent, so it needs the ring variant meant for that
        // background.
        if (showsFocusRing(this) && selected_) paintFocusRingOnAccent(p, r, 6);
        else if (showsFocusRing(this)) paintFocusRing(p, r, 6, theme);
    }

private:
    std::string code_;
    bool selected_;
    std::optional<NewAdRow> ad_;
    double spendMax_;
};

// One seed list: its pictogram or flag, its count and its title.
class SeedChip : public QAbstractButton {
public:
    SeedChip(Seed seed, bool on, QWidget* parent) : QAbstractButton(parent), seed_(std::move(seed)), on_(on) {
        // The three bands that paintEvent() draws, 18, 20 and 14 high with gaps of 2, plus 8 of
        // padding above and below: 72 in all. Changing a band means changing the y steps there
        // too.
        setFixedHeight(18 + 2 + 20 + 2 + 14 + 16);
        setMinimumWidth(60);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        setToolTip(NewCountryModel::chipTip(seed_));
        ButtonKeys::pressOnReturn(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        // Inset by half of the thickest outline, 1.5, so the stroke of a chosen chip is not cut
        // off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setBrush(on_ ? faded(theme.accent, 0.12) : theme.card);
        p.setPen(on_ ? QPen(theme.accent, 1.5) : QPen(theme.cardStroke, 0.5));
        p.drawRoundedRect(r, 12, 12);
        // Set after the card is drawn, so a disabled chip fades its contents but keeps its
        // background and outline at full strength.
        if (!isEnabled()) p.setOpacity(0.5);
        double y = 8;
        // The "ads" list belongs to no flag and gets the ads pictogram; other kinds show the flag
        // of their country code.
        if (seed_.kind == "ads") {
            paintBrandIcon(p, QRectF(width() / 2.0 - 8, y + 1, 16, 16), BrandIcon::adsSignal, BrandIconStyle::color, theme);
        } else {
            QFont flagFont = Theme::asCaption();
            flagFont.setPixelSize(15);
            p.setFont(flagFont);
            p.setPen(theme.primary);
            p.drawText(QRectF(0, y, width(), 18), Qt::AlignCenter, QString::fromStdString(flag(seed_.cc)));
        }
        y += 20;
        p.setFont(weighted(Theme::asEmphasis(), QFont::DemiBold));
        p.setPen(theme.primary);
        p.drawText(QRectF(0, y, width(), 20), Qt::AlignCenter, grouped(std::int64_t(seed_.terms.size())));
        y += 22;
        p.setFont(Theme::asMicro());
        p.setPen(on_ ? theme.accentText : theme.secondary);
        p.drawText(QRectF(0, y, width(), 14), Qt::AlignCenter, NewCountryModel::chipTitle(seed_));
    }

private:
    Seed seed_;
    bool on_;
};

// One step tile: pictogram, title and its state's detail.
class StepTile : public QWidget {
public:
    // An empty `state` marks a step that no run drives: it matches none of the states tested below
    // and so draws its detail in the secondary ink. An invalid `fill` asks for the neutral tile
    // colour.
    StepTile(BrandIcon icon, QString title, std::optional<State> state, QString detail, QColor fill, QString help,
             QWidget* parent)
        : QWidget(parent), icon_(icon), title_(std::move(title)), state_(state), detail_(std::move(detail)),
          fill_(fill) {
        setToolTip(help);
        setFixedHeight(40);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The spinner is a child widget placed where the detail line would start, at x 30 in the
        // lower half. A tile does not change state later; fillPanel() makes a new one.
        if (state_ == State::running) {
            auto* spinner = new Spinner(10, this);
            spinner->move(30, 22);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        p.setPen(Qt::NoPen);
        p.setBrush(fill_.isValid() ? fill_ : shade(theme, 0.08));
        p.drawRoundedRect(rect(), 8, 8);
        paintBrandIcon(p, QRectF(8, height() / 2.0 - 8, 16, 16), icon_, BrandIconStyle::color, theme);
        const QFont micro = Theme::asMicro();
        p.setFont(micro);
        p.setPen(theme.primary);
        const double x = 30;
        // Only the title is shortened with an ellipsis, so details have to be short enough for the
        // tile.
        p.drawText(QRectF(x, 5, width() - x - 8, 15), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetricsF(micro).elidedText(title_, Qt::ElideRight, width() - x - 8));
        // The running spinner occupies the detail's place, so no text may be drawn under it.
        if (state_ == State::running) return;
        p.setPen(state_ == State::failed ? theme.badText : state_ == State::done ? theme.goodText : theme.secondary);
        p.drawText(QRectF(x, 20, width() - x - 8, 15), Qt::AlignLeft | Qt::AlignVCenter, detail_);
    }

private:
    BrandIcon icon_;
    QString title_;
    std::optional<State> state_;
    QString detail_;
    QColor fill_;
};

// The show-more button: the chevron and its count in the accent ink, and,
// while folded, what the hidden rows are in the secondary ink.
class ShowMoreButton : public QAbstractButton {
public:
    ShowMoreButton(bool more, const QString& title, QWidget* parent) : QAbstractButton(parent) {
        setObjectName("showMore");
        setCursor(Qt::PointingHandCursor);
        setToolTip("Countries the app is sold in, with no ads and no keywords yet");
        ButtonKeys::pressOnReturn(this);
        const Theme& theme = Theme::of(parent);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(8, 4, 8, 0);
        row->setSpacing(4);
        row->addWidget(new SymbolView(more ? "chevron.down" : "chevron.right", 9, theme.accentText, this));
        // The leading :: is needed: inside a button class, plain text() would find
        // QAbstractButton::text() instead of the helper above.
        auto* label = ::text(title, Theme::asCaption(), this);
        label->setObjectName("showMoreTitle");
        colour(label, theme.accentText);
        row->addWidget(label);
        // Once unfolded the rows speak for themselves, so the explanation is left out.
        if (!more) {
            auto* note = ::text("sold there, nothing tracked", Theme::asCaption(), this);
            note->setObjectName("showMoreNote");
            colour(note, theme.secondary);
            row->addWidget(note);
        }
        row->addStretch(1);
        // Without this the labels would be the target of the mouse instead of the button they lie
        // on.
        for (QLabel* part : findChildren<QLabel*>()) part->setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // QAbstractButton leaves paintEvent() pure virtual, so it must be defined. It stays empty
    // because the child widgets draw everything, and the layout supplies the size.
    void paintEvent(QPaintEvent*) override {}
};

class BrandGlyph : public QWidget {
public:
    BrandGlyph(BrandIcon icon, double size, QWidget* parent) : QWidget(parent), icon_(icon) {
        setFixedSize(int(size), int(size));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        paintBrandIcon(p, rect(), icon_, BrandIconStyle::color, Theme::of(this));
    }

private:
    BrandIcon icon_;
};

}  // namespace

// This form makes its own model and hands it this body as the parent. The sheet uses the other
// form, so that the model can outlast a body.
NewCountryBody::NewCountryBody(AppRow app, NewCountryFeed feed, Opened opened, std::function<void()> dismiss,
                               FeedRunner* feeds, std::optional<std::string> preselect,
                               std::optional<SeedsFeed> preSeeds, QWidget* parent)
    : QWidget(parent),
      model_(new NewCountryModel(std::move(app), std::move(feed), feeds, std::move(preselect), std::move(preSeeds), this)),
      opened_(std::move(opened)),
      dismiss_(std::move(dismiss)) {
    build();
}

// The model is borrowed: the caller keeps it alive for as long as this body exists.
NewCountryBody::NewCountryBody(NewCountryModel& model, Opened opened, std::function<void()> dismiss, QWidget* parent)
    : QWidget(parent), model_(&model), opened_(std::move(opened)), dismiss_(std::move(dismiss)) {
    build();
}

void NewCountryBody::build() {
    // The sheet creates the body without a parent, in which case the theme is looked up through
    // the body itself.
    const Theme& theme = Theme::of(parentWidget() ? parentWidget() : this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* main = new QWidget(this);
    auto* column = new QVBoxLayout(main);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(10);

    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(new BrandGlyph(BrandIcon::globeMeridian, 16, main));
    header->addWidget(text("New country", Theme::asTitle(), main));
    auto* icon = new AppIcon(model_->app().id, 18, main);
    header->addWidget(icon);
    auto* label = text(QString::fromStdString(appLabel(model_->app())), Theme::asCaption(), main);
    colour(label, theme.secondary);
    header->addWidget(label, 1);
    auto* close = new SymbolButton("xmark", 12, 18, "Close", main);
    close->setToolTip("Close (Esc)");
    connect(close, &QPushButton::clicked, this, [this] {
        // Callers may leave `dismiss` empty, in which case the button does nothing.
        if (dismiss_) dismiss_();
    });
    // Escape clicks the close button, so both take the same way out. The context limits the
    // shortcut to times when the focus is somewhere inside this body.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, close, &QPushButton::click);
    header->addWidget(close);
    column->addLayout(header);

    auto* searchRow = new QFrame(main);
    searchRow->setObjectName("newCountrySearch");
    searchRow->setToolTip("Any App Store country the app sells in");
    // The object name in the selector keeps the background off the child widgets, which would
    // otherwise inherit it.
    searchRow->setStyleSheet(QString("#newCountrySearch { background: %1; border-radius: 6px; }").arg(shade(theme, 0.10).name(QColor::HexArgb)));
    auto* searchLayout = new QHBoxLayout(searchRow);
    searchLayout->setContentsMargins(8, 8, 8, 8);
    searchLayout->setSpacing(6);
    searchLayout->addWidget(new SymbolView("magnifyingglass", 12, theme.secondary, searchRow));
    search_ = new QLineEdit(searchRow);
    search_->setPlaceholderText("Country or code");
    search_->setAccessibleName(search_->placeholderText());
    search_->setFrame(false);
    search_->setFont(Theme::asBody());
    search_->setStyleSheet("background: transparent;");
    // Restores the query of a model that an earlier body has already used. It happens before the
    // connection below, so restoring does not count as typing.
    search_->setText(QString::fromStdString(model_->query()));
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& q) { model_->setQuery(q.toStdString()); });
    // Return here chooses the first match, or opens a country whose run is
    // done; it never reaches the sheet's default button.
    search_->installEventFilter(this);
    searchLayout->addWidget(search_, 1);
    column->addWidget(searchRow);

    // The list and panel containers are created once and stay; fillList() and fillPanel() only
    // replace what is in their layouts.
    list_ = new QWidget(main);
    listColumn_ = new QVBoxLayout(list_);
    listColumn_->setContentsMargins(0, 0, 0, 0);
    listColumn_->setSpacing(1);
    column->addWidget(list_);
    auto* line = new QFrame(main);
    line->setFixedHeight(1);
    line->setStyleSheet(QString("background: %1;").arg(theme.cardStroke.name(QColor::HexArgb)));
    column->addWidget(line);
    panel_ = new QWidget(main);
    panelColumn_ = new QVBoxLayout(panel_);
    panelColumn_->setContentsMargins(0, 0, 0, 0);
    panelColumn_->setSpacing(8);
    column->addWidget(panel_);
    column->addStretch(1);

    errorRow_ = new QWidget(main);
    auto* errorLayout = new QHBoxLayout(errorRow_);
    errorLayout->setContentsMargins(0, 0, 0, 0);
    errorLayout->setSpacing(8);
    errorText_ = text("", Theme::asCaption(), errorRow_);
    errorText_->setWordWrap(true);
    colour(errorText_, theme.badText);
    errorLayout->addWidget(errorText_, 1);
    retry_ = new ActionButton("Retry", ActionButton::Look::link, true, errorRow_);
    // Retry starts the run the same way the footer button does, through the model's track().
    connect(retry_, &QPushButton::clicked, this, [this] { model_->track(); });
    errorLayout->addWidget(retry_);
    column->addWidget(errorRow_);
    outer->addWidget(main, 1);

    auto* footer = new QFrame(this);
    footer->setObjectName("newCountryFooter");
    footer->setStyleSheet(QString("#newCountryFooter { background: %1; border-top: 1px solid %2; }")
                              .arg(shade(theme, 0.06).name(QColor::HexArgb), theme.cardStroke.name(QColor::HexArgb)));
    auto* footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(16, 10, 16, 10);
    footerRow->setSpacing(8);
    hint_ = text("", Theme::asMicro(), footer);
    colour(hint_, theme.secondary);
    footerRow->addWidget(hint_);
    footerRow->addStretch(1);
    button_ = new ActionButton(QString(), ActionButton::Look::accent, false, footer);
    // As the dialog's default button it is pressed by Return unless something else takes the key
    // first, as eventFilter() does for the search field.
    button_->setDefault(true);
    connect(button_, &QPushButton::clicked, this, [this] {
        // Asked at the moment of the click, since the same button serves both purposes.
        // offersOpen() being true is relied on to mean that a country is selected, as sel() is
        // dereferenced without a check.
        if (model_->offersOpen()) {
            // The code is copied out first, so it stays valid whatever the callbacks do to the
            // model.
            const std::string code = *model_->sel();
            if (opened_) opened_(code);
            if (dismiss_) dismiss_();
        } else {
            model_->track();
        }
    });
    footerRow->addWidget(button_);
    outer->addWidget(footer);

    connect(model_, &NewCountryModel::changed, this, &NewCountryBody::render);
    // The signal reports later changes only, so the first drawing is asked for by hand.
    render();
}

// Runs on each change of the model. The search field, the error row and the footer button are kept
// and merely updated, so typing does not lose its cursor or focus; list rows and panel contents
// are thrown away and rebuilt.
void NewCountryBody::render() {
    search_->setEnabled(!model_->busy());
    fillList();
    fillPanel();
    errorRow_->setVisible(model_->error().has_value());
    errorText_->setText(QString::fromStdString(model_->error().value_or("")));
    retry_->setEnabled(!model_->busy());
    fillFooter();
}

void NewCountryBody::fillList() {
    clear(listColumn_);
    const Theme& theme = Theme::of(this);
    const auto listing = model_->listing();
    const auto& feed = model_->feed();
    // The scale for the spend bars. It covers the feed's whole ads list, not just the rows shown,
    // so bars keep their length while a search narrows the list. Starting at 0.01 avoids a
    // division by zero when there is no spend at all.
    double spendMax = 0.01;
    for (const auto& ad : feed.ads.value_or(std::vector<NewAdRow>{}))
        if (ad.spend) spendMax = std::max(spendMax, *ad.spend);
    if (listing.adsHeader) {
        auto* header = new QWidget(list_);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(8, 0, 8, 3);
        row->setSpacing(6);
        row->addWidget(text("Ads on, no keywords", weighted(Theme::asMicro(), QFont::DemiBold), header));
        // adsHeader is relied on to be set only when the feed carries an ads list. The number
        // counts that whole list, whatever the search has left visible.
        auto* count = text(QString::number(feed.ads->size()), Theme::asMicro(), header);
        colour(count, theme.secondary);
        row->addWidget(count);
        row->addStretch(1);
        auto* spend = text("7-day spend", Theme::asMicro(), header);
        spend->setFixedWidth(96);
        colour(spend, theme.secondary);
        row->addWidget(spend);
        auto* installs = text("Installs", Theme::asMicro(), header);
        // The width of 44 and the right margin of 8 repeat those CandidateRow paints its installs
        // with, so the title stands over its numbers; change them together.
        installs->setFixedWidth(44);
        installs->setAlignment(Qt::AlignRight);
        colour(installs, theme.secondary);
        row->addWidget(installs);
        QStringList window;
        for (const auto& day : feed.window.value_or(std::vector<std::string>{})) window << QString::fromStdString(day);
        header->setToolTip("Apple Ads spends here (" + window.join(" – ") +
                           ") but no keyword is tracked, so ranks and popularity are blind");
        listColumn_->addWidget(header);
    }
    // Builds one row and looks up its ads data by country code. Should a code appear twice in the
    // ads list, the first entry wins; without an entry the pointer stays null.
    auto makeRow = [&](const std::string& code, QWidget* parent) {
        const NewAdRow* ad = nullptr;
        if (feed.ads)
            for (const NewAdRow& row : *feed.ads)
                if (row.cc == code && !ad) ad = &row;
        // With no selection the comparison with the empty optional is false, so no row is
        // highlighted.
        auto* row = new CandidateRow(code, model_->sel() == code, ad, spendMax, parent);
        row->setToolTip(NewCountryModel::rowTip(feed, code));
        row->setEnabled(!model_->busy());
        // The code is captured by value because `listing` is gone by the time of a click. Rows are
        // also disabled during a run, so the selection cannot move under it.
        connect(row, &QAbstractButton::clicked, this, [this, code] { model_->select(code); });
        return row;
    };
    if (listing.inScroll) {
        auto* rows = new QWidget;
        auto* rowsColumn = new QVBoxLayout(rows);
        rowsColumn->setContentsMargins(0, 0, 0, 0);
        rowsColumn->setSpacing(1);
        for (const auto& code : listing.shown) rowsColumn->addWidget(makeRow(code, rows));
        QWidget* scroller = makeScroller(rows, UiContext::of(this), list_);
        scroller->setMaximumHeight(260);
        // A row takes 28 pixels plus 1 of spacing. Five rows ask for 145, eight for 232, and from
        // nine on (261) the height stops at 260 and the list scrolls.
        scroller->setMinimumHeight(std::min(260, int(listing.shown.size()) * 29));
        listColumn_->addWidget(scroller);
    } else {
        for (const auto& code : listing.shown) listColumn_->addWidget(makeRow(code, list_));
    }
    if (listing.footer == NewCountryModel::Listing::Footer::keepTyping) {
        auto* more = text(listing.footerText, Theme::asMicro(), list_);
        more->setContentsMargins(8, 3, 8, 0);
        colour(more, theme.secondary);
        listColumn_->addWidget(more);
    } else if (listing.footer == NewCountryModel::Listing::Footer::showMore) {
        // The fold state lives in the model, so it survives this button, which the next render
        // replaces.
        auto* button = new ShowMoreButton(model_->more(), listing.footerText, list_);
        button->setEnabled(!model_->busy());
        connect(button, &QAbstractButton::clicked, this, [this] { model_->toggleMore(); });
        listColumn_->addWidget(button);
    }
}

void NewCountryBody::fillPanel() {
    clear(panelColumn_);
    const Theme& theme = Theme::of(this);
    // With no country selected there is only the invitation, and the code below may then
    // dereference sel() freely.
    if (!model_->sel()) {
        auto* invite = text("Pick a country to see where its first keywords come from", Theme::asCaption(), panel_);
        invite->setWordWrap(true);
        colour(invite, theme.secondary);
        panelColumn_->addWidget(invite);
        return;
    }
    const std::string code = *model_->sel();
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    QFont flagFont = Theme::asBody();
    flagFont.setPixelSize(16);
    title->addWidget(text(QString::fromStdString(flag(code)), flagFont, panel_));
    title->addWidget(text(nameOf(code), weighted(Theme::asEmphasis(), QFont::DemiBold), panel_));
    auto* from = text("start keywords from", Theme::asCaption(), panel_);
    colour(from, theme.secondary);
    title->addWidget(from);
    title->addStretch(1);
    panelColumn_->addLayout(title);

    const auto& seeds = model_->seeds();
    switch (model_->panel()) {
        // The invitation has been dealt with above by the early return, so there is nothing left
        // to add.
        case NewCountryModel::Panel::invite: break;
        case NewCountryModel::Panel::lists: {
            auto* chips = new QHBoxLayout;
            chips->setSpacing(6);
            // The lists panel is relied on to mean that the seeds reply has arrived with its
            // lists, since both are dereferenced unchecked.
            for (const Seed& seed : *seeds->seeds) {
                // Whether a chip is on is decided by its key in the model's chosen set, not by the
                // chip, which is rebuilt on each render.
                auto* chip = new SeedChip(seed, model_->chosen().count(NewCountryModel::key(seed)) > 0, panel_);
                chip->setEnabled(model_->chipEnabled(seed));
                // The seed is captured by value, so a click does not depend on the reply's vector
                // still being there.
                connect(chip, &QAbstractButton::clicked, this, [this, seed] { model_->toggle(seed); });
                chips->addWidget(chip);
            }
            panelColumn_->addLayout(chips);
            auto* steps = new QHBoxLayout;
            steps->setSpacing(4);
            const auto words = model_->words();
            const auto ranks = model_->ranks();
            // The title counts the union of the chosen lists, so it can be smaller than the sum of
            // the chip counts: lists of 40 and 30 words sharing 10 give 60. Only a finished step
            // gets the green fill.
            steps->addWidget(new StepTile(BrandIcon::stepWords, grouped(model_->unionCount()) + " words", words,
                                          words == State::done ? "added" : "new",
                                          words == State::done ? faded(theme.good, 0.14) : QColor(),
                                          "The chosen lists, without duplicates", panel_));
            // While the step runs the spinner replaces this detail, so the note or its "now"
            // fallback is seen before and after the run.
            steps->addWidget(new StepTile(BrandIcon::stepRanks, "Ranks", ranks,
                                          QString::fromStdString(model_->ranksNote().value_or("now")),
                                          ranks == State::done ? faded(theme.good, 0.14) : QColor(),
                                          "First App Store rank check right away, then daily", panel_));
            // This tile has no state because the run does not fetch popularity. The time is a
            // literal that fitHint() repeats twice, so the three must be changed together.
            steps->addWidget(new StepTile(BrandIcon::stepPopularity, "Popularity", std::nullopt, "04:40", QColor(),
                                          "Apple Ads popularity arrives at the next daily refresh", panel_));
            panelColumn_->addLayout(steps);
            break;
        }
        case NewCountryModel::Panel::failed: {
            // The failed panel is relied on to mean that the reply holds an error text.
            auto* failed = text(QString::fromStdString(*seeds->error), Theme::asCaption(), panel_);
            failed->setWordWrap(true);
            colour(failed, theme.badText);
            panelColumn_->addWidget(failed);
            break;
        }
        case NewCountryModel::Panel::empty: {
            // The engine answers without lists when the app tracks no keywords
            // in the United States or in a country of the same store language.
            auto* none = text("No keywords to start from: the app tracks none in the United States or in a country "
                              "of the same language yet.",
                              Theme::asCaption(), panel_);
            none->setObjectName("noSeeds");
            none->setWordWrap(true);
            colour(none, theme.secondary);
            panelColumn_->addWidget(none);
            break;
        }
        case NewCountryModel::Panel::waiting: {
            auto* waiting = new QWidget(panel_);
            waiting->setMinimumHeight(74);
            auto* centre = new QHBoxLayout(waiting);
            // The equal stretches on both sides keep the spinner in the middle at any width.
            centre->addStretch(1);
            centre->addWidget(new Spinner(12, waiting));
            centre->addStretch(1);
            panelColumn_->addWidget(waiting);
            break;
        }
    }
}

void NewCountryBody::fillFooter() {
    // A finished country can be opened whatever trackEnabled() says, so `open` alone is enough to
    // enable the button.
    const bool open = model_->offersOpen();
    const QString label = open ? "Open " + nameOf(*model_->sel()) + " ↩" : model_->trackLabel();
    button_->setText(label);
    const bool enabled = open || model_->trackEnabled();
    // A run disables the button that started it, and Qt hands its focus on
    // to whatever comes next (the close button); it comes back when the run
    // ends, so Return then presses "Open" or "Track" again.
    if (!enabled && button_->hasFocus()) footerRefocus_ = true;
    // Must come after the focus test above, because disabling moves the focus away and hasFocus()
    // would then be false.
    button_->setEnabled(enabled);
    // The flag is read and cleared only once the button is enabled, so it survives the renders
    // that happen during the run and gives the focus back a single time.
    if (enabled && std::exchange(footerRefocus_, false)) button_->setFocus(Qt::OtherFocusReason);
    button_->setToolTip(open ? QString() : model_->trackTip());
    // Comes last because the room for the hint depends on the width of the button's new label.
    fitHint();
}

QString NewCountryBody::footerHint() const { return hint_->text(); }


void NewCountryBody::focusSearchOnShow() { focusOnShow_ = true; }

bool NewCountryBody::eventFilter(QObject* watched, QEvent* event) {
    // Installed on the search field, so its key presses arrive here before the field handles them.
    // Both the main Return key and the keypad's Enter count; other keys pass on to the field.
    if (watched == search_ && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return here chooses the first match, never starts a run; once
            // the run is done it opens the country, as the footer's "↩" says.
            if (model_->offersOpen()) button_->click();
            else model_->submit();
            // Accepted, the key goes no further: the dialog would press its default button.
            event->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void NewCountryBody::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!focusOnShow_) return;
    // Cleared on first use, so hiding and showing the body again leaves the focus where the user
    // put it.
    focusOnShow_ = false;
    search_->setFocus(Qt::OtherFocusReason);
}

void NewCountryBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitHint();
}

// The longest hint that fits beside the button in the footer as wide as it is.
void NewCountryBody::fitHint() {
    const QFontMetricsF m(Theme::asMicro());
    // 32 is the footer's two side margins of 16, 8 its spacing, and 6 a little spare. In a body
    // 380 wide with a button of 120, the hint may take 380 - 46 - 120 = 214 pixels.
    const double room = width() - 32 - 8 - 6 - button_->sizeHint().width();
    QString hint;
    // Ordered from long to short, so the first one that fits is the longest. If neither fits, the
    // hint stays empty rather than being cut off.
    for (const char* candidate : {"Ranks now · popularity at 04:40", "Popularity at 04:40"})
        if (m.horizontalAdvance(candidate) <= room) {
            hint = candidate;
            break;
        }
    hint_->setText(hint);
}

NewCountrySheet::NewCountrySheet(AppRow app, std::function<void(const std::string&)> opened, FeedRunner* feeds,
                                 QWidget* parent)
    // The header's × closes it, so the frame shows none of its own.
    : QDialog(parent, SheetKeys::flags(true)) {
    // The page carries the title; the title bar names the program.
    setWindowTitle("Ostralyn");
    // The button is looked up at the time it is needed, since a reload brings a new body with a
    // new button. Before the first good reply there is none and the answer is null.
    SheetKeys* keys = SheetKeys::install(this, [this] { return body_ ? body_->footerButton() : nullptr; });
    setFixedSize(380, 610);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    const std::string id = app.id;
    // The function below turns a reply into the widget to show, and runs again for a reload. It
    // captures the app and the callbacks by value because it is called after this constructor has
    // returned.
    loader_ = new Loader<NewCountryFeed>(
        {"new-country", id}, "today.py",
        [this, app, opened, feeds, keys](const NewCountryFeed& feed, std::function<void()> reload) -> QWidget* {
            // Returns before the model is touched, so a failed reload leaves the earlier choices
            // in place for the next good reply.
            if (!feed.ok) return new ErrorBox(feed.error.value_or("no data"), reload);
            // The first reply makes the model; a reload hands it the new
            // candidates and the new body draws the same choices.
            if (model_)
                model_->setFeed(feed);
            else
                model_ = new NewCountryModel(app, feed, feeds);
            // Has to be read before body_ is overwritten. A reload that replaces a living body is
            // not the first, so it does not pull the focus to the search field.
            const bool first = !body_;
            // Both the close button and Open end in accept(), so the dialog's result does not tell
            // them apart; only the `opened` callback does.
            body_ = new NewCountryBody(*model_, opened, [this] { accept(); });
            // Repeated for each new body, because each one brings its own search field.
            keys->letClaim(body_->search(), [] { return true; });
            if (first) body_->focusSearchOnShow();
            // The widget is handed to the loader; the sheet keeps just a QPointer, which turns
            // null when the body is deleted.
            return body_.data();
        },
        this, feeds);
    column->addWidget(loader_);
}

NewCountrySheet::~NewCountrySheet() {
    // A tracking run goes on to its end in the engine; nothing of it reaches this sheet.
    if (model_) model_->release();
}

// Null until the first good reply, and again after the body has been deleted, so callers must
// check.
NewCountryBody* NewCountrySheet::body() const { return body_; }
