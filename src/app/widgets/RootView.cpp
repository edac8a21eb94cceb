#include "app/widgets/RootView.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/ShellMerge.h"
#include "app/widgets/CatchupStrip.h"
#include "app/widgets/ShellDivider.h"
#include "app/widgets/CountryMenu.h"
#include "app/widgets/CountryPill.h"
#include "app/widgets/IdeasConsoleLink.h"
#include "app/widgets/KeptBoards.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "app/widgets/QuickSwitch.h"
#include "app/widgets/ReloadBar.h"
#include "app/widgets/ScreenPlaceholders.h"
#include "boards/apps/widgets/AllCountriesView.h"
#include "boards/apps/widgets/NewCountrySheet.h"
#include "app/widgets/ShellSidebar.h"
#include "app/widgets/ShellTabRow.h"
#include "app/widgets/ShellTitle.h"
#include "app/widgets/ShellTrailingTools.h"
#include "app/widgets/WindowConfigurator.h"
#include "boards/ads/widgets/AdsBoard.h"
#include "boards/decisions/widgets/DecisionsBoard.h"
#include "boards/apps/widgets/AddAppSheet.h"
#include "onboarding/widgets/StartView.h"
#include "boards/discover/widgets/DiscoverView.h"
#include "boards/listing/widgets/ListingBoard.h"
#include "boards/listing/widgets/StorePagesBoards.h"
#include "boards/today/widgets/TodayBoard.h"
#include "boards/ratings/widgets/RatingsView.h"
#include "boards/ratings/widgets/ReviewsView.h"
#include "boards/watch/widgets/WatchView.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/FirstPaint.h"
#include "ui/kit/FocusRing.h"
#include "ui/kit/Loader.h"
#include "ui/kit/StatusViews.h"

namespace {

constexpr int kToolbarHeight = 52;

const char* branchName(DetailBranch branch) {
    switch (branch) {
        case DetailBranch::today: return "today";
        case DetailBranch::app: return "app";
        case DetailBranch::start: return "start";
        case DetailBranch::error: return "error";
        case DetailBranch::loading: return "loading";
    }
    return "";
}

}  // namespace

RootView::RootView(RootModel& model, Hooks hooks, QWidget* parent)
    : QWidget(parent), model_(model), hooks_(std::move(hooks)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName("rootSplit");
    split->setChildrenCollapsible(false);
    split->setHandleWidth(1);
    row->addWidget(split);

    sidebar_ = new ShellSidebar({[this](const std::string& id) { model_.selectApp(id); }, [this] { addApp(); },
                                 [this](const AppRow& app) { model_.removeApp(app); }, {}},
                                split);
    sidebar_->setMinimumWidth(220);
    split->addWidget(sidebar_);
    if (hooks_.catchup) {
        RankCatchup* loop = hooks_.catchup;
        catchup_ = new CatchupStrip(CatchupStatus::Loop::of(*loop), [this] { model_.doReload(); }, sidebar_);
        sidebar_->setFooter(catchup_);
        connect(loop, &RankCatchup::phaseChanged, catchup_, [this] { catchup_->phaseChanged(); });
    }

    detail_ = new QWidget(split);
    detail_->setMinimumWidth(480);
    detail_->installEventFilter(this);
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    toolbar_ = new QWidget(detail_);
    toolbar_->setFixedHeight(kToolbarHeight);
    auto* bar = new QHBoxLayout(toolbar_);
    bar->setContentsMargins(16, 0, 16, 0);
    bar->setSpacing(10);
    title_ = new ShellTitle(toolbar_);
    bar->addWidget(title_);
    pill_ = new CountryPill(toolbar_);
    connect(pill_, &QAbstractButton::clicked, this, [this] { model_.setPicking(true); });
    bar->addWidget(pill_);
    bar->addStretch(1);
    tools_ = new ShellTrailingTools({[this] { goTo(); }, [this] { addApp(); }, hooks_.openSignIn,
                                     [this] { model_.refreshPopularity(); }, hooks_.openSettings},
                                    toolbar_);
    bar->addWidget(tools_);
    column->addWidget(toolbar_);
    column->addWidget(shellDivider(QFrame::HLine, detail_));
    auto* holder = new QWidget(detail_);
    stack_ = new QStackedLayout(holder);
    column->addWidget(holder, 1);
    split->addWidget(detail_);
    split->setStretchFactor(1, 1);
    split->setSizes({240, 1040});

    configurator_ = std::make_unique<WindowConfigurator>(this);
    connect(&model_, &RootModel::changed, this, [this] { renderSoon(); });
    // Only the tab row's fit reads the keywords board's state.
    connect(&model_.bridge(), &KeywordsBridge::stateChanged, this, [this] { renderTabs(); });
    render();
}

