#include "ads/web/WebEngineAdsPage.h"

#include <algorithm>
#include <future>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDesktopServices>
#include <QMetaEnum>
#include <QNetworkCookie>
#include <QNetworkInformation>
#include <QThread>
#include <QUrl>
#include <QWebEngineCookieStore>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include "ads/AdsAddress.h"
#include "base/JsonReader.h"

namespace {

// Chromium's net error for an aborted request, and for one that timed out.
constexpr int kChromiumAborted = -3;
constexpr int kChromiumTimedOut = -7;

// JSON text that is also a JavaScript literal; outside text reaches a script only this way.
std::string literal(const Engine::Value& value) {
    return value.dump(-1, ' ', true, Engine::Value::error_handler_t::replace);
}

// A plain script identifier, [A-Za-z_$][A-Za-z0-9_$]*, checked by hand: the
// library links nothing of the program, its regular expressions included.
bool identifier(const std::string& name) {
    auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '$'; };
    if (name.empty() || !letter(name.front())) return false;
    return std::all_of(name.begin() + 1, name.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

std::string withoutDot(const std::string& domain) {
    return !domain.empty() && domain.front() == '.' ? domain.substr(1) : domain;
}

AdsCookie fromQt(const QNetworkCookie& cookie) {
    AdsCookie out;
    out.name = cookie.name().toStdString();
    out.value = cookie.value().toStdString();
    out.domain = cookie.domain().toStdString();
    out.path = cookie.path().toStdString();
    out.secure = cookie.isSecure();
    out.httpOnly = cookie.isHttpOnly();
    if (!cookie.isSessionCookie())
        out.expires = std::chrono::system_clock::time_point(std::chrono::milliseconds(cookie.expirationDate().toMSecsSinceEpoch()));
    switch (cookie.sameSitePolicy()) {
    case QNetworkCookie::SameSite::None: out.sameSite = "None"; break;
    case QNetworkCookie::SameSite::Lax: out.sameSite = "Lax"; break;
    case QNetworkCookie::SameSite::Strict: out.sameSite = "Strict"; break;
    default: break;
    }
    return out;
}

// The cookie to set and the origin it is set for. A domain without a leading
// dot is a host-only cookie: it is set without a domain attribute, for that host.
std::pair<QNetworkCookie, QUrl> toQt(const AdsCookie& cookie) {
    QNetworkCookie out(QByteArray::fromStdString(cookie.name), QByteArray::fromStdString(cookie.value));
    const std::string host = withoutDot(cookie.domain);
    if (!cookie.domain.empty() && cookie.domain.front() == '.') out.setDomain(QString::fromStdString(cookie.domain));
    out.setPath(QString::fromStdString(cookie.path.empty() ? "/" : cookie.path));
    out.setSecure(cookie.secure);
    out.setHttpOnly(cookie.httpOnly);
    if (cookie.expires) {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(cookie.expires->time_since_epoch()).count();
        out.setExpirationDate(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC));
    }
    if (cookie.sameSite) {
        if (*cookie.sameSite == "None") out.setSameSitePolicy(QNetworkCookie::SameSite::None);
        else if (*cookie.sameSite == "Lax") out.setSameSitePolicy(QNetworkCookie::SameSite::Lax);
        else if (*cookie.sameSite == "Strict") out.setSameSitePolicy(QNetworkCookie::SameSite::Strict);
    }
    QUrl origin;
    origin.setScheme("https");
    origin.setHost(QString::fromStdString(host));
    origin.setPath("/");
    return {out, origin};
}

// The page of the console: every navigation, redirects and sub-frames included, is the console's decision.
class ConsolePage : public QWebEnginePage {
public:
    ConsolePage(QWebEngineProfile* profile, WebEngineAdsPage& owner) : QWebEnginePage(profile, &owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        return owner_.navigationAllowed(url.toString().toStdString(), isMainFrame ? AdsFrame::main : AdsFrame::sub);
    }
    QWebEnginePage* createWindow(WebWindowType) override;

private:
    WebEngineAdsPage& owner_;
};

// Stands in for a new window just long enough to learn its address; the
// console decides it as a navigation without a target frame, and it never loads.
class WindowCatcher : public QWebEnginePage {
public:
    WindowCatcher(QWebEngineProfile* profile, WebEngineAdsPage& owner) : QWebEnginePage(profile, &owner), owner_(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        // A script may open a blank window first and address it afterwards.
        if (url.scheme() == "about") return true;
        owner_.navigationAllowed(url.toString().toStdString(), AdsFrame::none);
        deleteLater();
        return false;
    }

private:
    WebEngineAdsPage& owner_;
};

QWebEnginePage* ConsolePage::createWindow(WebWindowType) { return new WindowCatcher(profile(), owner_); }

}  // namespace

