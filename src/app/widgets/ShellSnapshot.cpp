/*
 * Lays the sidebar, toolbar, tab row and board out once, in the constructor, from a fixed set of
 * inputs. The width decides how the toolbar and tabs are shaped, and one bridge links the tab
 * row's keyword controls to the live board. With `measured` off, the detail area is pinned to the
 * computed width. With it on, the layout sizes the area and resizeEvent passes the real width on
 * to the board's context and the tab row.
 */
#include "app/widgets/ShellSnapshot.h"

#include <algorithm>

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "shell/KeywordsBridge.h"
#include "app/widgets/ShellDivider.h"
#include "app/widgets/CountryPill.h"
#include "app/widgets/ReloadBar.h"
#include "app/widgets/ShellSidebar.h"
#include "app/widgets/ShellTabRow.h"
#include "app/widgets/ShellTitle.h"
#include "app/widgets/ShellTrailingTools.h"
#include "boards/keywords/widgets/KeywordsView.h"
#include "ui/kit/AppIcons.h"
#include "ui/kit/StatusViews.h"
#include "ui/kit/Theme.h"
#include "ui/kit/UiContext.h"

// A window of 1400 gives 1160; one of 200 would give -40 and is held at 0.
double ShellSnapshot::detailWidth(double width) { return std::max(0.0, width - kSidebarWidth); }

// The limit is on the detail width: a window of 1000 leaves exactly 760 and gets 16, one of 999
// leaves 759 and gets 12.
double ShellSnapshot::toolbarPadding(double detailWidth) { return detailWidth < 760 ? 12 : 16; }

ShellSnapshot::ShellSnapshot(Inputs inputs, const UiContext& context, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    // Set on the whole view first; resizeEvent reads it back as the base for the detail area's
    // context.
    UiContext::set(this, context);
    const double w = detailWidth(inputs_.width);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Sidebar: inert, the app selected, the Today row offered but not chosen.
    auto* sidebar = new ShellSidebar({}, this);
    // The sidebar takes 64-bit counts, so the map is copied into a wider one.
    std::map<std::string, std::int64_t> counts(inputs_.counts.begin(), inputs_.counts.end());
    sidebar->setState({{{"My apps", inputs_.apps, false}}, inputs_.app.id, counts, {}});
    sidebar->setContentsMargins(0, int(kToolbarHeight), 0, 0);
    sidebar->setFixedWidth(int(kSidebarWidth));
    sidebar->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(sidebar);
    row->addWidget(shellDivider(QFrame::VLine, this));

    detail_ = new QWidget(this);
    auto* column = new QVBoxLayout(detail_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(detail_);
    bar->setFixedHeight(int(kToolbarHeight));
    toolbar_ = new QHBoxLayout(bar);
    int padding = int(toolbarPadding(w));
    toolbar_->setContentsMargins(padding, 0, padding, 0);
    toolbar_->setSpacing(10);
    auto* title = new ShellTitle(bar);
    title->setApp(inputs_.app);
    toolbar_->addWidget(title);
    auto* pill = new CountryPill(bar);
    pill->setCountry(inputs_.cc, w < 600);
    pill->setAttribute(Qt::WA_TransparentForMouseEvents);
    toolbar_->addWidget(pill);
    toolbar_->addSpacing(8);
    toolbar_->addStretch(1);
    auto* tools = new ShellTrailingTools({}, bar);
    tools->setStatus(inputs_.status);
    tools->setToolbarLayout(ShellToolbarLayout{w});
    toolbar_->addWidget(tools);
    column->addWidget(bar);
    column->addWidget(shellDivider(QFrame::HLine, detail_));

    // Inert tabs over the given titles; the keyword controls show a bridge
    // that no board has attached to.
    tabs_ = new ShellTabRow({}, detail_);
    ShellTabRow::Inputs tabInputs;
    // A title that names no section falls back to the keywords tab; in the two loops below such a
    // title is skipped.
    tabInputs.section = Sections::from(inputs_.section).value_or(Section::keywords);
    for (const std::string& title : inputs_.sections)
        if (auto section = Sections::from(title)) tabInputs.allowed.push_back(*section);
    for (const auto& [title, count] : inputs_.badges)
        if (auto section = Sections::from(title)) tabInputs.badges[*section] = count;
    // Made before both of its users: the tab row here and, when live, the keywords board further
    // down. This view owns it.
    auto* bridge = new KeywordsBridge(this);
    tabInputs.bridge = bridge;
    tabInputs.width = w;
    tabs_->setInputs(tabInputs);
    column->addWidget(tabs_);
    column->addWidget(new ReloadBar(detail_));  // still: the window's room under the tabs
    column->addWidget(shellDivider(QFrame::HLine, detail_));

    // Only the live keywords board is drawn for real, loading its own rows
    // and publishing to this window's bridge; every other board is the skeleton.
    if (inputs_.live && inputs_.section == "Keywords") {
        KeywordsView::Deps deps;
        deps.controller.feeds = inputs_.feeds;
        deps.controller.bridge = bridge;
        board_ = new KeywordsView(inputs_.app, inputs_.cc, "", std::nullopt, std::move(deps), detail_);
    } else {
        board_ = new Skeleton(detail_);
    }
    column->addWidget(board_, 1);

    // Fixed mode: the area and its context both get the computed width, and the stretch added
    // below takes any surplus. Measured mode leaves the context's board width to resizeEvent.
    if (!inputs_.measured) {
        detail_->setFixedWidth(int(w));
        UiContext detailContext = context;
        detailContext.boardWidth = w;
        UiContext::set(detail_, detailContext);
    }
    row->addWidget(detail_, inputs_.measured ? 1 : 0);
    if (!inputs_.measured) row->addStretch(1);
    setAutoFillBackground(true);
}

void ShellSnapshot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // In fixed mode the constructor has already settled the width.
    if (!inputs_.measured) return;
    // The board reads the width the detail area was laid out to.
    layout()->activate();
    UiContext context = UiContext::of(this);
    context.boardWidth = detail_->width();
    UiContext::set(detail_, context);
    // Resubmitting the same inputs with a new width lets the tab row pick its variant again; the
    // section is unchanged, so that alone does not recentre the strip.
    ShellTabRow::Inputs tabInputs = tabs_->inputs();
    tabInputs.width = context.boardWidth;
    tabs_->setInputs(tabInputs);
}