RootView::~RootView() {
    // The popover's end reaches the model; not while this view is going.
    if (countryPopover_) {
        countryPopover_->disconnect(this);
        delete countryPopover_;
    }
}

void RootView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The start-up runs when the root view is first shown, as the gate lets it in.
    if (launched_) return;
    launched_ = true;
    model_.launch();
}

void RootView::goTo() {
    if (hooks_.goTo) hooks_.goTo();
    else model_.setQuick(true);
}

void RootView::addApp() {
    if (hooks_.addApp) hooks_.addApp();
    else model_.openAddApp();
}

void RootView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (quick_) quick_->setGeometry(rect());
}

bool RootView::eventFilter(QObject* watched, QEvent* event) {
    // Only the detail column's width is tracked (the pill and the tools follow it).
    if (watched == detail_ && event->type() == QEvent::Resize) model_.setDetailWidth(detail_->width());
    return QWidget::eventFilter(watched, event);
}

void RootView::renderSoon() {
    // Shown but not yet painted, the window's first frame is what it was shown
    // with (the loading screen); what arrived since, the restored board among
    // it, follows that frame: building a board takes longer than the frame
    // takes to paint, and a frame painted right after a render could show it
    // half laid out.
    if (isVisible() && waitsForFirstPaint(this)) {
        if (!renderDue_) {
            renderDue_ = true;
            whenPainted(this, [this] {
                // Queued behind the updates already asked for, which then
                // paint what they asked for and not this render half done.
                QMetaObject::invokeMethod(this, [this] {
                    renderDue_ = false;
                    render();
                }, Qt::QueuedConnection);
            });
        }
        return;
    }
    render();
}

void RootView::render() {
    const RootModel::State& state = model_.state();
    DetailBranch branch = model_.detail();
    configurator_->configure(QString::fromStdString(model_.windowTitle()));
    sidebar_->setState({{{"My apps", model_.watching(), false}}, state.appID, state.counts, model_.cards()});
    sidebar_->setBusy(model_.sidebarBusy());
    if (catchup_) catchup_->setNames([&] {
        std::vector<std::pair<std::string, std::string>> pairs;
        for (const AppRow& app : model_.watching()) pairs.emplace_back(app.id, app.label());
        return ShellMerge::names(pairs);
    }());
    tools_->setStatus(state.popStatus);
    tools_->setToolbarLayout(ShellToolbarLayout{state.detailWidth});
    renderToolbar(branch);
    renderContent(branch);
    renderSheets();
    renderQuick();
}

void RootView::renderToolbar(DetailBranch branch) {
    // Today and the start screen carry only the trailing tools; the error box
    // and the skeleton carry none.
    std::optional<AppRow> app = branch == DetailBranch::app ? model_.current() : std::nullopt;
    title_->setVisible(app.has_value());
    pill_->setVisible(app.has_value());
    if (app) {
        title_->setApp(*app);
        pill_->setCountry(model_.state().cc, model_.compactPill());
    }
    tools_->setVisible(branch == DetailBranch::app || branch == DetailBranch::today || branch == DetailBranch::start);
}

void RootView::renderContent(DetailBranch branch) {
    const RootModel::State& state = model_.state();
    std::optional<AppRow> app = model_.current();
    std::string key = branchName(branch);
    if (branch == DetailBranch::app && app)
        key += "|" + RootRouting::boardsKey(app->id, state.cc);
    if (branch == DetailBranch::error) key += "|" + state.error.value_or("");
    if (key == contentKey_ && content_) {
        if (auto* today = dynamic_cast<TodayView*>(content_)) {
            today->setCounts(state.waiting, state.needReply);
            today->setReloadToken(model_.environment().reloadToken);
        }
        if (auto* start = dynamic_cast<StartView*>(content_)) start->consoleChanged();
        renderTabs();
        return;
    }
    contentKey_ = key;
    tabs_ = nullptr;
    reloadBar_ = nullptr;
    boards_ = nullptr;
    boardArea_ = nullptr;
    allCountries_ = nullptr;
    QWidget* next = nullptr;
    switch (branch) {
        case DetailBranch::today: next = todayBoard(); break;
        case DetailBranch::app: next = appLayout(*app); break;
        case DetailBranch::start:
            next = new StartView([this] { addApp(); }, [this](const std::string& link) { model_.openAddApp(link); },
                                 [this] {
                                     if (hooks_.openSignIn) hooks_.openSignIn();
                                 },
                                 [this] { return model_.state().popStatus.signedIn; });
            break;
        case DetailBranch::error: next = new ErrorBox(state.error.value_or(""), [this] { model_.retry(); }); break;
        case DetailBranch::loading: next = new Skeleton; break;
    }
    stack_->addWidget(next);
    stack_->setCurrentWidget(next);
    // Made after the window, the content would stand last in its Tab order.
    FocusRing::moveToPlace(next);
    if (content_) {
        stack_->removeWidget(content_);
        content_->deleteLater();
    }
    content_ = next;
}

