/*
 * Keeps a verdict on whether the ads console's session is signed in, signed out or unreachable,
 * and publishes it as shared state. Page events and network changes drive it: start restores
 * cookies and loads the console, a finished load queues a check, and a failed one schedules a
 * reload. A check waits for the page, probes it by asking about one app after another, and
 * publishes the result unless a sign-out came in between. The flags, counters and candidate list
 * are shared between threads under one mutex, which is released before pages are loaded or the
 * engine is called.
 */
#include "ads/AdsConsole.h"

#include <algorithm>
#include <stdexcept>

#include "ads/AdsAddress.h"
#include "ads/AdsConsoleImpl.h"
#include "ads/WebAdsPage.h"
#include "feeds/AppRecords.h"
#include "feeds/FeedRecord.h"

namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kLoadTimeout = 60s;
// Together with kPageWait this bounds a check's wait for the page at 20 x 500 ms = 10 s, after
// which it probes anyway.
constexpr int kPageWaits = 20;
constexpr std::chrono::milliseconds kPageWait = 500ms;
constexpr std::chrono::milliseconds kProbeSpacing = 3s;
constexpr int kReloadLimit = 3;

}  // namespace

const char* AdsConsole::rawValue(Session session) {
    switch (session) {
    case Session::signedIn: return "signedIn";
    case Session::signedOut: return "signedOut";
    case Session::unreachable: return "unreachable";
    }
    return "unreachable";
}

std::optional<AdsConsole::Session> AdsConsole::sessionFrom(const std::string& text) {
    for (Session session : {Session::signedIn, Session::signedOut, Session::unreachable})
        if (text == rawValue(session)) return session;
    return std::nullopt;
}

// The base class is initialised before the members, so it copies the message before the member of
// the same name takes it by move.
AdsConsole::Failure::Failure(std::string message, int status, AdsProbe::Answer kind, std::optional<std::string> code,
                             std::string detail)
    : std::runtime_error(message),
      UserMessage::Detailed{std::move(detail)},
      message(std::move(message)),
      status(status),
      kind(kind),
      code(std::move(code)) {}

AdsConsole::AdsConsole(Deps deps, QObject* parent) : QObject(parent) {
    // page() dereferences this pointer without looking, so a missing page is refused here. Most
    // other hooks are optional and tested before use.
    if (!deps.page) throw std::invalid_argument("AdsConsole needs a page");
    impl_ = new Impl{*this, std::move(deps)};
}

AdsConsole::~AdsConsole() {
    // Must come before the delete: queued jobs capture this object and reach it through their own
    // copy of life, which outlives impl_.
    impl_->life->end();
    delete impl_;
}

AdsConsole::State AdsConsole::state() const {
    return impl_->read([&] { return impl_->state; });
}

void AdsConsole::markSignedOut() {
    // The session counts as proven signed out, so a later cookie save never
    // writes back what the vault remembered of it.
    impl_->publish([this](State& s) {
        s.connected = false;
        s.session = Session::signedOut;
        ++impl_->signOuts;
    });
}

void AdsConsole::signInOpened() {
    {
        std::lock_guard lock(impl_->mutex);
        // Signing out twice and then opening the sign-in loads the page once, since the shown
        // count jumps from 0 to 2; opening it again finds the counts equal and leaves the page
        // alone.
        if (impl_->signOutsShown == impl_->signOuts) return;
        impl_->signOutsShown = impl_->signOuts;
        // The page on show still holds the session that was signed out, so
        // the console is loaded again; a check waits for the new page rather
        // than probing the old one.
        impl_->loaded = false;
        impl_->loadFailed = false;
    }
    page().load(hosts().home(), kLoadTimeout);
}

AdsPage& AdsConsole::page() { return *impl_->deps.page; }
const AdsHosts& AdsConsole::hosts() const { return impl_->deps.hosts; }

std::vector<std::string> AdsConsole::candidates() const {
    return impl_->read([&] { return impl_->candidates; });
}

// An empty list makes the next probe fetch the added apps from the engine.
void AdsConsole::setCandidates(std::vector<std::string> ids) {
    std::lock_guard lock(impl_->mutex);
    impl_->candidates = std::move(ids);
}

std::optional<std::string> AdsConsole::probeApp() const {
    if (!impl_->deps.readProbeApp) return std::nullopt;
    auto app = impl_->deps.readProbeApp();
    if (app && app->empty()) return std::nullopt;
    return app;
}

std::string AdsConsole::where() const {
    auto address = AdsAddress::parse(impl_->deps.page->url());
    return address ? address->forLog() : "no page";
}

// Judges the session from the address alone. No value means the console itself is on show, which
// proves nothing yet and leaves the decision to a probe. The sign-in tests come before the console
// test, so a sign-in path on the console's own host counts as signed out.
std::optional<AdsConsole::Session> AdsConsole::pageState() const {
    auto address = AdsAddress::parse(impl_->deps.page->url());
    if (!address || address->host.empty()) return Session::unreachable;
    const AdsHosts& hosts = impl_->deps.hosts;
    if (address->on(hosts.signIn)) return Session::signedOut;
    if (address->path.find("signin") != std::string::npos) return Session::signedOut;
    if (address->on(hosts.console) && address->secureEnough()) return std::nullopt;
    return Session::unreachable;
}

