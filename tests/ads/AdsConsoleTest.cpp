/*
 * Pins how AdsConsole keeps a page on the Apple Ads console and turns what it sees there into a
 * session of signed in, signed out or unreachable. The first tests take the pure rules for hosts,
 * addresses and navigation; the later ones drive a console built by ConsoleRig, whose page, clock,
 * timers and background queue record what is asked of them. Load events and path updates decide
 * when to reload, a finished load queues a check, and the check probes the page and publishes its
 * verdict through state(). Replies are queued before the check that uses them, and timers and
 * background work run when a test calls them, so the waits take no real time.
 */
#include "ads/AdsConsole.h"

#include <gtest/gtest.h>

#include <QThreadPool>

#include "ads/ConsoleRig.h"
#include "base/Preferences.h"

namespace {

using namespace std::chrono_literals;
using Session = AdsConsole::Session;

// With status 200 this proves the session and the asked app's ownership at once. Its row names
// "photo editor", the term the probe sends.
const char* const kOwnedReply = R"({"data":[{"name":"photo editor","popularity":61}]})";
// The message code outweighs the status: with 400, 401 or 403 it means this app is not the
// account's and the next candidate is asked, while a 401 without it means signed out.
const char* const kNotOwnedReply = R"({"messageCode":"NO_USER_OWNED_APPS_FOUND"})";

// The ports belong to the hosts and take part in the page state, where 8443 matches and 9999 does
// not. The last field is the bare parent domain, under which the three names fall.
AdsHosts loopbackHosts() {
    return AdsHosts{"console.localhost:8443", "signin.localhost:8443", "signup.localhost:8443", "localhost"};
}

// The scheme hangs on the whole host name, not on a piece of it: "localhost.example.com" begins
// with localhost and "evil-localhost" ends with it, yet both stay on https. A looser match would
// send a real host's traffic unencrypted.
TEST(AdsHostsTest, LoopbackHostsAloneUsePlainHttp) {
    AdsHosts real;
    EXPECT_EQ(real.home(), "https://app-ads.apple.com/cm/app");
    EXPECT_EQ(real.createAccount(), "https://searchads.apple.com/app-store");
    AdsHosts local = loopbackHosts();
    EXPECT_EQ(local.home(), "http://console.localhost:8443/cm/app");
    EXPECT_EQ(local.createAccount(), "http://signup.localhost:8443/app-store");
    // One value fills the console host and leaves the other fields at their defaults, so that host
    // alone settles the scheme here; its port makes no difference.
    EXPECT_EQ((AdsHosts{"127.0.0.1:9000"}).scheme(), "http");
    EXPECT_EQ((AdsHosts{"localhost.example.com"}).scheme(), "https");
    EXPECT_EQ((AdsHosts{"evil-localhost"}).scheme(), "https");
}

// A preference is trimmed before use, and one that is empty counts as unset. The sign-in host
// given as "" therefore keeps idmsa.apple.com, just as the parent domain does, for which the
// reader has no value.
TEST(AdsHostsTest, PreferencesReplaceDefaultsUnlessBlank) {
    Preferences::install([](const std::string& key) -> std::optional<std::string> {
        if (key == "services/adsConsole") return " console.localhost:7000 ";
        if (key == "services/adsSignIn") return "";
        return std::nullopt;
    });
    AdsHosts hosts = AdsHosts::fromPreferences();
    // The installed reader is shared by the whole process, so it is taken out before the
    // expectations; hosts already holds its own strings.
    Preferences::install({});
    EXPECT_EQ(hosts.console, "console.localhost:7000");
    EXPECT_EQ(hosts.signIn, "idmsa.apple.com");
    EXPECT_EQ(hosts.parentDomain, "apple.com");
}

// Reading a raw value is strict: no trimming, no case folding, and an unknown text gives no
// session instead of a default. The same words are the "state" in ads-session.json, so renaming
// one changes that file too.
TEST(AdsConsoleSessionTest, RawValuesRoundTripExactly) {
    for (Session session : {Session::signedIn, Session::signedOut, Session::unreachable})
        EXPECT_EQ(AdsConsole::sessionFrom(AdsConsole::rawValue(session)), session);
    EXPECT_EQ(AdsConsole::rawValue(Session::signedOut), std::string("signedOut"));
    for (const char* text : {"SignedIn", "signedin", "", "signedIn "})
        EXPECT_FALSE(AdsConsole::sessionFrom(text).has_value()) << text;
}

// A decision has two flags: allow keeps the address in the page, openExternally hands it to the
// desktop, and with neither the navigation is dropped. No row sets both. An outside link goes to
// the desktop from the main frame or from no frame, but from a sub-frame it is dropped.
TEST(AdsNavigationTest, PolicyKeepsThePageOnTheParentDomainOverHttps) {
    struct Case {
        const char* url;
        AdsFrame frame;
        bool loopback;
        bool allow;
        bool open;
    };
    const Case cases[] = {
        {"", AdsFrame::main, false, false, false},
        {"about:blank", AdsFrame::sub, false, true, false},
        {"https://app-ads.apple.com/cm/app", AdsFrame::main, false, true, false},
        {"https://idmsa.apple.com/signin?token=1", AdsFrame::sub, false, true, false},
        {"https://apple.com/", AdsFrame::none, false, true, false},
        {"https://APP-ADS.Apple.COM/cm", AdsFrame::main, false, true, false},
        {"https://evilapple.com/", AdsFrame::main, false, false, true},
        {"https://apple.com.evil.net/", AdsFrame::main, false, false, true},
        {"https://apple.com@evil.net/", AdsFrame::main, false, false, true},
        {"https://example.com/", AdsFrame::none, false, false, true},
        {"https://example.com/", AdsFrame::sub, false, false, false},
        {"http://app-ads.apple.com/cm/app", AdsFrame::main, false, false, true},
        {"http://app-ads.apple.com/cm/app", AdsFrame::sub, false, false, false},
        {"mailto:help@example.com", AdsFrame::main, false, false, false},
        {"javascript:alert(1)", AdsFrame::main, false, false, false},
        {"file:///etc/passwd", AdsFrame::main, false, false, false},
        // Loopback test hosts: plain http is accepted for them only.
        {"http://console.localhost:8443/cm/app", AdsFrame::main, true, true, false},
        {"http://signin.localhost:8443/auth", AdsFrame::main, true, true, false},
        {"https://console.localhost:8443/cm/app", AdsFrame::main, true, true, false},
        {"http://localhost.evil.net/", AdsFrame::main, true, false, true},
        {"http://127.0.0.1:8443/", AdsFrame::main, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        AdsNavigation decision = decideNavigation(c.url, c.frame, c.loopback ? loopbackHosts() : AdsHosts{});
        EXPECT_EQ(decision.allow, c.allow);
        EXPECT_EQ(decision.openExternally, c.open);
    }
}

// decidePolicy carries out the decision as well as returning it. Both example.com addresses are
// refused, but the page is told to open just the main-frame one, so embedded content cannot make
// browser windows appear.
TEST(AdsNavigationTest, ConsoleHandsOutsideLinksToTheDesktop) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    EXPECT_FALSE(console.decidePolicy("https://example.com/help", AdsFrame::main).allow);
    EXPECT_FALSE(console.decidePolicy("https://example.com/ad", AdsFrame::sub).allow);
    EXPECT_TRUE(console.decidePolicy("https://app-ads.apple.com/cm/app", AdsFrame::main).allow);
    EXPECT_EQ(rig.page.opened(), std::vector<std::string>{"https://example.com/help"});
}

// The address alone gives a verdict where it can; an empty optional means the page is on the
// console and a probe has to find out whether the session works.
TEST(AdsConsolePageStateTest, AddressDecidesWhatThePageShows) {
    struct Case {
        const char* url;
        bool loopback;
        std::optional<Session> expected;
    };
    // A sign-in path is looked for before the host is judged: example.com/account/signin is signed
    // out although the host is foreign, while searchads.apple.com without such a path is
    // unreachable. The path match keeps case, so /cm/SignIn still counts as the console. Scheme
    // and port must fit too: plain http or port 8443 on the real console host is unreachable.
    const Case cases[] = {
        {"", false, Session::unreachable},
        {"about:blank", false, Session::unreachable},
        {"https://idmsa.apple.com/IDMSWebAuth/auth?token=x", false, Session::signedOut},
        {"https://app-ads.apple.com/cm/app", false, std::nullopt},
        {"https://app-ads.apple.com/cm/signin/start", false, Session::signedOut},
        {"https://app-ads.apple.com/cm/SignIn", false, std::nullopt},
        {"https://example.com/account/signin", false, Session::signedOut},
        {"https://searchads.apple.com/app-store", false, Session::unreachable},
        {"http://app-ads.apple.com/cm/app", false, Session::unreachable},
        {"https://app-ads.apple.com:8443/cm/app", false, Session::unreachable},
        {"http://console.localhost:8443/cm/app", true, std::nullopt},
        {"http://console.localhost:9999/cm/app", true, Session::unreachable},
        {"http://signin.localhost:8443/auth", true, Session::signedOut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        ConsoleRig rig;
        // The hosts go in before make() builds the console that judges the address.
        if (c.loopback) rig.hosts = loopbackHosts();
        rig.page.setUrl(c.url);
        EXPECT_EQ(rig.make().pageState(), c.expected);
    }
}

// The stored cookies have to be in the jar before the first request, or that request would go out
// without the session they hold. The dependencies are filled in by hand here so that the restore
// hook can count the loads made so far.
TEST(AdsConsoleTest, StartRestoresCookiesBeforeTheFirstLoad) {
    ConsoleRig rig;
    AdsConsole::Deps deps;
    // A value the test cannot reach by loading: if the restore hook never ran, 99 would remain and
    // the comparison with 0 would fail.
    std::size_t loadsAtRestore = 99;
    deps.page = &rig.page;
    deps.restoreCookies = [&](CookieJar&) { loadsAtRestore = rig.page.loads().size(); };
    AdsConsole console(std::move(deps));
    console.start();
    EXPECT_EQ(loadsAtRestore, 0u);
    ASSERT_EQ(rig.page.loads().size(), 1u);
    EXPECT_EQ(rig.page.loads()[0].url, "https://app-ads.apple.com/cm/app");
    EXPECT_EQ(rig.page.loads()[0].timeout, 60s);
}

// start() has to catch the failure itself, log it and mark the session unreachable, then go on to
// the load. The restore is tried once and not repeated.
TEST(AdsConsoleTest, AVaultThatThrowsInStartOnThePoolLeavesTheConsoleUnreachable) {
    ConsoleRig rig;
    rig.restoreFailure = "the keyring went away";
    AdsConsole& console = rig.make();
    // On the pool, as the program starts it: an exception leaving the task would end this process.
    QThreadPool pool;
    pool.start([&console] { console.start(); });
    // Waiting also makes the results of the pool's thread visible to the reads below. Should the
    // 20 s run out, the test returns, and the pool, declared after the rig, still waits for its
    // task before the rig is destroyed.
    ASSERT_TRUE(pool.waitForDone(20000));
    EXPECT_EQ(rig.restores, 1);
    EXPECT_EQ(console.state().session, Session::unreachable);
    EXPECT_EQ(rig.logs, std::vector<std::string>{"cookie restore failed: the keyring went away"});
    // The page still loads, so the check after it can find the session out.
    ASSERT_EQ(rig.page.loads().size(), 1u);
    EXPECT_EQ(rig.page.loads()[0].url, rig.home());
}

// Each failed load in a row adds 5 s to the delay: 5, 10, then 15. The fourth failure is logged
// like the others but gets no timer, so a console that stays down is not reloaded for ever.
TEST(AdsConsoleReloadTest, ThreeTimedReloadsBetweenFinishedLoads) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    for (int i = 0; i < 4; ++i) console.loadFailed("net", -105);
    ASSERT_EQ(rig.timers.size(), 3u);
    EXPECT_EQ(rig.timers[0].delay, 5s);
    EXPECT_EQ(rig.timers[1].delay, 10s);
    EXPECT_EQ(rig.timers[2].delay, 15s);
    EXPECT_EQ(rig.logs, std::vector<std::string>(4, "console load failed: net -105"));
    EXPECT_EQ(console.state().session, Session::unreachable);

    // Timers do not fire by themselves in the rig; the test calls their work in the order it wants
    // to examine.
    rig.timers[0].work();
    ASSERT_EQ(rig.page.loads().size(), 1u);
    EXPECT_EQ(rig.page.loads()[0].url, rig.home());
    // The reload is under way: a later timer finds no failed load to repeat.
    rig.timers[1].work();
    EXPECT_EQ(rig.page.loads().size(), 1u);

    // A finished load sets the failure count back, which is why the next failure gets a timer
    // again, and at 5 s. It also queues one check, left unrun here.
    console.loadFinished();
    EXPECT_EQ(rig.background.size(), 1u);
    console.loadFailed("net", -2);
    ASSERT_EQ(rig.timers.size(), 4u);
    EXPECT_EQ(rig.timers[3].delay, 5s);
}

// This pair of domain and code is how a cancelled load arrives. It is dropped before the log, the
// timers and the session, since a load that was replaced says nothing about the console.
TEST(AdsConsoleReloadTest, CancelledLoadChangesNothing) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    console.loadFailed("NSURLErrorDomain", -999);
    EXPECT_TRUE(rig.timers.empty());
    EXPECT_TRUE(rig.logs.empty());
    EXPECT_FALSE(console.state().session.has_value());
    // The page still counts as loading: a check waits the full 10 s.
    console.check(0);
    // check(0) makes no probe, so all 20 sleeps of 500 ms belong to the wait for the page.
    EXPECT_EQ(rig.clock.sleeps(), std::vector<std::chrono::milliseconds>(20, 500ms));
}

