/*
 * Draws the Apple Ads sign-in view: a lead-in page that explains the feature, then a pane with a
 * status line, a check button and the console's web view. The view reaches the console only
 * through hooks, so it can run without one. refresh() copies the published state and derives the
 * text, the colours and the page on show from it. updatePresence() then notices the pane coming on
 * or off screen, which starts or ends a poll of the session. A generation number shared by the
 * poll's steps makes outdated ones stop by themselves.
 */
#include "ads/AdsLoginView.h"

#include <utility>

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFrame>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "ads/CookieVault.h"
#include "ads/WebAdsPage.h"
#include "ui/kit/BrandIcon.h"
#include "ui/kit/Motion.h"
#include "ui/kit/PrimaryButton.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

namespace {

// Labels draw with WindowText and buttons with ButtonText, so setting these roles together lets
// one call serve both kinds of widget.
void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::ButtonText, color);
    palette.setColor(QPalette::Text, color);
    widget->setPalette(palette);
}

// Plain text is forced because a QLabel otherwise guesses from the content whether to read it as
// rich text.
QLabel* textLabel(const QString& text, const QFont& font, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}

// The icon set has no key, so the read-only point draws one in the same
// path language: a round bow on the left, a shaft with two teeth.
constexpr const char* kKeyPath =
    "M 12 12 C 12 14.209 10.209 16 8 16 C 5.791 16 4 14.209 4 12 C 4 9.791 5.791 8 8 8 "
    "C 10.209 8 12 9.791 12 12 Z M 12 12 L 21 12 M 18 12 L 18 15 M 21 12 L 21 14.5";

// A point's icon: a pictogram (or the key) as a template in the accent,
// `size` large, centred in a 28 × 28 box.
class PointIcon : public QWidget {
public:
    // An empty `icon` selects the key drawn from kKeyPath.
    PointIcon(std::optional<BrandIcon> icon, QWidget* parent) : QWidget(parent), icon_(icon) { setFixedSize(28, 28); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        QRectF square(4, 4, 20, 20);
        if (icon_) {
            paintBrandIcon(painter, square, *icon_, BrandIconStyle::templateStyle, theme, theme.accent);
            return;
        }
        // Parsed on the first paint and shared by later ones; only the fitting to the square is
        // repeated.
        static const QPainterPath key = BrandIconPath::parse(QString::fromLatin1(kKeyPath));
        painter.setPen(QPen(theme.accent, BrandIcons::lineWidth(square.width()), Qt::SolidLine, Qt::RoundCap,
                            Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(BrandIconPath::fit(key, square));
    }

private:
    std::optional<BrandIcon> icon_;
};

// The card under the three points: the kit's tile background, radius 12.
class LeadInCard : public QWidget {
public:
    explicit LeadInCard(QWidget* parent) : QWidget(parent) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const Theme& theme = Theme::of(this);
        paintTileBackground(painter, QRectF(rect()), 12, theme.card, theme);
    }
};

// The small symbol before the status text: a crossed-out signal when
// offline, a seal with a tick when signed in.
class StatusGlyph : public QWidget {
public:
    explicit StatusGlyph(QWidget* parent) : QWidget(parent) { setFixedSize(16, 16); }
    // Icon none hides the widget, so the layout gives its room to the text. The explicit update()
    // is needed when only the colour changes, as visibility then stays the same and would cause no
    // repaint.
    void set(AdsStatusLine::Icon icon, const QColor& color) {
        icon_ = icon;
        color_ = color;
        setVisible(icon != AdsStatusLine::Icon::none);
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // One pixel is kept free on each side, so the 16 × 16 widget gives a 14 × 14 box from 1 to
        // 15.
        QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        if (icon_ == AdsStatusLine::Icon::offline) {
            painter.setPen(QPen(color_, 1.6, Qt::SolidLine, Qt::RoundCap));
            QPointF base(box.center().x(), box.bottom() - 1.5);
            // The arcs share one centre near the bottom edge. drawArc() counts in sixteenths of a
            // degree, so each starts at 45° and spans 90°, centred on straight up. The centre lies
            // at y = 15 - 1.5 = 13.5, so the largest radius, 11.5, reaches y = 2 and stays inside
            // the box.
            for (double radius : {3.5, 7.5, 11.5}) {
                QRectF arc(base.x() - radius, base.y() - radius, 2 * radius, 2 * radius);
                painter.drawArc(arc, 45 * 16, 90 * 16);
            }
            painter.drawLine(box.topLeft() + QPointF(1, 1), box.bottomRight() - QPointF(1, 1));
        } else if (icon_ == AdsStatusLine::Icon::signedIn) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(color_);
            painter.drawEllipse(box);
            painter.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            QPainterPath tick;
            // The tick's points are fractions of the box, so it scales with the seal: with a 14
            // pixel box it starts at x = 1 + 14 × 0.28 = 4.92.
            tick.moveTo(box.left() + box.width() * 0.28, box.top() + box.height() * 0.52);
            tick.lineTo(box.left() + box.width() * 0.44, box.top() + box.height() * 0.68);
            tick.lineTo(box.left() + box.width() * 0.73, box.top() + box.height() * 0.35);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        }
    }

private:
    AdsStatusLine::Icon icon_ = AdsStatusLine::Icon::none;
    QColor color_;
};