QWidget* RootView::appLayout(const AppRow& app) {
    const RootModel::State& state = model_.state();
    auto* layout = new QWidget;
    auto* column = new QVBoxLayout(layout);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    tabs_ = new ShellTabRow([this](Section section) { model_.selectSection(section); }, layout);
    column->addWidget(tabs_);
    reloadBar_ = new ReloadBar(layout);
    column->addWidget(reloadBar_);
    column->addWidget(shellDivider(QFrame::HLine, layout));
    // The kept boards live as long as this app and country; the all-countries
    // table only covers them, so closing it shows them as they were left.
    boardArea_ = new QWidget(layout);
    auto* area = new QGridLayout(boardArea_);
    area->setContentsMargins(0, 0, 0, 0);
    std::string label = appLabel(app), cc = state.cc;
    FeedRunner* feeds = &model_.feeds();
    boards_ = new KeptBoards(
        [this, label, cc, app, feeds](Section section) -> QWidget* {
            switch (section) {
                case Section::discover: return discoverBoard(app, cc);
                case Section::keywords: return keywordsBoard(app, cc);
                case Section::aso: return new ListingView(app, nullptr, feeds);
                case Section::watch: {
                    auto* watch = new WatchView(app, cc, feeds);
                    // The token it starts with asks for nothing; later changes reload.
                    watch->model().reloadTokenChanged(model_.environment().reloadToken);
                    return watch;
                }
                case Section::asa: return new AdsView(app, nullptr, feeds);
                case Section::ratings: {
                    auto* ratings = new RatingsView(app, cc, feeds);
                    ratings->model().reloadTokenChanged(model_.environment().reloadToken);
                    return ratings;
                }
                case Section::reviews: {
                    auto* reviews = new ReviewsView(feeds);
                    reviews->loader()->setReloadToken(model_.environment().reloadToken);
                    return reviews;
                }
                case Section::shots: return new ShotsView(app, cc, nullptr, feeds);
                case Section::cpp: return new CPPView(app, nullptr, feeds);
                case Section::ppo: return new PPOView(app, nullptr, feeds);
                case Section::decisions: return new DecisionsView(feeds);
                default: return new BoardPlaceholder(Sections::title(section), label, cc);
            }
        },
        boardArea_);
    area->addWidget(boards_, 0, 0);
    kwJump_ = state.kwJump;
    column->addWidget(boardArea_, 1);
    renderTabs();
    return layout;
}

void RootView::renderTabs() {
    const RootModel::State& state = model_.state();
    if (tabs_) tabs_->setInputs({state.section, Sections::tabOrder(), model_.badges(), &model_.bridge(), state.detailWidth});
    if (reloadBar_) reloadBar_->setActive(state.reloading);
    renderAllCountries();
    if (boards_) {
        // A keyword jump rebuilds the keywords board alone, on the new search.
        if (state.kwJump != kwJump_) {
            kwJump_ = state.kwJump;
            boards_->discard(Section::keywords);
        }
        boards_->setCurrent(state.section);
        // Every loading board below reloads when the token moves on.
        LoaderView::raiseReloadToken(boards_, state.reload);
    }
    if (auto* discover = boards_ ? qobject_cast<DiscoverView*>(boards_->board(Section::discover)) : nullptr)
        discover->model().reloadTokenChanged(model_.environment().reloadToken);
    if (auto* watch = boards_ ? qobject_cast<WatchView*>(boards_->board(Section::watch)) : nullptr)
        watch->model().reloadTokenChanged(model_.environment().reloadToken);
    if (auto* keywords = boards_ ? dynamic_cast<KeywordsView*>(boards_->board(Section::keywords)) : nullptr)
        keywords->controller().reloadTokenChanged(model_.environment().reloadToken);
    if (auto* ratings = boards_ ? qobject_cast<RatingsView*>(boards_->board(Section::ratings)) : nullptr)
        ratings->model().reloadTokenChanged(model_.environment().reloadToken);
    if (allCountries_) allCountries_->model().reloadTokenChanged(model_.environment().reloadToken);
}

