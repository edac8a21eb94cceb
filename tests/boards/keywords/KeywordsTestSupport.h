#pragma once
// Helpers for the keywords board's model tests: the engine behind a private
// feed runner, and a recorder of a model's published values.

#include <memory>

#include "app/AppTestSupport.h"
#include "feeds/FeedErrors.h"
#include "feeds/FeedRunner.h"

namespace KeywordsTest {

using AppTest::waitUntil;

// A feed runner over a scripted engine; the engine lets every held reply go
// before the runner waits for its pool.
struct Rig {
    AppTest::FakeEngine engine;
    FeedErrors ring;
    std::unique_ptr<FeedRunner> runner;

    explicit Rig(FeedRunner::EngineCall wrap = nullptr) {
        AppTest::app();
        runner = std::make_unique<FeedRunner>(wrap ? wrap : engine.call(), nullptr, ring);
    }
    ~Rig() {
        engine.releaseAll();
        runner.reset();
    }
};

}  // namespace KeywordsTest