// There is no default case, so a compiler can warn when a new tone is not handled; secondary
// shares the final return.
QColor toneColor(AdsStatusLine::Tone tone, const Theme& theme) {
    switch (tone) {
    case AdsStatusLine::Tone::warn: return theme.warnText;
    case AdsStatusLine::Tone::good: return theme.goodText;
    case AdsStatusLine::Tone::secondary: break;
    }
    return theme.secondary;
}

void openInBrowser(const QUrl& url) { QDesktopServices::openUrl(url); }

constexpr int kCardWidth = 440;

}  // namespace

// The first match wins, so the order is the priority. A state that is both offline and connected
// shows the offline text, and an account without an owned app gets that advice rather than the
// signed-in line. An unset `connected` does not equal true, so it falls through to the later
// cases.
AdsStatusLine adsStatusLine(const AdsConsole::State& state) {
    using Icon = AdsStatusLine::Icon;
    using Tone = AdsStatusLine::Tone;
    bool unreachable = state.session == AdsConsole::Session::unreachable;
    if (state.offline)
        return {"You're offline. The page reloads when the connection is back.", Icon::offline, Tone::warn};
    if (state.noOwnedApp)
        return {"Signed in, but this Apple Ads account doesn't own any app you've added. Add your own app to get "
                "popularity.",
                Icon::none, Tone::warn};
    if (state.connected == true)
        return {"Signed in to Apple Ads. You can close this window.", Icon::signedIn, Tone::good};
    // Must come before the plain unreachable case, which would otherwise hide the one hint the
    // user can act on.
    if (unreachable && state.needsApp)
        return {"Signed in? Ostralyn confirms it through an app your Apple Ads account owns. Add your app, then "
                "check again.",
                Icon::none, Tone::warn};
    if (unreachable) return {"Can't reach Apple Ads right now. Ostralyn keeps trying.", Icon::none, Tone::warn};
    return {"Sign in to Apple Ads below. Ostralyn only reads keyword popularity.", Icon::none, Tone::secondary};
}

// Accepts only absolute web addresses. A relative address has no scheme, and a mailto: one has no
// host, so both are refused. Strict parsing also rejects malformed text that QUrl's tolerant mode
// would repair.
bool adsOpenableAddress(const QString& address) {
    QUrl url(address, QUrl::StrictMode);
    QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (scheme == "https" || scheme == "http");
}