struct WebEngineAdsPage::Call {
    std::string key;  // made on the GUI thread, where the counter lives
    std::string head;  // the wrapper up to its arguments
    std::string tail;
    QDeadlineTimer deadline;
    std::promise<Engine::Value> result;
    bool settled = false;

    void fail(const std::string& text) {
        if (settled) return;
        settled = true;
        result.set_exception(std::make_exception_ptr(ScriptError(text)));
    }
    void succeed(Engine::Value value) {
        if (settled) return;
        settled = true;
        result.set_value(std::move(value));
    }
};

WebEngineAdsPage::WebEngineAdsPage() {
    profile_ = new QWebEngineProfile(this);  // no storage name: off the record
    profile_->setHttpUserAgent(QString::fromLatin1(kUserAgent));
    page_ = new ConsolePage(profile_, *this);
    holder_ = std::make_unique<QWidget>();
    holder_->resize(1100, 800);
    view_ = new QWebEngineView(holder_.get());
    view_->setPage(page_);
    view_->resize(1100, 800);

    loadTimer_.setSingleShot(true);
    connect(&loadTimer_, &QTimer::timeout, this, [this] {
        timedOut_ = true;
        page_->triggerAction(QWebEnginePage::Stop);
    });
    cookieTimer_.setSingleShot(true);
    cookieTimer_.setInterval(2000);
    connect(&cookieTimer_, &QTimer::timeout, this, [this] {
        if (events_.cookiesChanged) events_.cookiesChanged();
    });

    connect(page_, &QWebEnginePage::loadingChanged, this, &WebEngineAdsPage::loadingChanged);
    connect(page_, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (warming_ && url == QUrl(QStringLiteral("about:blank"))) return;
        std::lock_guard lock(mutex_);
        url_ = url.isEmpty() ? std::string() : url.toString().toStdString();
    });
    QWebEngineCookieStore* store = profile_->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &WebEngineAdsPage::cookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &WebEngineAdsPage::cookieRemoved);
    // The cookie store answers only once the page has a browser context behind
    // it; a blank load, which the console never hears of, brings that up so
    // restored cookies echo before the first real load.
    warming_ = true;
    page_->load(QUrl(QStringLiteral("about:blank")));
}

WebEngineAdsPage::~WebEngineAdsPage() {
    // The view and the page go before the profile they use.
    returnView();
    delete view_.data();
    delete page_;
    page_ = nullptr;
    delete profile_;
}

void WebEngineAdsPage::setEvents(Events events) { events_ = std::move(events); }

void WebEngineAdsPage::setParentDomain(std::string domain) { parentDomain_ = std::move(domain); }

void WebEngineAdsPage::setCookieDebounce(std::chrono::milliseconds delay) { cookieTimer_.setInterval(int(delay.count())); }

void WebEngineAdsPage::setEchoWait(std::chrono::milliseconds wait) { echoWait_ = wait; }