void RootView::renderAllCountries() {
    if (!boardArea_) return;
    const RootModel::State& state = model_.state();
    std::optional<AppRow> app = model_.current();
    const bool on = state.allCountries && app;
    if (on && !allCountries_) {
        AllCountriesBody::Actions actions;
        actions.pick = [this](const std::string& cc) {
            model_.selectCountry(cc);
            model_.setAllCountries(false);
        };
        actions.close = [this] { model_.setAllCountries(false); };
        actions.addCountry = [this] { model_.setNewCountry(true); };
        allCountries_ = new AllCountriesView(*app, state.cc, std::move(actions), &model_.feeds(), boardArea_);
        // The token it starts with asks for nothing; later changes reload.
        allCountries_->model().reloadTokenChanged(model_.environment().reloadToken);
        static_cast<QGridLayout*>(boardArea_->layout())->addWidget(allCountries_, 0, 0);
        // Covered, the boards stay mounted but out of reach.
        boards_->setVisible(false);
        boards_->setEnabled(false);
        allCountries_->show();
        // The table's keys (Esc goes back) need the focus the hidden board had.
        FocusRing::focusFirstStop(allCountries_, Qt::OtherFocusReason);
    } else if (!on && allCountries_) {
        const bool focused = allCountries_->isAncestorOf(QApplication::focusWidget());
        allCountries_->hide();
        allCountries_->deleteLater();
        allCountries_ = nullptr;
        boards_->setEnabled(true);
        boards_->setVisible(true);
        if (QWidget* board = boards_->currentBoard(); board && focused) FocusRing::focusFirstStop(board, Qt::OtherFocusReason);
    }
}

QWidget* RootView::todayBoard() {
    // A card opens its app in the current section; a counter opens its
    // section for the first app of the list.
    TodayView::Actions actions{[this](const std::string& id) { model_.selectApp(id); },
                               [this](Section section) { model_.openSectionFromToday(section); }};
    const RootModel::State& state = model_.state();
    auto* view = new TodayView(std::move(actions), state.waiting, state.needReply, std::nullopt, {&model_.feeds(), {}});
    view->setAccessibleName("Today");
    // The token it starts with asks for nothing; later changes reload.
    view->setReloadToken(model_.environment().reloadToken);
    return view;
}

QWidget* RootView::keywordsBoard(const AppRow& app, const std::string& cc) {
    KeywordsView::Deps deps;
    deps.controller.feeds = &model_.feeds();
    deps.controller.bridge = model_.environment().keywordsBridge;
    // The read the start began for this board, so its rows need not wait for a second one.
    if (auto read = model_.takeBoardRead(app.id, cc)) deps.controller.firstRead = std::move(*read);
    // The board reads the console through the window's hub, so a console made
    // later (a stored session, a sign-in) reaches it too; the board itself
    // never starts the web engine.
    std::shared_ptr<IdeasConsoleLink> link;
    if (hooks_.console) {
        link = std::make_shared<IdeasConsoleLink>(*hooks_.console);
        deps.controller.console = link.get();
        deps.ideasConsole = link.get();
        deps.owned = link;
    }
    deps.openSignIn = hooks_.openSignIn;
    auto* view = new KeywordsView(app, cc, model_.state().kwQuery, std::nullopt, std::move(deps));
    if (link) link->follow(*view);
    // The token it starts with asks for nothing; later changes reload.
    view->controller().reloadTokenChanged(model_.environment().reloadToken);
    return view;
}

QWidget* RootView::discoverBoard(const AppRow& app, const std::string& cc) {
    DiscoverModel::Deps deps;
    deps.feeds = &model_.feeds();
    deps.arguments = model_.arguments();
    auto* view = new DiscoverView(app, cc, std::nullopt, std::move(deps), hooks_.openSignIn);
    // The token it starts with asks for nothing; later changes reload.
    view->model().reloadTokenChanged(model_.environment().reloadToken);
    return view;
}