// Lays out one centred column, held in the middle by a stretch at either end. `proceed` runs when
// the sign-in button is clicked, and `open` receives the account address; a caller that gives no
// `open` gets the desktop browser.
AdsLeadIn::AdsLeadIn(std::function<void()> proceed, QString createAccount, QWidget* parent,
                     std::function<void(const QUrl&)> open)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(20);
    column->addStretch(1);

    column->addWidget(new BrandMotion(96, BrandIcon::adsSignal, "ads.signal", false, this), 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto* title = textLabel("Add keyword popularity", Theme::font(26, QFont::Bold), this);
    auto* subtitle = textLabel("Popularity comes from your own Apple Ads account.", Theme::asEmphasis(), this);
    tint(subtitle, &Theme::secondary);
    heading->addWidget(title, 0, Qt::AlignHCenter);
    heading->addWidget(subtitle, 0, Qt::AlignHCenter);
    column->addLayout(heading);

    auto* card = new LeadInCard(this);
    card->setFixedWidth(kCardWidth);
    auto* points = new QVBoxLayout(card);
    points->setContentsMargins(12, 12, 12, 12);
    points->setSpacing(12);
    struct Point {
        std::optional<BrandIcon> icon;
        const char* title;
        const char* text;
    };
    const Point rows[] = {
        {BrandIcon::stepPopularity, "What you get",
         "Apple's own popularity score (5 to 100) for every keyword you track, refreshed daily."},
        {BrandIcon::adsSignal, "Why Apple Ads",
         "Apple shows these numbers only to signed-in Apple Ads accounts. Running ads is not required."},
        {std::nullopt, "Read-only",
         "Ostralyn only reads popularity. It never touches campaigns, bids or billing. Your session stays on this "
         "computer."},
    };
    for (const auto& point : rows) {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(new PointIcon(point.icon, card), 0, Qt::AlignTop);
        auto* words = new QVBoxLayout;
        words->setSpacing(2);
        words->addWidget(textLabel(point.title, Theme::asEmphasis(), card));
        auto* text = textLabel(point.text, Theme::asBody(), card);
        text->setWordWrap(true);
        // The card is fixed-width, so each text gets the height its lines need there.
        const int textWidth = kCardWidth - 2 * 12 - 28 - 12;
        // The width is the card less its two margins, the icon and the gap: 440 - 24 - 28 - 12 =
        // 376. Word wrap has to be on before heightForWidth() is asked, since a label that does
        // not wrap has no height for a width.
        text->setFixedWidth(textWidth);
        text->setMinimumHeight(text->heightForWidth(textWidth));
        tint(text, &Theme::secondary);
        words->addWidget(text);
        row->addLayout(words, 1);
        points->addLayout(row);
    }
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* actions = new QVBoxLayout;
    actions->setSpacing(12);
    signIn_ = new PrimaryButton("Sign in to Apple Ads", this);
    // An empty callback is accepted; the button then does nothing.
    connect(signIn_, &QPushButton::clicked, this, [proceed = std::move(proceed)] {
        if (proceed) proceed();
    });
    actions->addWidget(signIn_, 0, Qt::AlignHCenter);
    auto* account = new QHBoxLayout;
    account->setSpacing(4);
    auto* none = textLabel("No account?", Theme::asBody(), this);
    tint(none, &Theme::secondary);
    create_ = new QPushButton("Create one, free, about 2 min", this);
    create_->setFlat(true);
    create_->setFont(Theme::asBody());
    create_->setCursor(Qt::PointingHandCursor);
    create_->setStyleSheet("QPushButton { border: none; padding: 0; }");
    tint(create_, &Theme::accent);
    // The default has to be filled in before the lambda below moves `open` into itself.
    if (!open) open = openInBrowser;
    connect(create_, &QPushButton::clicked, this, [createAccount, open = std::move(open)] {
        // Tested at the click, so an address that is not a web address leaves the link without
        // effect.
        if (adsOpenableAddress(createAccount)) open(QUrl(createAccount, QUrl::StrictMode));
    });
    account->addStretch(1);
    account->addWidget(none);
    account->addWidget(create_);
    account->addStretch(1);
    actions->addLayout(account);
    column->addLayout(actions);
    column->addStretch(1);
}

