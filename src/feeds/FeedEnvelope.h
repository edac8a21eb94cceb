#pragma once
// The envelope every reply begins with, and the bare acknowledgement of
// commands whose reply is read only for success.

#include <optional>
#include <string>
#include <tuple>

#include "feeds/FeedRecord.h"

struct FeedError {
    bool ok = false;
    std::optional<std::string> error;

    static constexpr auto fields() {
        using R = FeedError;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error)};
    }
};

// "remove-app" and "put-pop".
struct KWOk {
    bool ok = false;
    std::optional<std::string> error;

    static constexpr auto fields() {
        using R = KWOk;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error)};
    }
};