// While offline a failed load is remembered but gets no timer, because the path's return will
// trigger the reload. The reload clears that mark, so a second "online" update loads nothing. The
// signal count runs offline 1, failure 2, online 3, online again 4.
TEST(AdsConsoleReloadTest, OfflineFailureWaitsForThePathAndReloadsOnce) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    int changes = 0;
    QObject::connect(&console, &AdsConsole::changed, [&] { ++changes; });
    console.pathUpdate(false);
    EXPECT_TRUE(console.state().offline);
    console.loadFailed("net", -106);
    EXPECT_TRUE(rig.timers.empty());
    EXPECT_EQ(rig.logs.size(), 1u);

    console.pathUpdate(true);
    EXPECT_FALSE(console.state().offline);
    ASSERT_EQ(rig.page.loads().size(), 1u);
    console.pathUpdate(true);
    EXPECT_EQ(rig.page.loads().size(), 1u);
    EXPECT_EQ(changes, 4);  // every path update announces, the failed load too
}

// The network state is looked at when the timer ends, not when it was set. A timer that ends
// offline leaves the failed load marked, and the later path update uses that mark to reload.
TEST(AdsConsoleReloadTest, TimerThatEndsOfflineDoesNotReload) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    console.loadFailed("net", -105);
    console.pathUpdate(false);
    ASSERT_EQ(rig.timers.size(), 1u);
    rig.timers[0].work();
    EXPECT_TRUE(rig.page.loads().empty());
    console.pathUpdate(true);  // the path is back while the load had failed
    EXPECT_EQ(rig.page.loads().size(), 1u);
}