void AdsLeadIn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Theme::of(this).canvas);
}

// Colours set by hand do not follow the theme, so each tinted widget is coloured again from its
// stored role.
void AdsLeadIn::changeEvent(QEvent* event) {
    if (UiContext::mayChangeAppearance(*event))
        for (const auto& [widget, role] : tinted_) setTextColor(widget, Theme::of(this).*role);
    QWidget::changeEvent(event);
}

// Stores the theme member rather than the colour itself, so that changeEvent() can look up the new
// theme's value later.
void AdsLeadIn::tint(QWidget* widget, QColor Theme::*role) {
    tinted_.emplace_back(widget, role);
    setTextColor(widget, Theme::of(this).*role);
}

// Holds the web view for as long as this host lives, then hands it back through `giveBack`.
// Without a view it makes a blank placeholder, so the pane's layout is the same either way.
WebHost::WebHost(QWidget* web, std::function<void()> giveBack, QWidget* parent)
    : QWidget(parent), giveBack_(std::move(giveBack)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!web) {
        web = new QWidget;
        web->setAutoFillBackground(true);
        giveBack_ = nullptr;  // the placeholder is ours and goes with the host
    }
    web_ = web;
    web->setParent(this);  // takes it from whichever host had it
    layout->addWidget(web);
    // Changing a widget's parent hides it, so it must be shown again explicitly.
    web->show();
}

// Runs before QWidget's destructor deletes the children, which is the last moment at which the
// view can be moved out and survive.
WebHost::~WebHost() {
    // A later host may have taken the view already; then it is not ours to return.
    if (web_ && web_->parentWidget() == this && giveBack_) giveBack_();
}

namespace {

// Binds the view's hooks to a real console. The lambdas hold the console by reference, so it must
// outlive the hooks and any check still running.
AdsLoginView::Hooks consoleHooks(AdsConsole& console) {
    AdsLoginView::Hooks hooks;
    hooks.state = [&console] { return console.state(); };
    hooks.check = [&console](std::function<void()> done) {
        // check() blocks, so it runs on a pool thread. Exceptions are caught inside the task, so
        // the future finishes normally and `done` is called after a failed check too.
        QFuture<void> checking = QtConcurrent::run([&console] {
            try {
                console.check(1);
            } catch (const std::exception& error) {
                // The verdict is the console's to publish; the window only notes the fault.
                CookieVault::log(std::string("sign-in window check failed: ") + error.what());
            } catch (...) {
                CookieVault::log("sign-in window check failed: unknown error");
            }
        });
        // Without a callback nobody waits for the check; its result still reaches the view through
        // changed().
        if (!done) return;
        // The watcher belongs to the application, not to the view, so a check that outlasts the
        // window still finishes and cleans up. `done` must therefore cope with a view that is
        // gone.
        auto* watcher = new QFutureWatcher<void>(QCoreApplication::instance());
        QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, done = std::move(done)] {
            watcher->deleteLater();
            done();
        });
        // Set only after finished() is connected, so that a check that ends at once is not missed.
        watcher->setFuture(checking);
    };
    hooks.opened = [&console] { console.signInOpened(); };
    hooks.createAccount = console.hosts().createAccount();
    // Another kind of page, such as a test's fake, leaves `web` and `returnWeb` empty, and WebHost
    // then shows its placeholder.
    if (auto* page = dynamic_cast<WebAdsPage*>(&console.page())) {
        hooks.web = page->view();
        // The host may be destroyed after the page; the guarded pointer to the page's context then
        // turns the return into a no-op.
        hooks.returnWeb = [page, alive = QPointer<QObject>(page->context())] {
            if (alive) page->returnView();
        };
    }
    return hooks;
}

}  // namespace

