/*
 * Drives a WebEngine page, opened from the build's library, against a fake console on this
 * machine, and checks navigation decisions, cookies, script calls and load errors. The fixture
 * turns the page's events into lists and counters, and the tests pump the Qt event loop until one
 * of them changes. The test thread owns the page, so calls that wait for the page run on a worker
 * through offGuiThread while this thread keeps serving events. The last test needs no page: it
 * checks the words of the error when the library cannot be opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "ads/WebAdsPage.h"
#include "ads/WebTestApp.h"
#include "fakes/FakeAdsConsole.h"
#include "support/RefusingPort.h"
#include "support/TestKit.h"

namespace {

using namespace std::chrono_literals;
using WebTestApp::offGuiThread;
using WebTestApp::pumpUntil;

// This is the body of an async function: adamId, cc and terms are not defined in it but arrive as
// named arguments. Fetching from location.origin keeps the request same-origin, so the browser
// adds the console's cookies. The result is a pair, the HTTP status and the unparsed text, so a
// test can look at an error status without a JSON failure first.
const char* const kPopularity =
    "const r = await fetch(location.origin + '/cm/api/v2/keywords/popularities?adamId=' + adamId, "
    "{method: 'POST', headers: {'Content-Type': 'application/json'}, "
    "body: JSON.stringify({storefronts: [cc], terms: terms})});\n"
    "return [r.status, await r.text()];";

// A port that accepts connections and never answers.
class SilentPort {
public:
    // The kernel completes connections to a listening socket by itself and queues them. With no
    // accept call, a client therefore connects, sends its request and then waits, which looks like
    // a server that hangs.
    SilentPort() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        // The zeroed address leaves the port at 0, which makes the kernel choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        // Reads the address back, since the chosen port is known only after bind.
        socklen_t size = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~SilentPort() { ::close(fd_); }
    int port() const { return port_; }
    // A connection waits to be accepted (it never is).
    bool called() const {
        // A listening socket is readable when a connection is queued. The timeout of 0 makes poll
        // return at once, so this can serve as a pumpUntil condition without blocking the event
        // loop.
        pollfd entry{fd_, POLLIN, 0};
        return ::poll(&entry, 1, 0) > 0;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

// One question the page asked through its decide event. They are kept in the order asked, so the
// front one belongs to the first load.
struct Decision {
    std::string url;
    AdsFrame frame;
};

class WebAdsPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        WebTestApp::ensure();
        hosts.console = fake.consoleHost();
        hosts.signIn = fake.signInHost();
        // The navigation rules and the page each hold a parent domain of their own; both must name
        // the one the fake hosts live under.
        hosts.parentDomain = "localhost";
        page = WebTestApp::page();
        page->setParentDomain("localhost");
        page->setCookieDebounce(10ms);
        WebAdsPage::Events events;
        // Records the question before answering it, so refused navigations appear in the list too.
        // The answer comes from the program's own rules, applied to the fake's hosts.
        events.decide = [this](const std::string& url, AdsFrame frame) {
            decisions.push_back({url, frame});
            return decideNavigation(url, frame, hosts);
        };
        events.finished = [this] { ++finished; };
        events.failed = [this](const std::string& domain, int code) { failures.push_back({domain, code}); };
        events.cookiesChanged = [this] { ++cookieSaves; };
        page->setEvents(events);
    }

    // Compares with the count before the load, so it also works for a second load in one test. A
    // failed ASSERT leaves only this helper; the calling test goes on.
    void loadHome() {
        int before = finished;
        page->load(fake.home(), 30s);
        ASSERT_TRUE(pumpUntil([&] { return finished > before; })) << "the console page never finished loading";
    }

    // The lambda may capture by reference because offGuiThread does not return before the work has
    // ended. A ScriptError thrown on the worker is thrown again here, through the future.
    Engine::Value call(const std::string& body, const Engine::Value& arguments, std::chrono::milliseconds timeout = 20s) {
        return offGuiThread<Engine::Value>([&] { return page->callAsync(body, arguments, timeout); });
    }

    // Turns the expected ScriptError into its text. A call that succeeds gives a marker that
    // matches no expected text, so the check fails readably. Exceptions of other types still reach
    // the test.
    std::string callFailure(const std::string& body, const Engine::Value& arguments,
                            std::chrono::milliseconds timeout = 20s) {
        return offGuiThread<std::string>([&]() -> std::string {
            try {
                page->callAsync(body, arguments, timeout);
                return "(no failure)";
            } catch (const ScriptError& error) {
                return error.what();
            }
        });
    }

    // Declared before the page, so it is destroyed after it and the page never outlives its
    // server.
    Fakes::FakeAdsConsole fake;
    AdsHosts hosts;
    std::unique_ptr<WebAdsPage> page;
    std::vector<Decision> decisions;
    std::vector<std::pair<std::string, int>> failures;
    int finished = 0;
    int cookieSaves = 0;
};

TEST_F(WebAdsPageTest, LoadsTheConsoleWithItsOwnUserAgentAndMirrorsItsCookies) {
    loadHome();
    EXPECT_EQ(page->url(), fake.home());
    EXPECT_TRUE(failures.empty());
    ASSERT_FALSE(decisions.empty());
    EXPECT_EQ(decisions.front().url, fake.home());
    EXPECT_EQ(decisions.front().frame, AdsFrame::main);
    EXPECT_EQ(page->view()->size(), QSize(1100, 800));
    EXPECT_FALSE(page->view()->isVisible());

    // The load can finish before the cookie change is announced, as announcements are debounced.
    // Reading the cookies without this wait would be a race.
    ASSERT_TRUE(pumpUntil([&] { return cookieSaves > 0; })) << "a console cookie change was never announced";
    auto cookies = page->cookies().all();
    ASSERT_EQ(cookies.size(), 1u);
    EXPECT_EQ(cookies[0].name, Fakes::FakeAdsConsole::kSessionCookie);
    // There is no leading dot, which marks a host-only cookie; the missing expiry below marks a
    // session cookie.
    EXPECT_EQ(cookies[0].domain, "console.localhost");
    EXPECT_TRUE(cookies[0].httpOnly);
    EXPECT_FALSE(cookies[0].expires);

    EXPECT_EQ(call("return navigator.userAgent;", Engine::Value::object()), WebAdsPage::kUserAgent);
}

TEST_F(WebAdsPageTest, ScriptArgumentsArriveAsDataWhateverTheyHold) {
    loadHome();
    // Each term would be changed or would run as code if arguments were pasted into the script's
    // source: quotes, a closing script tag, a backslash, the line separator U+2028, placeholders,
    // and a string that closes its literal and sets the title.
    const std::vector<std::string> terms = {
        "photo editor", "it's \"quoted\"", "</script><script>alert(1)</script>", "a\\b", "line\u2028sep", "$(x) ${y}",
        "\"); document.title = 'owned'; (\"", "日本語"};
    Engine::Value reply = call(kPopularity, {{"adamId", "12345"}, {"cc", "US"}, {"terms", terms}});
    ASSERT_TRUE(reply.is_array()) << reply.dump();
    // fetch resolves on HTTP error statuses as well, so a refusal comes back as an ordinary reply
    // and not as a ScriptError.
    EXPECT_EQ(reply[0], 403);  // 12345 is not owned

    auto sent = fake.popularityRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].rejected, "");
    EXPECT_EQ(sent[0].query, "adamId=12345");
    EXPECT_EQ(sent[0].contentType, "application/json");
    EXPECT_NE(sent[0].cookie.find(Fakes::FakeAdsConsole::kSessionCookie), std::string::npos);
    // Comparing the parsed body with the original list shows that the terms survived the whole
    // way: C++ to script, script to JSON, JSON to server.
    Engine::Value body = Engine::Value::parse(sent[0].body);
    EXPECT_EQ(body["terms"], Engine::Value(terms));
    EXPECT_EQ(body["storefronts"], Engine::Value::array({"US"}));
    EXPECT_NE(call("return document.title;", Engine::Value::object()), "owned");
}

TEST_F(WebAdsPageTest, ReturnsWhatTheAsyncBodyResolvesTo) {
    // Owning the app makes the fake answer 200 with the given score, so 61 must come back out of
    // the reply text.
    fake.own("111", {{"photo editor", 61}});
    loadHome();
    Engine::Value reply = call(kPopularity, {{"adamId", "111"}, {"cc", "US"}, {"terms", {"photo editor"}}});
    ASSERT_TRUE(reply.is_array());
    EXPECT_EQ(reply[0], 200);
    EXPECT_EQ(Engine::Value::parse(reply[1].get<std::string>())["data"][0]["popularity"], 61);
    // A script's undefined arrives as the default, empty value and is no error.
    EXPECT_EQ(call("return undefined;", Engine::Value::object()), Engine::Value());
    // Dollar signs and underscores are legal in argument names, and numbers stay numbers: 1 + 2
    // gives 3, not "12".
    EXPECT_EQ(call("return $a_1 + _b2;", {{"$a_1", 1}, {"_b2", 2}}), 3);
    EXPECT_EQ(call("return {a: [1, 'two', null]};", Engine::Value::object()),
              Engine::Value::parse(R"({"a":[1,"two",null]})"));
}

TEST_F(WebAdsPageTest, ScriptsThatDoNotSettleAreScriptErrors) {
    loadHome();
    struct Case {
        const char* name;
        std::string body;
        Engine::Value arguments;
        std::chrono::milliseconds timeout;
        std::string failure;  // a part of the error text
    };
    // The first three fail while running, the others because of their arguments. The 400 ms case
    // can end only by its timeout, while the lost page has 20 s, so that the navigation and not
    // the clock ends it. The name holding a brace and a comment mark would close the parameter
    // list and run if it were pasted into a function header.
    const std::vector<Case> cases = {
        {"rejection", "throw new Error('console said no');", Engine::Value::object(), 20s, "console said no"},
        {"never settles", "await new Promise(() => {});", Engine::Value::object(), 400ms, "timed out"},
        {"page goes away", "location.href = location.origin + '/cm/app?again=1'; await new Promise(() => {});",
         Engine::Value::object(), 20s, "lost"},
        {"argument name that is code", "return 1;", {{"a){alert(1)}//", 1}}, 20s, "argument name"},
        {"argument name that starts with a digit", "return 1;", {{"1a", 1}}, 20s, "argument name"},
        {"argument name outside ASCII", "return 1;", {{"\u00e9t\u00e9", 1}}, 20s, "argument name"},
        {"empty argument name", "return 1;", {{"", 1}}, 20s, "argument name"},
        {"arguments not an object", "return 1;", Engine::Value::array({1}), 20s, "must be an object"},
    };
    // The cases share one page, so a call that failed must not spoil the ones after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string failure = callFailure(c.body, c.arguments, c.timeout);
        EXPECT_NE(failure.find(c.failure), std::string::npos) << failure;
    }
}

TEST_F(WebAdsPageTest, RefusesToWaitOnItsOwnThread) {
    // The fixture made the page on this very thread. Waiting here would block the events that
    // bring the answer, so both calls throw at once instead of hanging.
    EXPECT_THROW(page->callAsync("return 1;", Engine::Value::object(), 1s), ScriptError);
    AdsCookie cookie{"a", "b", "console.localhost", "/"};
    EXPECT_THROW(page->cookies().set(cookie), std::logic_error);
}

TEST_F(WebAdsPageTest, RestoredCookiesEchoBeforeTheFirstLoadAndGoWithIt) {
    auto inAYear = std::chrono::system_clock::now() + std::chrono::hours(24 * 365);
    // Drops the fraction of a second, so that the equality check on the expiry does not depend on
    // how finely the store keeps time.
    inAYear = std::chrono::time_point_cast<std::chrono::seconds>(inAYear);
    // One host-only cookie with a future expiry, one for the parent domain with its leading dot,
    // and one that expired an hour ago and must not be stored.
    std::vector<AdsCookie> restored = {
        {"host", "h1", "console.localhost", "/", false, inAYear, true, std::string("Lax")},
        {"parent", "p1", ".localhost", "/", false, std::nullopt, false, std::nullopt},
        {"gone", "g1", "console.localhost", "/", false, std::chrono::system_clock::now() - std::chrono::hours(1), false,
         std::nullopt},
    };
    page->setEchoWait(1500ms);
    offGuiThread<int>([&] {
        for (const auto& cookie : restored) page->cookies().set(cookie);
        return 0;
    });
    auto stored = page->cookies().all();
    // The pointer leads into the stored list, which must stay unchanged while the checks use it.
    auto find = [&](const std::string& name) -> const AdsCookie* {
        for (const auto& cookie : stored)
            if (cookie.name == name) return &cookie;
        return nullptr;
    };
    ASSERT_NE(find("host"), nullptr);
    EXPECT_EQ(find("host")->domain, "console.localhost");  // still host-only
    EXPECT_EQ(find("host")->expires, inAYear);
    EXPECT_TRUE(find("host")->httpOnly);
    EXPECT_EQ(find("gone"), nullptr);

    loadHome();
    auto gets = fake.requests();
    ASSERT_FALSE(gets.empty());
    // Looks at the very first request, because a cookie that only reached later ones would mean
    // that the restore lost the race against the load.
    EXPECT_NE(gets.front().cookie.find("host=h1"), std::string::npos) << gets.front().cookie;
}

TEST_F(WebAdsPageTest, SignOutRemovesTheCookiesOfTheDomainAndItsSubdomainsOnly) {
    // The first three match console.localhost as a subdomain, with a leading dot and exactly. The
    // name otherconsole.localhost ends in the same letters but without a dot before them, so a
    // plain suffix comparison would remove it wrongly.
    std::vector<AdsCookie> cookies = {
        {"sub", "s1", "sign.console.localhost", "/"},
        {"parent", "p1", ".console.localhost", "/"},
        {"bare", "b1", "console.localhost", "/"},
        {"other", "o1", "otherconsole.localhost", "/"},
        {"outside", "x1", "example.test", "/"},
    };
    page->setEchoWait(1500ms);
    offGuiThread<int>([&] {
        for (const auto& cookie : cookies) page->cookies().set(cookie);
        return 0;
    });
    std::vector<std::string> before;
    for (const auto& cookie : page->cookies().all()) before.push_back(cookie.name);
    std::sort(before.begin(), before.end());
    // Without this check a cookie that was never stored would later pass as removed.
    ASSERT_EQ(before, (std::vector<std::string>{"bare", "other", "outside", "parent", "sub"}));
    offGuiThread<int>([&] {
        page->removeSiteData("console.localhost");
        return 0;
    });
    std::vector<std::string> left;
    for (const auto& cookie : page->cookies().all()) left.push_back(cookie.name);
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"other", "outside"}));
    // Like setting a cookie, this waits for the page and so refuses to run on the page's own
    // thread.
    EXPECT_THROW(page->removeSiteData("console.localhost"), std::logic_error);
    // The console's next request carries none of the removed cookies.
    loadHome();
    auto gets = fake.requests();
    ASSERT_FALSE(gets.empty());
    // Searches for the values of the two removed cookies that a browser would send to this host;
    // the one for the sign subdomain would not be sent here anyway.
    EXPECT_EQ(gets.front().cookie.find("b1"), std::string::npos) << gets.front().cookie;
    EXPECT_EQ(gets.front().cookie.find("p1"), std::string::npos) << gets.front().cookie;
}

TEST_F(WebAdsPageTest, RedirectToSignInIsDecidedAndShown) {
    fake.setSignedOut(true);
    loadHome();
    EXPECT_EQ(page->url(), "http://" + fake.signInHost() + "/signin?widgetKey=secret-token");
    bool decided = false;
    // The redirect is a second question after the one for the console, so the whole list is
    // searched for a main-frame decision on the sign-in host.
    for (const auto& d : decisions) decided |= d.url.starts_with("http://" + fake.signInHost()) && d.frame == AdsFrame::main;
    EXPECT_TRUE(decided);
}

TEST_F(WebAdsPageTest, FramesAndNewWindowsAreAskedAboutAndOutsideOnesNeverLoad) {
    loadHome();
    std::string outside = "http://elsewhere.example:9/page";
    std::string frame = "http://other.localhost:" + std::to_string(fake.port()) + "/cm/app";
    // The script only starts both navigations and returns, so their decisions may come later. A
    // new window belongs to no frame of this page, hence AdsFrame::none.
    call("const f = document.createElement('iframe'); f.src = frame; document.body.appendChild(f);"
         "window.open(outside, '_blank'); return 0;",
         {{"frame", frame}, {"outside", outside}});
    // The two decisions may come in either order, so each round scans the full list for both.
    ASSERT_TRUE(pumpUntil([&] {
        bool sub = false, none = false;
        for (const auto& d : decisions) {
            sub |= d.url == frame && d.frame == AdsFrame::sub;
            none |= d.url == outside && d.frame == AdsFrame::none;
        }
        return sub && none;
    })) << "the frame and the new window were not both decided";
    EXPECT_EQ(page->url(), fake.home());
}

TEST_F(WebAdsPageTest, FailedLoadsReportTheirErrorAndCancelledOnesTheIgnoredCode) {
    SilentPort silent;
    TestKit::RefusingPort closed;
    struct Case {
        const char* name;
        std::string url;
        std::chrono::seconds timeout;
        std::pair<std::string, int> failure;
    };
    // The refused load has 30 s, so its error cannot come from the timeout. The silent port
    // accepts the connection, so there only the page's 1 s limit can end the load.
    const std::vector<Case> cases = {
        {"refused", "http://console.localhost:" + std::to_string(closed.port()) + "/cm/app", 30s,
         {"ConnectionErrorDomain", -102}},
        {"timed out", "http://console.localhost:" + std::to_string(silent.port()) + "/cm/app", 1s,
         {"ConnectionErrorDomain", -7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        failures.clear();
        page->load(c.url, c.timeout);
        ASSERT_TRUE(pumpUntil([&] { return !failures.empty(); }));
        EXPECT_EQ(failures.front(), c.failure);
    }

    // A load replaced by another is cancelled, never a failure.
    failures.clear();
    // A new port is needed: the timed-out load has already connected to the first one, whose
    // called() could be true before this load begins.
    SilentPort pending;
    page->load("http://console.localhost:" + std::to_string(pending.port()) + "/cm/app", 30s);
    // Waits until the load is really under way; otherwise the next one might replace something
    // that had not started.
    ASSERT_TRUE(pumpUntil([&] { return pending.called(); })) << "the page never connected";
    loadHome();
    // Passes with no report at all as well as with the cancelled code; only another code is an
    // error.
    for (const auto& failure : failures) EXPECT_EQ(failure.second, WebAdsPage::kCancelled) << failure.first;
}

// The program opens the library when it first needs a page; one that is
// missing (WebEngine not installed, say) or is not the page's is a sentence
// for the user, in the loader's words, never the end of the program.
TEST(WebAdsPageLibrary, AMissingOrForeignLibraryIsASentenceForTheUser) {
    TestKit::TempDir dir;
    const std::string missing = (dir / WebAdsPage::kLibrary).string();
    struct Case {
        const char* name;
        std::string file;
        std::string reason;  // a part of the loader's words
    };
    // The first file does not exist, so opening fails. The C library does open but lacks the maker
    // function, so that case gets as far as the symbol lookup.
    const std::vector<Case> cases = {
        {"missing", missing, missing + ": cannot open shared object file: No such file or directory"},
        {"without the maker", "libc.so.6", ": undefined symbol: ostralynMakeWebAdsPage"},
    };
    const std::string lead = "Apple Ads is not available: its web page library could not be loaded (";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            WebAdsPage::openLibrary(c.file);
            // Without this, an openLibrary that throws nothing would pass the test unnoticed.
            ADD_FAILURE() << "the library loaded";
        } catch (const std::runtime_error& error) {
            const std::string text = error.what();
            EXPECT_TRUE(text.starts_with(lead) && text.ends_with(").")) << text;
            EXPECT_NE(text.find(c.reason), std::string::npos) << text;
        }
    }
}

}  // namespace