void RootView::renderSheets() {
    const RootModel::State& state = model_.state();
    if (!state.picking) closeCountryMenu();
    if (sheet_) {
        // A loading sheet reloads with the window.
        LoaderView::raiseReloadToken(sheet_, state.reload);
        return;
    }
    if (state.adding) {
        sheet_ = new AddAppSheet(model_.feeds(), state.cc, state.addLink,
                                 [this](const std::string& appID, const std::string& cc) { model_.appAdded(appID, cc); },
                                 this);
        connect(sheet_, &QDialog::finished, this, [this] { model_.addSheetDismissed(); });
    } else if (state.newCountry) {
        std::optional<AppRow> app = model_.current();
        if (!app) {
            model_.setNewCountry(false);
            return;
        }
        sheet_ = new NewCountrySheet(*app, [this](const std::string& cc) { model_.countryOpened(cc); }, &model_.feeds(), this);
        connect(sheet_, &QDialog::finished, this, [this] { model_.setNewCountry(false); });
    } else if (state.picking) {
        pickCountry();
        return;
    } else {
        return;
    }
    sheet_->setAttribute(Qt::WA_DeleteOnClose);
    LoaderView::raiseReloadToken(sheet_, state.reload);
    sheet_->open();
}

void RootView::pickCountry() {
    if (countryPopover_) return;
    std::optional<AppRow> app = model_.current();
    if (!app || !pill_->isVisible()) {
        model_.setPicking(false);
        return;
    }
    // A popup under the pill: Escape or a click outside closes it, and every
    // way it closes ends the picking.
    auto* popover = new QFrame(this, Qt::Popup);
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    popover->setAttribute(Qt::WA_NoMouseReplay);
    auto* column = new QVBoxLayout(popover);
    column->setContentsMargins(0, 0, 0, 0);
    QPointer<QFrame> guard(popover);
    auto dismiss = [guard] {
        if (guard) guard->close();
    };
    CountryMenuActions actions{[this](const std::string& cc) { model_.selectCountry(cc); },
                               [this] { model_.setAllCountries(true); }, [this] { model_.setNewCountry(true); },
                               dismiss};
    column->addWidget(new CountryMenu(*app, model_.state().cc, actions, popover, &model_.feeds()));
    connect(popover, &QObject::destroyed, this, [this] { model_.setPicking(false); });
    countryPopover_ = popover;
    popover->adjustSize();
    popover->move(pill_->mapToGlobal(QPoint(pill_->width() / 2 - popover->width() / 2, pill_->height() + 4)));
    popover->show();
}

void RootView::closeCountryMenu() {
    if (countryPopover_) countryPopover_->close();
}

CountryMenu* RootView::countryMenu() const {
    return countryPopover_ ? countryPopover_->findChild<CountryMenu*>() : nullptr;
}

void RootView::renderQuick() {
    bool open = model_.state().quick;
    // An open palette follows the app list (an app removed meanwhile leaves its results).
    if (open && quick_) quick_->model().setApps(model_.watching());
    if (open == (quick_ != nullptr)) return;
    if (!open) {
        // Deleting the focused palette leaves the window without a focus;
        // unless the choice put it somewhere already, it goes where the user
        // can see and use it.
        QWidget* focused = QApplication::focusWidget();
        if (!focused || quick_->isAncestorOf(focused))
            if (QWidget* next = focusAfterQuick()) next->setFocus(Qt::ShortcutFocusReason);
        quick_->hide();
        quick_->deleteLater();
        quick_ = nullptr;
        return;
    }
    beforeQuick_ = QApplication::focusWidget();
    QuickSwitchModel::Inputs inputs;
    inputs.apps = model_.watching();
    inputs.app = model_.current();
    inputs.cc = model_.state().cc;
    inputs.pick = [this](const QuickSwitch::Hit::Kind& kind) { model_.pick(QuickSwitch::quickPick(kind)); };
    inputs.close = [this] { model_.setQuick(false); };
    quick_ = new QuickSwitch::Overlay(std::move(inputs), &model_.feeds(), this);
    quick_->setGeometry(rect());
    quick_->show();
    quick_->raise();
}

QWidget* RootView::focusAfterQuick() const {
    // Back where it was, while that is still on screen (Escape, or a choice
    // that changed nothing shown)...
    if (beforeQuick_ && beforeQuick_->isVisible() && beforeQuick_->isEnabled() && !quick_->isAncestorOf(beforeQuick_))
        return beforeQuick_;
    // ...else the first stop of what the choice brought up, in Tab order.
    QWidget* area = allCountries_ ? static_cast<QWidget*>(allCountries_)
                    : boards_     ? boards_->currentBoard()
                                  : content_;
    if (area)
        for (QWidget* next = area->nextInFocusChain(); next != area; next = next->nextInFocusChain())
            if (area->isAncestorOf(next) && next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus))
                return next;
    return area && area->focusPolicy() != Qt::NoFocus ? area : sidebar_->list();
}