void WebEngineAdsPage::watchNetwork() {
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) return;
    QNetworkInformation* info = QNetworkInformation::instance();
    if (!info) return;
    auto report = [this](QNetworkInformation::Reachability reachability) {
        // Unknown counts as online: only a known disconnection stops the console.
        if (events_.path) events_.path(reachability != QNetworkInformation::Reachability::Disconnected);
    };
    connect(info, &QNetworkInformation::reachabilityChanged, this, report);
    report(info->reachability());
}

QObject* WebEngineAdsPage::context() { return this; }

QWidget* WebEngineAdsPage::view() const { return view_.data(); }

void WebEngineAdsPage::returnView() {
    if (view_ && view_->parentWidget() != holder_.get()) {
        view_->setParent(holder_.get());
        view_->resize(1100, 800);
    }
}

void WebEngineAdsPage::onGuiThread(std::function<void()> work) {
    if (QThread::currentThread() == thread()) work();
    else QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

std::string WebEngineAdsPage::url() const {
    std::lock_guard lock(mutex_);
    return url_;
}

void WebEngineAdsPage::load(const std::string& url, std::chrono::seconds timeout) {
    onGuiThread([this, url, timeout] { startLoad(url, timeout); });
}

void WebEngineAdsPage::startLoad(const std::string& url, std::chrono::seconds timeout) {
    // A load that overlaps the warm-up is never reported, so it waits for its end.
    if (warming_) {
        afterWarmUp_ = [this, url, timeout] { startLoad(url, timeout); };
        return;
    }
    timedOut_ = false;
    loadTimer_.start(std::chrono::duration_cast<std::chrono::milliseconds>(timeout));
    page_->load(QUrl(QString::fromStdString(url)));
}

void WebEngineAdsPage::loadingChanged(const QWebEngineLoadingInfo& info) {
    using Status = QWebEngineLoadingInfo::LoadStatus;
    if (info.status() == Status::LoadStartedStatus) return;
    // The warm-up's own end (or its cancellation by the first real load) is nobody's business.
    if (warming_ && info.url() == QUrl(QStringLiteral("about:blank"))) {
        warming_ = false;
        if (auto waiting = std::exchange(afterWarmUp_, {})) waiting();
        return;
    }
    loadTimer_.stop();
    const bool timedOut = std::exchange(timedOut_, false);
    // An error status from the server still finished loading a page, as WebKit counts it.
    bool finished = info.status() == Status::LoadSucceededStatus ||
                    (info.status() == Status::LoadFailedStatus &&
                     info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain);
    if (finished) {
        if (events_.finished) events_.finished();
        return;
    }
    std::string domain = QMetaEnum::fromType<QWebEngineLoadingInfo::ErrorDomain>().valueToKey(info.errorDomain());
    int code = info.errorCode();
    if (timedOut) {
        domain = "ConnectionErrorDomain";
        code = kChromiumTimedOut;
    } else if (info.status() == Status::LoadStoppedStatus || code == kChromiumAborted) {
        code = kCancelled;
    }
    if (events_.failed) events_.failed(domain, code);
}

bool WebEngineAdsPage::navigationAllowed(const std::string& url, AdsFrame frame) {
    if (warming_ && url == "about:blank") return true;
    // The decider hands an address to the desktop itself when it should open outside.
    return events_.decide && events_.decide(url, frame).allow;
}

void WebEngineAdsPage::openExternally(const std::string& url) {
    QUrl address(QString::fromStdString(url));
    const QString scheme = address.scheme();
    if (scheme != "http" && scheme != "https" && scheme != "mailto") return;
    onGuiThread([address] { QDesktopServices::openUrl(address); });
}

Engine::Value WebEngineAdsPage::callAsync(const std::string& body, const Engine::Value& arguments,
                                    std::chrono::milliseconds timeout) {
    if (QThread::currentThread() == thread())
        throw ScriptError("a page script was awaited on the page's own thread");
    if (!arguments.is_object()) throw ScriptError("page script arguments must be an object");
    Engine::Value names = Engine::Value::array();
    Engine::Value values = Engine::Value::array();
    std::string parameters;
    for (const auto& [name, value] : arguments.items()) {
        // Names become parameters of the function, so they must be plain identifiers.
        if (!identifier(name)) throw ScriptError("bad page script argument name");
        parameters += (parameters.empty() ? "" : ", ") + name;
        values.push_back(value);
    }

    auto call = std::make_shared<Call>();
    std::future<Engine::Value> result = call->result.get_future();
    // The wrapper is fixed; the arguments arrive as one JSON literal, and the
    // result is parked in a page variable that poll() collects.
    call->head = std::string("(function (key, args) {\n"
                               "  var slots = window.__ostralynCalls || (window.__ostralynCalls = {});\n"
                               "  slots[key] = {state: 'pending'};\n"
                               "  (async function (") +
                   parameters + ") {\n" + body +
                   "\n  }).apply(null, args).then(\n"
                   "    function (value) { slots[key] = {state: 'done', value: value === undefined ? null : value}; },\n"
                   "    function (error) { slots[key] = {state: 'failed', error: String(error && error.message || error)}; });\n"
                   "  return key;\n"
                   "})(";
    call->tail = ", " + literal(values) + ")";
    call->deadline = QDeadlineTimer(timeout);
    onGuiThread([this, call] { startCall(call); });

    // The GUI thread settles the call by its deadline; the margin covers a GUI thread that is gone.
    if (result.wait_for(timeout + std::chrono::seconds(5)) != std::future_status::ready)
        throw ScriptError("the page script's result was lost");
    try {
        return result.get();
    } catch (const std::future_error&) {
        throw ScriptError("the page went away before its script settled");
    }
}

void WebEngineAdsPage::startCall(const std::shared_ptr<Call>& call) {
    call->key = "c" + std::to_string(++nextCall_);
    const std::string script = call->head + literal(call->key) + call->tail;
    page_->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld,
                         [this, call, alive = QPointer<WebEngineAdsPage>(this)](const QVariant& started) {
                             if (!alive) return call->fail("the page went away");
                             if (started.toString().toStdString() != call->key)
                                 return call->fail("the page did not start the script");
                             poll(call);
                         });
}