// The timer's work outlives the console it was made for, so it has to find out that the console is
// gone before touching it.
TEST(AdsConsoleReloadTest, DeferredWorkOfAGoneConsoleDoesNothing) {
    ConsoleRig rig;
    rig.make().loadFailed("net", -105);
    rig.console.reset();
    rig.timers.at(0).work();
    EXPECT_TRUE(rig.page.loads().empty());
}

// loadFinished only queues the check; the work is run by hand below. Three failed answers give two
// pauses of 3 s, since none follows the last probe. An unreachable verdict does not say whether
// the account is connected, so that flag stays unset.
TEST(AdsConsoleCheckTest, FinishedLoadStartsAThreeProbeCheck) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    rig.remembered = "111";
    rig.page.setUrl(rig.home());
    for (int i = 0; i < 3; ++i) rig.page.reply(500, "oops");
    console.loadFinished();
    ASSERT_EQ(rig.background.size(), 1u);
    rig.background[0]();
    EXPECT_EQ(rig.page.calls().size(), 3u);
    EXPECT_EQ(rig.clock.sleeps(), (std::vector<std::chrono::milliseconds>{3s, 3s}));
    EXPECT_EQ(console.state().session, Session::unreachable);
    EXPECT_FALSE(console.state().connected.has_value());
}