// The hooks constructor has built the widgets and read the state once before changed() is
// connected, so a signal cannot reach a half-built view.
AdsLoginView::AdsLoginView(AdsConsole& console, QWidget* parent) : AdsLoginView(consoleHooks(console), parent) {
    // changed() comes from any thread; the queued call reads the state here.
    connect(&console, &AdsConsole::changed, this, &AdsLoginView::refresh);
}

// Builds both pages up front and stacks them, so switching only changes which one is current.
// Hooks may be empty, except that a missing scheduler is replaced here.
AdsLoginView::AdsLoginView(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    if (!hooks_.schedule)
        hooks_.schedule = [this](std::chrono::milliseconds delay, std::function<void()> work) {
            // Passing `this` as the context drops a pending timer when the view is destroyed.
            QTimer::singleShot(delay, this, std::move(work));
        };
    setMinimumSize(900, 700);
    setAutoFillBackground(true);

    stack_ = new QStackedLayout(this);
    leadIn_ = new AdsLeadIn([this] { proceed(); }, QString::fromStdString(hooks_.createAccount), this, hooks_.open);

    pane_ = new QWidget(this);
    auto* column = new QVBoxLayout(pane_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    bar_ = new QWidget(pane_);
    auto* row = new QHBoxLayout(bar_);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(10);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    auto* glyph = new StatusGlyph(bar_);
    statusIcon_ = glyph;
    statusText_ = textLabel("", Theme::asBody(), bar_);
    statusText_->setWordWrap(true);
    line->addWidget(glyph, 0, Qt::AlignVCenter);
    line->addWidget(statusText_, 1);
    row->addLayout(line, 1);
    row->addStretch(0);
    check_ = new QPushButton("I'm signed in, check", bar_);
    check_->setFont(Theme::asBody());
    connect(check_, &QPushButton::clicked, this, [this] {
        if (hooks_.check) hooks_.check({});
    });
    row->addWidget(check_, 0, Qt::AlignVCenter);
    column->addWidget(bar_);
    auto* divider = new QFrame(pane_);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    // Assigned after statusIcon_ and statusText_, so changeEvent() can take a set divider_ as the
    // sign that restyle() has all it touches.
    divider_ = divider;
    column->addWidget(divider);
    column->addWidget(new WebHost(hooks_.web, hooks_.returnWeb, pane_), 1);

    stack_->addWidget(leadIn_);
    stack_->addWidget(pane_);
    // Gives the first text, colours and page. The view is not visible yet, so no poll starts here.
    refresh();
}

// Closing the view while the pane shows counts as leaving it, so the last check is still asked
// for. This happens in the destructor's body, while the hooks still exist.
AdsLoginView::~AdsLoginView() {
    if (paneOnScreen_) {
        paneOnScreen_ = false;
        paneLeft();
    }
}

bool AdsLoginView::showsWeb() const { return stack_->currentWidget() == pane_; }

bool AdsLoginView::snapshot() const { return UiContext::of(this).snapshot; }

void AdsLoginView::changeEvent(QEvent* event) {
    // Children made later in the constructor are coloured when it ends.
    if (divider_ && UiContext::mayChangeAppearance(*event)) restyle();
    QWidget::changeEvent(event);
}

// Works from the state last read and does not ask the console, so a theme change alters colours
// only.
void AdsLoginView::restyle() {
    const Theme& theme = Theme::of(this);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, theme.canvas);
    setPalette(palette);
    QPalette dividerPalette = divider_->palette();
    dividerPalette.setColor(QPalette::WindowText, theme.cardStroke);
    divider_->setPalette(dividerPalette);
    AdsStatusLine status = adsStatusLine(state_);
    QColor color = toneColor(status.tone, theme);
    // The cast relies on the constructor having stored a StatusGlyph in statusIcon_.
    static_cast<StatusGlyph*>(statusIcon_)->set(status.icon, color);
    setTextColor(statusText_, color);
}