void WebEngineAdsPage::poll(const std::shared_ptr<Call>& call) {
    if (call->settled) return;
    if (call->deadline.hasExpired()) return call->fail("the page script timed out");
    const std::string key = literal(call->key);
    const std::string script = "(function (key) {\n"
                               "  var slots = window.__ostralynCalls;\n"
                               "  if (!slots || !(key in slots)) return 'lost';\n"
                               "  var slot = slots[key];\n"
                               "  if (slot.state === 'pending') return 'pending';\n"
                               "  delete slots[key];\n"
                               "  return JSON.stringify(slot);\n"
                               "})(" + key + ")";
    QTimer::singleShot(50, this, [this, call, script] {
        page_->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld,
                             [this, call, alive = QPointer<WebEngineAdsPage>(this)](const QVariant& answer) {
                                 if (!alive) return call->fail("the page went away");
                                 const std::string text = answer.toString().toStdString();
                                 if (text == "pending") return poll(call);
                                 // A page that navigated away has lost the slot (or answers nothing).
                                 if (text.empty() || text == "lost") return call->fail("the page script's result was lost");
                                 Engine::Value slot = JsonReader::parse(text);
                                 if (slot.is_discarded() || !slot.is_object())
                                     return call->fail("the page script's result was unreadable");
                                 if (slot.value("state", "") == "done") return call->succeed(slot.value("value", Engine::Value()));
                                 call->fail("the page script failed: " + slot.value("error", std::string("unknown error")));
                             });
    });
}

CookieJar& WebEngineAdsPage::cookies() { return *this; }

std::vector<AdsCookie> WebEngineAdsPage::all() {
    std::lock_guard lock(mutex_);
    std::vector<AdsCookie> list;
    for (const auto& [key, cookie] : mirror_) list.push_back(cookie);
    return list;
}