// make() leaves the page still loading, which a check waits out in steps of 500 ms. The load
// finishing during the third sleep ends the wait there instead of at the twentieth. With no probes
// allowed the verdict is then unreachable, and the page is never asked.
TEST(AdsConsoleCheckTest, WaitsForThePageAtMostTwentyTimes) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    rig.page.setUrl(rig.home());
    int sleeps = 0;
    rig.clock.onSleep = [&] {
        if (++sleeps == 3) console.loadFinished();
    };
    console.check(0);
    EXPECT_EQ(rig.clock.sleeps().size(), 3u);
    EXPECT_EQ(console.state().session, Session::unreachable);
    EXPECT_TRUE(rig.page.calls().empty());
}

// A proof ends the check at once: three probes were allowed and one call is made. Cookies are
// saved and the agent registered at this point, when the session is known to work.
TEST(AdsConsoleCheckTest, ProofSavesCookiesAndRegistersTheAgent) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // Set after the console was built and still used: the remembered app is read when a check
    // probes.
    rig.remembered = "111";
    rig.page.reply(200, kOwnedReply);
    EXPECT_TRUE(console.check(3));
    auto state = console.state();
    EXPECT_EQ(state.session, Session::signedIn);
    EXPECT_EQ(state.connected, true);
    EXPECT_EQ(rig.cookieSaves, 1);
    EXPECT_EQ(rig.registrations, 1);
    ASSERT_EQ(rig.page.calls().size(), 1u);
    auto arguments = rig.page.calls()[0].arguments;
    EXPECT_EQ(arguments["cc"], "US");
    EXPECT_EQ(arguments["terms"], Engine::Value::array({"photo editor"}));
}

