#pragma once
// Waiting on a Qt event loop with a bound, for the tests of Qt code.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

namespace TestKit {

// The application objects of the tests live until exit, so nothing waits for
// work still running on Qt's shared pool: a job still using the TLS library
// while exit tears it down crashes a program whose tests passed. The pool is
// drained once the tests have run, before any exit handler.
struct PoolDrain : ::testing::Environment {
    void TearDown() override { QThreadPool::globalInstance()->waitForDone(); }
};

// Whether the web engine ran in this process: its threads are named "Chrome_…".
inline bool webEngineRan() {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name.rfind("Chrome_", 0) == 0) return true;
    }
    return false;
}

// The web engine's own teardown at exit now and then trips over freed memory
// ("malloc_consolidate(): unaligned fastbin chunk detected") after every test
// passed. The application never runs it: it ends its process once its loop
// returns. A test program whose web engine ran ends the same way, once the
// results are printed.
struct WebEngineEnding : ::testing::EmptyTestEventListener {
    void OnTestProgramEnd(const ::testing::UnitTest& unit) override {
        if (!webEngineRan()) return;
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(unit.Passed() ? 0 : 1);
    }
};

inline void poolFinishesBeforeExit() {
    static const bool registered = [] {
        ::testing::AddGlobalTestEnvironment(new PoolDrain);
        ::testing::UnitTest::GetInstance()->listeners().Append(new WebEngineEnding);
        return true;
    }();
    (void)registered;
}

// The process's QCoreApplication, made on first use under the given name.
inline QCoreApplication& coreApplication(const char* name) {
    static int argc = 1;
    static char* argv[] = {const_cast<char*>(name), nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    poolFinishesBeforeExit();
    return *instance;
}

// Runs the event loop until the condition holds; false when it never did
// within the limit (a safety net, not a timing of behaviour). An application
// object must exist.
template <class Condition>
bool spinUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limit.count()) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    return true;
}

}  // namespace TestKit
