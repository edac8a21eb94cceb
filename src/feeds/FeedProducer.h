#pragma once
// The external feed producer: answers the feeds this program displays but
// does not compute (today, decisions, the ads board, store pages) with the
// bytes of one JSON object, or throws Feed::Failure.

#include <functional>
#include <string>

#include "engine/Engine.h"

class FeedProducer {
public:
    // True once the caller has given up; a producer that waits asks it now and then.
    using Cancelled = std::function<bool()>;

    virtual ~FeedProducer() = default;
    virtual std::string produce(const std::string& script, const Engine::Command& args, const Cancelled& cancelled) = 0;
};