// The one place that takes in new state; signals, the poll and the lead-in's button all come
// through here. It touches widgets, so it must run on the GUI thread.
void AdsLoginView::refresh() {
    state_ = hooks_.state ? hooks_.state() : AdsConsole::State{};
    bool connected = state_.connected == true;
    statusText_->setText(adsStatusLine(state_).text);
    restyle();
    check_->setVisible(!connected);
    check_->setEnabled(!state_.offline);
    // The poll ends for good once the session is proven.
    if (connected && polling_) {
        // Moving the generation on makes a step already scheduled, or a check still running,
        // return without asking for another.
        ++pollGeneration_;
        polling_ = false;
    }
    // A proven session shows the pane even if the lead-in was never passed. If that session is
    // lost later, showWeb_ decides: false brings the lead-in back, true keeps the web view for a
    // new sign-in. The cast gives both branches a common type.
    stack_->setCurrentWidget(showWeb_ || connected ? pane_ : static_cast<QWidget*>(leadIn_));
    // Comes after the page switch, because changing the current page sends no show or hide event
    // to this view itself.
    updatePresence();
}

void AdsLoginView::opened() {
    if (hooks_.opened) hooks_.opened();
}

// Nothing resets showWeb_, so once the user has gone on, the lead-in does not return in this view.
void AdsLoginView::proceed() {
    showWeb_ = true;
    refresh();
}

void AdsLoginView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A window coming back from the dock is not the pane coming on screen anew.
    if (!event->spontaneous()) updatePresence();
}

void AdsLoginView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Minimising is spontaneous as well, so it neither ends the poll nor triggers the check made
    // on leaving.
    if (!event->spontaneous()) updatePresence();
}

void AdsLoginView::updatePresence() {
    // isVisibleTo() tells whether the pane is the current page whatever the window's own state;
    // isVisible() adds that the view is really shown. Both are needed for the pane to count as on
    // screen.
    bool onScreen = isVisible() && pane_->isVisibleTo(this);
    // Only a change goes further, so repeated refreshes neither restart the poll nor repeat the
    // leaving check.
    if (onScreen == paneOnScreen_) return;
    paneOnScreen_ = onScreen;
    if (onScreen)
        paneEntered();
    else
        paneLeft();
}

// A session already proven needs no poll, and an off-screen rendering must not start one.
void AdsLoginView::paneEntered() {
    if (snapshot() || state_.connected == true) return;
    polling_ = true;
    // Raised before it is passed on, so the new chain holds the current number and older ones go
    // stale: with 4 pending, the new step carries 5 and the old one stops when it wakes.
    pollStep(++pollGeneration_);
}

// Ends the poll, then asks for one check without a callback, so a sign-in completed just before
// the window closed is still noticed.
void AdsLoginView::paneLeft() {
    ++pollGeneration_;
    polling_ = false;
    // Off-screen renderings never reach the console.
    if (!snapshot() && hooks_.check) hooks_.check({});
}

// One round of the poll: pause, read the state, check, then start the next round from the check's
// callback. Chaining rounds instead of using a repeating timer keeps one poll's checks from
// overlapping, however long a check takes.
void AdsLoginView::pollStep(unsigned generation) {
    QPointer<AdsLoginView> self(this);
    hooks_.schedule(kPollInterval, [self, generation] {
        if (!self || generation != self->pollGeneration_) return;
        self->refresh();
        // Tested again because refresh() may just have found the session proven, which ends this
        // generation.
        if (generation != self->pollGeneration_) return;
        // Offline: keep pausing; the page reloads by itself when the connection is back.
        if (self->state_.offline || !self->hooks_.check) return self->pollStep(generation);
        // The callback may arrive after the view has closed or the poll has ended, hence the same
        // two guards. The refresh inside can also end the poll, so the generation is compared once
        // more before the next round.
        self->hooks_.check([self, generation] {
            if (!self || generation != self->pollGeneration_) return;
            self->refresh();
            if (generation == self->pollGeneration_) self->pollStep(generation);
        });
    });
}