void AdsConsole::start(std::stop_token stop) {
    if (stop.stop_requested()) return;
    AdsPage& web = page();
    // The session must be in the store before the first request leaves. A
    // failed restore proves nothing about the session: the console says it is
    // unreachable and still loads the page, whose check then decides.
    std::optional<std::string> failure;
    try {
        if (impl_->deps.restoreCookies) impl_->deps.restoreCookies(web.cookies());
    } catch (const std::exception& error) {
        failure = error.what();
    } catch (...) {
        failure = "unknown error";
    }
    if (failure) {
        impl_->log("cookie restore failed: " + *failure);
        impl_->publish([](State& s) { s.session = Session::unreachable; });
    }
    web.load(hosts().home(), kLoadTimeout);
}

AdsNavigation AdsConsole::decidePolicy(const std::string& url, AdsFrame frame) {
    AdsNavigation decision = decideNavigation(url, frame, hosts());
    if (decision.openExternally) page().openExternally(url);
    return decision;
}

void AdsConsole::loadFinished() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->loaded = true;
        impl_->loadFailed = false;
        // A load that succeeds gives later failures their full number of reloads again.
        impl_->reloadsAfterFailure = 0;
    }
    // Every finished load is checked, the sign-in page's included, so a
    // sign-in completed in the window is noticed once the console follows.
    if (!impl_->deps.background) return;
    auto life = impl_->life;
    impl_->deps.background([this, life] { life->run([&] { check(3, life->stop.get_token()); }); });
}

void AdsConsole::loadFailed(const std::string& domain, int code) {
    // A cancelled load changes nothing: neither the verdict nor the reload count moves.
    if (code == WebAdsPage::kCancelled) return;
    bool offline = false;
    int count = 0;
    {
        std::lock_guard lock(impl_->mutex);
        // A failed load also counts as loaded, so that a waiting check stops waiting and reaches
        // its probe.
        impl_->loaded = true;
        impl_->loadFailed = true;
        impl_->state.session = Session::unreachable;
        offline = impl_->state.offline;
        // Stays 0 when offline or once the limit is used up, and then no reload is scheduled.
        // Otherwise successive failures wait 5, 10 and 15 seconds.
        if (!offline && impl_->reloadsAfterFailure < kReloadLimit) count = ++impl_->reloadsAfterFailure;
    }
    emit changed();
    impl_->log("console load failed: " + domain + " " + std::to_string(code));
    // Offline: the path handler reloads when the network is back.
    if (count == 0 || !impl_->deps.schedule) return;
    auto life = impl_->life;
    impl_->deps.schedule(std::chrono::seconds(5 * count), [this, life] {
        life->run([&] {
            // Looked at again when the delay is over, because a newer load may have succeeded or
            // the network may have gone in the meantime.
            bool due = impl_->read([&] { return impl_->loadFailed && !impl_->state.offline; });
            if (due) impl_->reloadAfterOutage();
        });
    });
}

void AdsConsole::Impl::reloadAfterOutage() {
    {
        std::lock_guard lock(mutex);
        if (state.offline) return;
        // Cleared before loading, so a check that starts now waits for the new page and an earlier
        // scheduled reload finds nothing to do.
        loaded = false;
        loadFailed = false;
    }
    deps.page->load(deps.hosts.home(), kLoadTimeout);
}

void AdsConsole::pathUpdate(bool satisfied) {
    bool reload = false;
    {
        std::lock_guard lock(impl_->mutex);
        bool wasOffline = impl_->state.offline;
        impl_->state.offline = !satisfied;
        // Being online again is reason enough to reload, and so is a failed load while the network
        // was never reported lost.
        reload = satisfied && (wasOffline || impl_->loadFailed);
    }
    // Announced on every update, also when unchanged.
    emit changed();
    if (reload) impl_->reloadAfterOutage();
}

// Asks once, without retries. A signed-out session is left alone, as there is nothing to keep
// alive until a finished load has been checked.
void AdsConsole::keepAliveStep(std::stop_token stop) {
    State now = state();
    if (now.offline || now.session == Session::signedOut) return;
    check(1, stop);
}

