#pragma once
// The ads console's page on the web engine: an off-the-record profile whose
// session lives only in the cookie vault, a page that asks the console about
// every navigation, and a view that the sign-in window borrows.
//
// Qt WebEngine (with Qt Quick and its GL stack) is large, so it stays out of
// the executables: the page lives in libostralyn-web.so, opened the first
// time a page is needed. This header is all the program knows of it.
//
// The page lives on the GUI thread. url(), load(), openExternally() and the
// cookie mirror may be used from any thread; callAsync() and cookie writes
// hop to the GUI thread and wait there, so they refuse to run on it.

#include <chrono>
#include <functional>
#include <string>

#include "ads/AdsConsole.h"
#include "ads/AdsPage.h"
#include "http/HttpRequest.h"

class QObject;
class QWidget;

class WebAdsPage : public AdsPage {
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
    // The library's file name, and the function in it that makes a page.
    static constexpr const char* kLibrary = "libostralyn-web.so";
    static constexpr const char* kMaker = "ostralynMakeWebAdsPage";

    // Makes a page on the GUI thread; the caller owns it.
    using Maker = WebAdsPage* (*)();
    // The maker of the library at `file`, which stays loaded; throws
    // std::runtime_error with a sentence for the user when the library
    // cannot be opened (Qt WebEngine missing, say) or has no maker.
    static Maker openLibrary(const std::string& file);
    // openLibrary() of the library beside this program's executable, tried once per process.
    static Maker besideProgram();

    virtual void setEvents(Events events) = 0;
    // Cookies on this domain or under it announce cookiesChanged.
    virtual void setParentDomain(std::string domain) = 0;
    virtual void setCookieDebounce(std::chrono::milliseconds delay) = 0;
    // How long a cookie write waits for the store's echo.
    virtual void setEchoWait(std::chrono::milliseconds wait) = 0;
    // Reports reachability from QNetworkInformation; no backend counts as online.
    virtual void watchNetwork() = 0;

    // The page's object on the GUI thread: a context for work queued there,
    // gone with the page.
    virtual QObject* context() = 0;
    // The view (a QWebEngineView), 1100 × 800, held by a hidden widget unless
    // the sign-in window borrows it.
    virtual QWidget* view() const = 0;
    virtual void returnView() = 0;

    // Deletes the cookies of `domain` and its subdomains and the cached web
    // data, and waits (bounded) until the store reports them gone; throws
    // std::runtime_error with a sentence for the user when some stay. Not
    // on the page's own thread.
    virtual void removeSiteData(const std::string& domain) = 0;
};
