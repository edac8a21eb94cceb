#pragma once
// Helpers for the feed tests: decoding inline JSON, a Qt application for
// the runner's continuations, and waiting on the event loop.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "feeds/FeedEnvelope.h"
#include "feeds/FeedRecord.h"
#include "feeds/FeedRunner.h"
#include "support/EventLoop.h"

namespace FeedTest {

template <class T>
T decode(std::string_view json) {
    return FeedRecord::decodeJson<T>(json);
}

// The decoder's message when the JSON does not decode as T, else nothing.
template <class T>
std::optional<std::string> failure(std::string_view json) {
    try {
        FeedRecord::decodeJson<T>(json);
        return std::nullopt;
    } catch (const FeedRecord::DecodeFailure& error) {
        return std::string(error.what());
    }
}

// Expects the JSON to decode as T or, given a path, to fail naming it.
template <class T>
void expectDecoding(std::string_view json, const char* failsAt) {
    auto message = failure<T>(json);
    if (!failsAt) {
        EXPECT_FALSE(message) << *message;
        return;
    }
    ASSERT_TRUE(message) << "decoded, expected a failure at " << failsAt;
    EXPECT_NE(message->find(std::string("at ") + failsAt + ":"), std::string::npos) << *message;
}

inline QCoreApplication& app() { return TestKit::coreApplication("feeds_tests"); }

template <class Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    app();
    return TestKit::spinUntil(condition, limit);
}

// Sends a request through `runner` as another board of the window would,
// and waits for its reply: every listener of a change it made has run by
// then. False when no reply came.
inline bool write(FeedRunner& runner, Engine::Command args, const std::string& script = "kw_engine.py") {
    QObject context;
    bool done = false;
    Feed::deliver(
        runner.run<KWOk>(std::move(args), script), &context, [&done](KWOk) { done = true; },
        [&done](std::exception_ptr) { done = true; });
    return waitUntil([&done] { return done; });
}

}  // namespace FeedTest