// On the sign-in page the address settles the matter without a call to the console. The check
// still uses both its tries, with one pause of 3 s between them, as a page may be passing through
// the sign-in. Unlike an unreachable verdict, this one sets the connected flag to false, and the
// cookies stay unsaved.
TEST(AdsConsoleCheckTest, SignedOutPageIsRetriedAndMarksTheSessionSignedOut) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    rig.page.setUrl("https://idmsa.apple.com/auth?token=1");
    EXPECT_FALSE(console.check(2));
    EXPECT_EQ(console.state().session, Session::signedOut);
    EXPECT_EQ(console.state().connected, false);
    EXPECT_TRUE(rig.page.calls().empty());
    EXPECT_EQ(rig.clock.sleeps(), std::vector<std::chrono::milliseconds>{3s});
    EXPECT_EQ(rig.cookieSaves, 0);
}

// Session and connected answer different questions: a bad gateway makes the session unreachable
// now, but does not undo the earlier proof that the account is connected. A signed-out verdict
// would.
TEST(AdsConsoleCheckTest, UnreachableVerdictKeepsAnEarlierConnectedFlag) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    rig.remembered = "111";
    rig.page.reply(200, kOwnedReply);
    ASSERT_TRUE(console.check(1));
    rig.page.reply(502, "bad gateway");
    EXPECT_FALSE(console.check(1));
    EXPECT_EQ(console.state().session, Session::unreachable);
    EXPECT_EQ(console.state().connected, true);
}

