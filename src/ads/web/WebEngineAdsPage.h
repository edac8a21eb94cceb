/*
 * Declares a QObject that implements the WebAdsPage interface on a WebEngine profile, page and
 * view. CookieJar is a private base, so outside code cannot convert the page to a jar itself and
 * has to ask cookies() for one. State that other threads read, such as the address and the cookie
 * maps, sits behind one mutex, apart from the widgets and timers.
 */
#pragma once
// The ads console's page on Qt WebEngine (see ads/WebAdsPage.h). Only this
// library, libostralyn-web.so, includes WebEngine's headers; the program
// reaches it through its maker (WebAdsPage::kMaker) once it first needs the page.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QTimer>

#include "ads/WebAdsPage.h"

class QNetworkCookie;
class QWebEngineLoadingInfo;
class QWebEnginePage;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

class WebEngineAdsPage : public QObject, public WebAdsPage, private CookieJar {
    Q_OBJECT
public:
    WebEngineAdsPage();
    // Needs a body where QWidget is a complete type, because holder_ deletes one and this header
    // only forward declares it.
    ~WebEngineAdsPage() override;

    void setEvents(Events events) override;
    void setParentDomain(std::string domain) override;
    void setCookieDebounce(std::chrono::milliseconds delay) override;
    void setEchoWait(std::chrono::milliseconds wait) override;
    void watchNetwork() override;

    QObject* context() override;
    QWidget* view() const override;
    void returnView() override;

    std::string url() const override;
    void load(const std::string& url, std::chrono::seconds timeout) override;
    Engine::Value callAsync(const std::string& body, const Engine::Value& arguments,
                            std::chrono::milliseconds timeout) override;
    CookieJar& cookies() override;
    void openExternally(const std::string& url) override;

    void removeSiteData(const std::string& domain) override;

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
    // Becomes null by itself when the view is destroyed elsewhere, which the raw profile_ and
    // page_ pointers do not.
    QPointer<QWebEngineView> view_;
    QWebEngineProfile* profile_ = nullptr;
    QWebEnginePage* page_ = nullptr;
    // A QTimer may only be started and stopped from the thread it lives in.
    QTimer loadTimer_;
    QTimer cookieTimer_;
    bool timedOut_ = false;
    bool warming_ = false;
    std::function<void()> afterWarmUp_;
    std::uint64_t nextCall_ = 0;
    std::chrono::milliseconds echoWait_{3000};

    Events events_;
    std::string parentDomain_;

    // Mutable so that const methods can lock it too.
    mutable std::mutex mutex_;  // guards what other threads read
    std::condition_variable removed_;
    std::string url_;
    std::map<CookieKey, AdsCookie> mirror_;
    std::map<CookieKey, std::function<void()>> echoes_;
};