bool AdsConsole::check(int tries, std::stop_token stop) {
    const Clock& clock = impl_->clock();
    // Taken before the waiting and probing, so that a sign-out during either makes the count
    // differ at publishing.
    const std::uint64_t signOuts = impl_->read([&] { return impl_->signOuts; });
    // A sign-out while this check ran ended the session it looked at, so
    // what it found (even a proof) is published only if none came between.
    bool current = true;
    auto publishIfCurrent = [&](auto change) {
        impl_->publish([&](State& s) {
            // Compared in the same callback that makes the change, and markSignedOut raises the
            // count in a callback of its own, so a stale result is dropped instead of overwriting
            // the sign-out.
            current = impl_->signOuts == signOuts;
            if (current) change(s);
        });
        return current;
    };
    // A stopped check leaves the published verdict as it was: a cancellation
    // is not a finding about the session.
    for (int waits = 0; waits < kPageWaits && !impl_->read([&] { return impl_->loaded; }); ++waits)
        if (clock.sleep(kPageWait, stop)) return false;

    Session result = Session::unreachable;
    for (int attempt = 1; attempt <= tries; ++attempt) {
        result = impl_->probe();
        if (result == Session::signedIn) break;
        // Signed out and unreachable are both tried again; a proof ends the loop at once. Three
        // tries pause twice, 3 s each, with no pause after the last.
        if (attempt < tries && clock.sleep(kProbeSpacing, stop)) return false;
    }

    const Deps& deps = impl_->deps;
    auto saveCookies = [&] {
        if (!deps.saveCookies) return;
        try {
            deps.saveCookies(page().cookies());
        } catch (const std::exception& error) {
            impl_->log(std::string("cookie save failed: ") + error.what());
        }
    };

    if (result == Session::signedIn) {
        // Returning here on a sign-out also skips the cookie save and the registration below,
        // which would otherwise keep an ended session.
        if (!publishIfCurrent([](State& s) { s.session = Session::signedIn; })) return false;
        if (!publishIfCurrent([](State& s) { s.connected = true; })) return false;
        saveCookies();
        if (deps.ensureRegistered) {
            try {
                deps.ensureRegistered();
            } catch (const std::exception& error) {
                impl_->log(std::string("keep-alive registration failed: ") + error.what());
            }
        }
        return true;
    }
    if (!publishIfCurrent([&](State& s) { s.session = result; })) return false;
    if (result == Session::signedOut) publishIfCurrent([](State& s) { s.connected = false; });
    // The console shows but nothing could prove it: keep what the page holds.
    if (state().needsApp && !pageState()) saveCookies();
    return false;
}

// Settles what it can without a request, first from the network and then from the page's address.
// After that it asks about apps until one answer says something about the session.
AdsConsole::Session AdsConsole::Impl::probe() {
    using AdsProbe::Answer;
    if (read([&] { return state.offline; })) return Session::unreachable;
    if (auto shown = owner.pageState()) return *shown;

    if (read([&] { return candidates.empty(); })) {
        std::vector<std::string> ids;
        try {
            auto feed = FeedRecord::decode<AddedAppsFeed>(deps.engine({"added-apps"}));
            for (const auto& app : feed.apps.value_or(std::vector<AddedApp>{})) ids.push_back(app.id);
        } catch (const std::exception&) {
            // Not reported: the probe still asks about the remembered app.
            ids.clear();
        }
        std::lock_guard lock(mutex);
        candidates = std::move(ids);
    }

    std::vector<std::string> ask;
    auto remembered = owner.probeApp();
    if (remembered) ask.push_back(*remembered);
    // The remembered app goes first, as it is the likeliest to be answered, and is not asked about
    // twice when it is also a candidate.
    for (const auto& id : read([&] { return candidates; }))
        if (std::find(ask.begin(), ask.end(), id) == ask.end()) ask.push_back(id);

    std::vector<Answer> answers;
    for (const auto& id : ask) {
        Answer answer = Answer::ok;
        try {
            owner.popularities(id, "us", {"photo editor"});
        } catch (const Failure& failure) {
            answer = failure.kind;
        } catch (...) {
            answer = Answer::failed;
        }
        answers.push_back(answer);
        if (answer == Answer::ok && owner.probeApp() != id && deps.writeProbeApp) deps.writeProbeApp(id);
        // An app that isn't owned says nothing about the next one, so asking goes on; any other
        // answer ends it. With notOwned, notOwned, ok, the third app is remembered and the session
        // is signed in.
        if (answer != Answer::notOwned) break;
    }

    if (answers.empty()) {
        bool turnedOn = false;
        {
            std::lock_guard lock(mutex);
            // Logged when the flag turns on, not again on each later probe that still has no app.
            turnedOn = !state.needsApp;
            state.needsApp = true;
            state.noOwnedApp = false;
        }
        if (turnedOn) log("probe: no app to ask the console about, session unknown (page: " + owner.where() + ")");
        emit owner.changed();
        return Session::unreachable;
    }

    // When the last answer is neither ok nor notOwned, such as a failed request, noOwnedApp keeps
    // its earlier value.
    bool allNotOwned = std::all_of(answers.begin(), answers.end(), [](Answer a) { return a == Answer::notOwned; });
    publish([&](State& s) {
        s.needsApp = false;
        if (answers.back() == Answer::ok)
            s.noOwnedApp = false;
        else if (allNotOwned)
            s.noOwnedApp = true;
    });

    auto decisive = std::find_if(answers.begin(), answers.end(), [](Answer a) { return a != Answer::notOwned; });
    if (decisive == answers.end()) return Session::signedIn;  // the console answered; it owns nothing asked about
    switch (*decisive) {
    case Answer::ok:
    // Being rate limited still counts as proof of a session.
    case Answer::rateLimited: return Session::signedIn;
    case Answer::signedOut: return Session::signedOut;
    // The page's address is read again, since it may have moved to the sign-in while the requests
    // ran.
    default: return owner.pageState().value_or(Session::unreachable);
    }
}