// The sign-out arrives while the check is waiting for its answer. The check has to notice this
// before it publishes, or a late proof would save the cookies and register the agent again for a
// session the user has just ended. Even the proof then makes check() return false.
TEST(AdsConsoleCheckTest, WhatACheckFindsIsDroppedWhenTheUserSignedOutMeanwhile) {
    struct Case {
        const char* name;
        int status;
        const char* reply;
    };
    const Case cases[] = {{"a proof", 200, kOwnedReply}, {"no answer", 502, "bad gateway"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig;
        AdsConsole& console = rig.onConsole();
        rig.remembered = "111";
        rig.page.reply(c.status, c.reply);
        // Runs inside the page call, which places the sign-out after the check began and before
        // its answer is used.
        rig.page.whileCalled = [&] { console.markSignedOut(); };
        EXPECT_FALSE(console.check(1));
        EXPECT_EQ(console.state().session, Session::signedOut);
        EXPECT_EQ(console.state().connected, false);
        EXPECT_EQ(rig.cookieSaves, 0);
        EXPECT_EQ(rig.registrations, 0);

        // A check that starts after the sign-out publishes what it finds.
        rig.page.whileCalled = nullptr;
        rig.page.reply(200, kOwnedReply);
        EXPECT_TRUE(console.check(1));
        EXPECT_EQ(console.state().connected, true);
    }
}

// After a sign-out the page still shows the ended session's console, where
// every check fails: the sign-in window's next opening loads the home page
// again (which leads to the sign-in), once per sign-out.
TEST(AdsConsoleCheckTest, TheSignInWindowAfterASignOutStartsAtTheHomePageAgain) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    rig.remembered = "111";
    rig.page.reply(200, kOwnedReply);
    ASSERT_TRUE(console.check(1));
    // The loads are counted from here, so whatever the setup loaded does not matter.
    const std::size_t before = rig.page.loads().size();
    console.signInOpened();
    EXPECT_EQ(rig.page.loads().size(), before);  // signed in: the page stays

    // The sign-out arms one reload, and the next signInOpened() uses it up. Loading on every
    // opening would throw away a sign-in the user is in the middle of.
    console.markSignedOut();
    console.signInOpened();
    ASSERT_EQ(rig.page.loads().size(), before + 1);
    EXPECT_EQ(rig.page.loads().back().url, rig.home());
    console.signInOpened();  // raised again: the sign-in page under way stays
    EXPECT_EQ(rig.page.loads().size(), before + 1);

    // The new sign-in is proven on the page that loaded.
    rig.page.setUrl(rig.home());
    // Marks the reload as finished; otherwise the check would first wait for the page.
    console.loadFinished();
    rig.page.reply(200, kOwnedReply);
    EXPECT_TRUE(console.check(1));
    EXPECT_EQ(console.state().connected, true);

    // A second sign-out arms the reload anew, so the total rises from one to two.
    console.markSignedOut();
    console.signInOpened();
    EXPECT_EQ(rig.page.loads().size(), before + 2);
}

