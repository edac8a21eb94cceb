#pragma once
// A fake App Store on 127.0.0.1, the engine pointed at it, a fake clock and a
// recorder on the back-off hook; everything is put back afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <vector>

#include "fakes/FakeAppStore.h"
#include "fakes/FakeClock.h"
#include "store/AppStore.h"

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VT_STORE_ENDPOINT", store.endpoint().c_str(), 1);
        Engine::storeSearchBlockedUntil.store(std::chrono::system_clock::time_point::min());
        Engine::onBackoff.install([this](std::int64_t change) {
            std::lock_guard lock(hookMutex);
            hookCalls.push_back(change);
        });
    }

    void TearDown() override {
        Engine::onBackoff.install(nullptr);
        Engine::storeSearchBlockedUntil.store(std::chrono::system_clock::time_point::min());
        unsetenv("VT_STORE_ENDPOINT");
    }

    std::vector<std::int64_t> backoffs() {
        std::lock_guard lock(hookMutex);
        return hookCalls;
    }

    Fakes::FakeAppStore store;
    Fakes::FakeClock clock;
    Clock::Scoped scopedClock{clock};
    std::mutex hookMutex;
    std::vector<std::int64_t> hookCalls;
};
