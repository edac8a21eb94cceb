#pragma once
// The application that WebEngine tests run in: off screen, without
// Chromium's sandbox (CI runs as root), made once for the test program; and
// pages of the build's web page library, opened as the program opens it.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>

#include <QApplication>
#include <QDeadlineTimer>

#include "ads/WebAdsPage.h"
#include "support/BuildPaths.h"
#include "support/EventLoop.h"

namespace WebTestApp {

inline QApplication& ensure() {
    static QApplication* application = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
        if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return existing;
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
        static int argc = 1;
        static char name[] = "ads-tests";
        static char* argv[] = {name, nullptr};
        auto* created = new QApplication(argc, argv);  // kept until exit
        TestKit::poolFinishesBeforeExit();
        return created;
    }();
    return *application;
}

// A new page from libostralyn-web.so beside the build's executables.
inline std::unique_ptr<WebAdsPage> page() {
    ensure();
    static const WebAdsPage::Maker make =
        WebAdsPage::openLibrary((std::filesystem::path(TestKit::buildDir()) / WebAdsPage::kLibrary).string());
    return std::unique_ptr<WebAdsPage>(make());
}

// Serves the event loop until `done` holds or the bound passes; the result of `done`.
inline bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds bound = std::chrono::seconds(20)) {
    QDeadlineTimer deadline(bound);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs a blocking call on a worker while this (GUI) thread serves the page.
template <class Result>
Result offGuiThread(std::function<Result()> work) {
    auto future = std::async(std::launch::async, std::move(work));
    pumpUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; },
              std::chrono::seconds(90));
    return future.get();
}

}  // namespace WebTestApp
