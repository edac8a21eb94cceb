#pragma once
// The ads console's page on Qt WebEngine: an off-the-record profile whose
// session lives only in the cookie vault, a page that asks the console about
// every navigation, and a view that the sign-in window borrows.
//
// The object lives on the GUI thread. url(), load(), openExternally() and the
// cookie mirror may be used from any thread; callAsync() and cookie writes
// hop to the GUI thread and wait there, so they refuse to run on it.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "ads/AdsConsole.h"
#include "ads/AdsPage.h"
#include "http/HttpRequest.h"

class QNetworkCookie;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

class WebAdsPage : public QObject, public AdsPage, private CookieJar {
    Q_OBJECT
public:
    // What the page reports; each runs on the GUI thread.
    struct Events {
        std::function<AdsNavigation(const std::string& url, AdsFrame frame)> decide;
        std::function<void()> finished;
        std::function<void(const std::string& domain, int code)> failed;
        std::function<void(bool satisfied)> path;
        // A cookie of the parent domain was added or removed (debounced).
        std::function<void()> cookiesChanged;
    };

    // The code of a load that was cancelled (replaced or stopped), which the console ignores.
    static constexpr int kCancelled = -999;
    static constexpr const char* kUserAgent = Engine::kBrowserUserAgent;

    explicit WebAdsPage(QObject* parent = nullptr);
    ~WebAdsPage() override;

    void setEvents(Events events);
    // Cookies on this domain or under it announce cookiesChanged.
    void setParentDomain(std::string domain);
    void setCookieDebounce(std::chrono::milliseconds delay);
    // How long a cookie write waits for the store's echo.
    void setEchoWait(std::chrono::milliseconds wait);
    // Reports reachability from QNetworkInformation; no backend counts as online.
    void watchNetwork();

    // The view, 1100 × 800, held by a hidden widget unless the sign-in window borrows it.
    QWebEngineView* view() const;
    void returnView();
    QWebEnginePage* webPage() const;
    QWebEngineProfile* profile() const;

    std::string url() const override;
    void load(const std::string& url, std::chrono::seconds timeout) override;
    Engine::Value callAsync(const std::string& body, const Engine::Value& arguments,
                            std::chrono::milliseconds timeout) override;
    CookieJar& cookies() override;
    void openExternally(const std::string& url) override;

    // Deletes the cookies of `domain` and its subdomains and the cached web
    // data, and waits (bounded) until the store reports them gone; throws
    // std::runtime_error with a sentence for the user when some stay. Not
    // on the page's own thread.
    void removeSiteData(const std::string& domain);

    // Decides a navigation through the console; the page subclasses call it.
    bool navigationAllowed(const std::string& url, AdsFrame frame);

private:
    struct Call;
    using CookieKey = std::tuple<std::string, std::string, std::string>;  // name, domain without dot, path

    std::vector<AdsCookie> all() override;
    void set(const AdsCookie& cookie) override;

    void loadingChanged(const QWebEngineLoadingInfo& info);
    void startLoad(const std::string& url, std::chrono::seconds timeout);
    void startCall(const std::shared_ptr<Call>& call);
    void poll(const std::shared_ptr<Call>& call);
    void cookieAdded(const QNetworkCookie& cookie);
    void cookieRemoved(const QNetworkCookie& cookie);
    void noteCookieChange(const std::string& domain);
    void onGuiThread(std::function<void()> work);

    std::unique_ptr<QWidget> holder_;
    QPointer<QWebEngineView> view_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    QTimer loadTimer_;
    QTimer cookieTimer_;
    bool timedOut_ = false;
    bool warming_ = false;
    std::function<void()> afterWarmUp_;
    std::uint64_t nextCall_ = 0;
    std::chrono::milliseconds echoWait_{3000};

    Events events_;
    std::string parentDomain_;

    mutable std::mutex mutex_;  // guards what other threads read
    std::condition_variable removed_;
    std::string url_;
    std::map<CookieKey, AdsCookie> mirror_;
    std::map<CookieKey, std::function<void()>> echoes_;
};