void WebEngineAdsPage::set(const AdsCookie& cookie) {
    if (QThread::currentThread() == thread())
        throw std::logic_error("a cookie was set on the page's own thread, which must answer it");
    auto echo = std::make_shared<std::promise<void>>();
    std::future<void> echoed = echo->get_future();
    CookieKey key{cookie.name, withoutDot(cookie.domain), cookie.path.empty() ? "/" : cookie.path};
    onGuiThread([this, cookie, key, echo] {
        {
            std::lock_guard lock(mutex_);
            echoes_[key] = [echo] { echo->set_value(); };
        }
        auto [qt, origin] = toQt(cookie);
        profile_->cookieStore()->setCookie(qt, origin);
    });
    // A cookie the store refuses never echoes; the wait is bounded so the others still go in.
    if (echoed.wait_for(echoWait_) != std::future_status::ready) {
        std::lock_guard lock(mutex_);
        echoes_.erase(key);
    }
}

void WebEngineAdsPage::removeSiteData(const std::string& domain) {
    if (QThread::currentThread() == thread())
        throw std::logic_error("site data was removed on the page's own thread, which must answer it");
    auto within = [&domain](const AdsCookie& cookie) { return inDomain(withoutDot(cookie.domain), domain); };
    auto remaining = [&] {
        return std::count_if(mirror_.begin(), mirror_.end(), [&](const auto& entry) { return within(entry.second); });
    };
    std::vector<AdsCookie> doomed;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, cookie] : mirror_)
            if (within(cookie)) doomed.push_back(cookie);
    }
    onGuiThread([this, doomed] {
        // The profile is off the record: its cache and storage live only in
        // memory and go with the process; what outlives it is the cookies.
        profile_->clearAllVisitedLinks();
        for (const AdsCookie& cookie : doomed) {
            auto [qt, origin] = toQt(cookie);
            profile_->cookieStore()->deleteCookie(qt, origin);
        }
    });
    std::unique_lock lock(mutex_);
    if (!removed_.wait_for(lock, echoWait_, [&] { return remaining() == 0; }))
        throw std::runtime_error("Some Apple Ads cookies stayed in the console's web data, so the session may still "
                                 "be signed in. Try signing out again.");
}

void WebEngineAdsPage::cookieAdded(const QNetworkCookie& qt) {
    AdsCookie cookie = fromQt(qt);
    CookieKey key{cookie.name, withoutDot(cookie.domain), cookie.path};
    std::function<void()> echo;
    {
        std::lock_guard lock(mutex_);
        mirror_[key] = cookie;
        auto it = echoes_.find(key);
        if (it != echoes_.end()) {
            echo = std::move(it->second);
            echoes_.erase(it);
        }
    }
    if (echo) echo();
    noteCookieChange(cookie.domain);
}

void WebEngineAdsPage::cookieRemoved(const QNetworkCookie& qt) {
    AdsCookie cookie = fromQt(qt);
    {
        std::lock_guard lock(mutex_);
        mirror_.erase(CookieKey{cookie.name, withoutDot(cookie.domain), cookie.path});
    }
    removed_.notify_all();
    noteCookieChange(cookie.domain);
}

void WebEngineAdsPage::noteCookieChange(const std::string& domain) {
    if (parentDomain_.empty()) return;
    if (inDomain(withoutDot(domain), parentDomain_)) cookieTimer_.start();
}

// WebEngine's set-up once the application exists: it makes the GL context it
// shares with the windows. The window leaves that to the moment this library
// is opened (on the GUI thread), so a run that never opens a page loads no GL driver.
namespace QtWebEngineCore {
void initialize();
}

namespace {
__attribute__((constructor)) void prepareWebEngine() { QtWebEngineCore::initialize(); }
}  // namespace

// The library's one entry (WebAdsPage::kMaker), which the program looks up once it has opened the library.
extern "C" __attribute__((visibility("default"))) WebAdsPage* ostralynMakeWebAdsPage() { return new WebEngineAdsPage; }