// The remembered app is asked first, then the added ones in order without repeats: "2" and {1, 2,
// 3} give 2, 1, 3. Asking goes on only after a not-owned answer; a proof, a rate limit, a
// signed-out answer or a failure ends the round. A working session with no owned app among them
// sets noOwnedApp and leaves nothing remembered.
TEST(AdsConsoleProbeTest, CandidatesAndAnswers) {
    struct Case {
        const char* name;
        std::optional<std::string> remembered;
        std::vector<std::string> added;
        std::vector<std::pair<int, std::string>> replies;
        std::vector<std::string> asked;
        Session session;
        std::optional<std::string> rememberedAfter;
        bool noOwnedApp;
    };
    const std::string owned = kOwnedReply, notOwned = kNotOwnedReply;
    // In the first row 2 and 1 are refused with a 401 carrying the not-owned code, and 3 answers
    // with data, so 3 replaces 2 as the remembered app. A 429 proves the session, since the
    // account was recognised, but not the ownership, so nothing is remembered.
    const Case cases[] = {
        {"remembered app first, duplicates asked once, next owned app remembered", "2", {"1", "2", "3"},
         {{401, notOwned}, {401, notOwned}, {200, owned}}, {"2", "1", "3"}, Session::signedIn, "3", false},
        {"remembered app still owned", "2", {"1", "2"}, {{200, owned}}, {"2"}, Session::signedIn, "2", false},
        {"rate limit proves the session without remembering", std::nullopt, {"1", "2"}, {{429, ""}}, {"1"},
         Session::signedIn, std::nullopt, false},
        {"nothing owned still proves the session", std::nullopt, {"1", "2"}, {{400, notOwned}, {403, notOwned}},
         {"1", "2"}, Session::signedIn, std::nullopt, true},
        {"signed-out answer", std::nullopt, {"1", "2"}, {{401, "{}"}}, {"1"}, Session::signedOut, std::nullopt,
         false},
        {"failed answer on the console page", std::nullopt, {"1", "2"}, {{500, "{}"}}, {"1"}, Session::unreachable,
         std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig;
        rig.remembered = c.remembered;
        rig.addedApps = c.added;
        AdsConsole& console = rig.onConsole();
        for (const auto& [status, text] : c.replies) rig.page.reply(status, text);
        EXPECT_EQ(console.check(1), c.session == Session::signedIn);
        EXPECT_EQ(rig.askedApps(), c.asked);
        EXPECT_EQ(console.state().session, c.session);
        EXPECT_EQ(rig.remembered, c.rememberedAfter);
        EXPECT_EQ(console.state().noOwnedApp, c.noOwnedApp);
        EXPECT_FALSE(console.state().needsApp);
        // candidates() gives the added apps as listed; putting the remembered one first and
        // skipping repeats happens while probing.
        EXPECT_EQ(console.candidates(), c.added);
    }
}

// A list that came back with apps is kept, so two probes cost one command. A failed or empty list
// is not kept, and each probe asks again, falling back on the remembered app.
TEST(AdsConsoleProbeTest, CandidatesAreLoadedOnceAndAFailedListLeavesTheRememberedApp) {
    ConsoleRig rig;
    rig.remembered = "7";
    rig.addedAppsFailure = "database is locked";
    AdsConsole& console = rig.onConsole();
    rig.page.reply(500, "");
    rig.page.reply(500, "");
    console.check(2);
    EXPECT_EQ(rig.askedApps(), (std::vector<std::string>{"7", "7"}));
    EXPECT_EQ(rig.count("added-apps"), 2u);  // an empty list is asked for again

    ConsoleRig listed;
    listed.addedApps = {"5"};
    AdsConsole& other = listed.onConsole();
    listed.page.reply(500, "");
    listed.page.reply(500, "");
    other.check(2);
    EXPECT_EQ(listed.count("added-apps"), 1u);
    // Replaces the kept list without a command to the engine, so the next check asks about 9 and
    // no longer about 5.
    other.setCandidates({"9"});
    listed.page.reply(200, kOwnedReply);
    other.check(1);
    EXPECT_EQ(listed.askedApps().back(), "9");
}

// Without an app there is no question to put to the console, so the session cannot be proven and
// needsApp says why. The cookies are saved all the same, once per check, because the page is on
// the console; the agent is not registered without proof.
TEST(AdsConsoleProbeTest, NoAppToAskLogsOnceAndKeepsTheCookies) {
    ConsoleRig rig;
    AdsConsole& console = rig.onConsole();
    // The logged address loses its query and fragment, so a session value in them does not reach
    // the log.
    rig.page.setUrl(rig.home() + "?session=SECRET#top");
    EXPECT_FALSE(console.check(3));
    EXPECT_FALSE(console.check(1));
    auto state = console.state();
    EXPECT_EQ(state.session, Session::unreachable);
    EXPECT_TRUE(state.needsApp);
    EXPECT_FALSE(state.noOwnedApp);
    EXPECT_EQ(rig.logs, std::vector<std::string>{
                            "probe: no app to ask the console about, session unknown (page: "
                            "https://app-ads.apple.com/cm/app)"});
    EXPECT_EQ(rig.cookieSaves, 2);
    EXPECT_EQ(rig.registrations, 0);
    EXPECT_TRUE(rig.page.calls().empty());

    // Off the console page the unproven session's cookies are not saved.
    rig.page.setUrl("https://searchads.apple.com/");
    console.check(1);
    EXPECT_EQ(rig.cookieSaves, 2);
}

// The page is on the console and there is an app to ask about, so being offline is the one thing
// that stops the call.
TEST(AdsConsoleProbeTest, OfflineProbeAsksNothing) {
    ConsoleRig rig;
    rig.remembered = "1";
    AdsConsole& console = rig.onConsole();
    console.pathUpdate(false);
    EXPECT_FALSE(console.check(1));
    EXPECT_TRUE(rig.page.calls().empty());
    EXPECT_EQ(console.state().session, Session::unreachable);
}

// A signed-out session needs the user, and offline there is nothing to reach, so the step skips
// both. An unreachable session is still checked, or it would never be found working again.
TEST(AdsConsoleKeepAliveTest, StepChecksUnlessSignedOutOrOffline) {
    struct Case {
        const char* name;
        std::function<void(ConsoleRig&)> before;
        bool checks;
    };
    const Case cases[] = {
        {"no verdict yet", [](ConsoleRig&) {}, true},
        {"unreachable", [](ConsoleRig& rig) { rig.console->loadFailed("net", -105); }, true},
        {"signed out",
         [](ConsoleRig& rig) {
             // The address goes back to the console after the signed-out verdict, so what holds
             // the step back is the stored session and not the page.
             rig.page.setUrl("https://idmsa.apple.com/auth");
             rig.console->check(1);
             rig.page.setUrl(rig.home());
         },
         false},
        {"offline", [](ConsoleRig& rig) { rig.console->pathUpdate(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ConsoleRig rig;
        rig.remembered = "1";
        AdsConsole& console = rig.onConsole();
        c.before(rig);
        rig.page.reply(200, kOwnedReply);
        console.keepAliveStep();
        EXPECT_EQ(rig.page.calls().size(), c.checks ? 1u : 0u);
    }
}

// The stop is requested during the first of up to 20 page waits. The check ends after that sleep
// and leaves the session without a verdict, because a cut-off check has learned nothing about the
// console.
TEST(AdsConsoleCheckTest, StoppedCheckPublishesNothing) {
    ConsoleRig rig;
    AdsConsole& console = rig.make();
    std::stop_source stop;
    rig.clock.onSleep = [&] { stop.request_stop(); };
    EXPECT_FALSE(console.check(1, stop.get_token()));
    EXPECT_EQ(rig.clock.sleeps().size(), 1u);
    EXPECT_FALSE(console.state().session.has_value());
}

}  // namespace
