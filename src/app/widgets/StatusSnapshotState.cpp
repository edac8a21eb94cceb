/*
 * Builds each status piece from fixed values for the snapshot renderer. install ties a builder to
 * each piece's name; a builder then reads the job's slug, makes up the matching state and returns
 * a parentless holder that the caller owns, with the piece as its child. An unknown slug throws a
 * Feed::Failure naming the accepted ones, so a misspelt job fails instead of drawing the wrong
 * state.
 */
#include "app/widgets/StatusSnapshotState.h"

#include <QVBoxLayout>

#include "app/widgets/CatchupStrip.h"
#include "app/widgets/PopularityStatusButton.h"
#include "feeds/FeedFailure.h"
#include "snapshot/SnapshotBuilders.h"
#include "ui/kit/UiContext.h"

namespace StatusSnapshotState {
namespace {

using namespace std::chrono_literals;

// A last run in the early morning of a fixed day, 1,284 keywords stored.
PopularityStatus synced(std::optional<bool> signedIn, PopularityStatus::Level level) {
    PopularityStatus status;
    status.level = level;
    status.signedIn = signedIn;
    status.synced = std::chrono::sys_days(std::chrono::year{2026} / 3 / 14) + 7h + 42min;
    status.keywords = 1284;
    return status;
}

// The piece on the window colour, with room around it.
std::unique_ptr<QWidget> framed(QWidget* piece, const UiContext& context, int margin) {
    // The holder takes ownership of the piece through setParent, so callers pass a bare new widget
    // and must not delete it. The stretch below takes up spare height, which keeps the piece at
    // the top left at its own size.
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), context);
    holder->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(margin, margin, margin, margin);
    piece->setParent(holder.get());
    layout->addWidget(piece, 0, Qt::AlignLeft | Qt::AlignTop);
    layout->addStretch(1);
    return holder;
}

std::unique_ptr<QWidget> button(const Snapshot::BuildRequest& request) {
    const std::string& slug = request.job.slug;
    // Checked before the button is created: it has no parent until framed, so a throw in between
    // would leak it.
    if (slug != "compact" && slug != "full")
        throw Feed::Failure("the Popularity button snapshot is compact or full, not " + slug);
    // The agent's state comes from a fixed answer, not from the system, and the empty actions
    // leave the button with nothing to run.
    auto* piece = new PopularityStatusButton({}, [] { return KeepAliveStatus{KeepAliveStatus::Kind::enabled}; });
    piece->setStatus(synced(true, PopularityStatus::Level::good));
    piece->setCompact(slug == "compact");
    return framed(piece, request.context, 12);
}

std::unique_ptr<QWidget> popover(const Snapshot::BuildRequest& request) {
    const std::string& slug = request.job.slug;
    PopularityStatus status;
    KeepAliveStatus agent;
    if (slug == "signed-in") {
        status = synced(true, PopularityStatus::Level::good);
        agent.kind = KeepAliveStatus::Kind::enabled;
    } else if (slug == "signed-out") {
        status = synced(false, PopularityStatus::Level::off);
        agent.kind = KeepAliveStatus::Kind::notRegistered;
    } else if (slug == "checking") {
        // Only the level is set: signedIn, synced and keywords keep their defaults, as no answer
        // has arrived yet.
        status.level = PopularityStatus::Level::off;
        agent.kind = KeepAliveStatus::Kind::unknown;
    } else {
        throw Feed::Failure("the Popularity popover snapshot is signed-in, signed-out or checking, not " + slug);
    }
    auto holder = std::make_unique<QWidget>();
    UiContext::set(holder.get(), request.context);
    holder->setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(holder.get());
    layout->setContentsMargins(0, 0, 0, 0);
    // Aligned to the top only, so the popover fills the holder's width. framed would also align it
    // left and hold it to its own width.
    layout->addWidget(new PopularityPopover(status, agent, {}, holder.get()), 0, Qt::AlignTop);
    layout->addStretch(1);
    return holder;
}

std::unique_ptr<QWidget> catchup(const Snapshot::BuildRequest& request) {
    const std::string& slug = request.job.slug;
    // Left unset here because each branch below either assigns it or throws.
    RankCatchup::Phase phase;
    if (slug == "ranks") phase = RankCatchup::Phase::ranks("1234567890 DE", 7, 12);
    else if (slug == "done") phase = RankCatchup::Phase::finished(48, 3);
    else if (slug == "failed") phase = RankCatchup::Phase::failed("No connection to the App Store. Ranks update when you're back online.");
    else throw Feed::Failure("the Catch-up status snapshot is ranks, done or failed, not " + slug);
    // A still loop: the picture shows the phase and nothing clears it.
    CatchupStatus::Loop loop;
    // The phase is captured by value, since the strip keeps asking for it after this function has
    // returned.
    loop.phase = [phase] { return phase; };
    loop.cancel = loop.start = loop.dismissResult = loop.disarm = [] {};
    loop.arm = [](std::chrono::milliseconds) {};
    auto* strip = new CatchupStrip(loop, {});
    // Gives a name to the id used in the "ranks" phase above.
    strip->setNames({{"1234567890", "Sky Notes"}});
    strip->setFixedWidth(240);
    return framed(strip, request.context, 0);
}

}  // namespace

void install() {
    Snapshot::registerBuilder("Popularity button", button);
    Snapshot::registerBuilder("Popularity popover", popover);
    Snapshot::registerBuilder("Catch-up status", catchup);
}

}  // namespace StatusSnapshotState
