#pragma once
// Helpers for the feed tests: decoding inline JSON, a Qt application for
// the runner's continuations, and waiting on the event loop.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "feeds/FeedRecord.h"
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

}  // namespace FeedTest
