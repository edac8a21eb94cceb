/*
 * Declares plain value structs for three replies and ties each member to its reply key in a static
 * fields() table, so that the FeedRecord code can handle them without code per type. The feed
 * structs are the outermost records and hold their rows by value, which is why the row types come
 * first. Row types also compare with ==; the feed structs do not. Nothing here parses text or
 * checks that the members of a record agree, so a reader looks at ok and at an optional before
 * using a value.
 */
#pragma once
// Records of the App Store Connect commands: the listing locale by locale,
// the customer reviews of every app, and the outcome of a reply.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// One App Store version of the app.
struct VersionInfo {
    std::string id;
    std::optional<std::string> version;
    std::optional<std::string> state;

    // The table holds pointers to members, not values, so it needs no instance and can be built at
    // compile time. A member added above needs its own entry here, since this is where it gets its
    // key.
    static constexpr auto fields() {
        using R = VersionInfo;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id), field("version", &R::version), field("state", &R::state)};
    }
    bool operator==(const VersionInfo& other) const { return FeedRecord::equal(*this, other); }
};

// The listing texts of one locale; a draft is present only when it differs
// from the live text.
struct LocaleRow {
    std::string locale;
    std::optional<std::string> name;
    std::optional<std::string> subtitle;
    std::optional<std::string> keywords;
    // Unset means there is no differing draft, so a reader who wants the pending name takes
    // draftName when it is set and name otherwise.
    std::optional<std::string> draftName;
    std::optional<std::string> draftSubtitle;
    std::optional<std::string> draftKeywords;

    static constexpr auto fields() {
        using R = LocaleRow;
        using FeedRecord::field;
        return std::tuple{field("locale", &R::locale),          field("name", &R::name),
                          field("subtitle", &R::subtitle),      field("keywords", &R::keywords),
                          field("draft_name", &R::draftName),   field("draft_subtitle", &R::draftSubtitle),
                          field("draft_keywords", &R::draftKeywords)};
    }
    bool operator==(const LocaleRow& other) const { return FeedRecord::equal(*this, other); }
    // Returns a reference into the row, so it must not outlive the row or a reallocation of the
    // vector that holds it.
    const std::string& id() const { return locale; }
};

// "feed.py" ["aso", app]
struct ASOFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<VersionInfo> live;
    std::optional<VersionInfo> editable;
    // Unset and empty are different states: no list at all, or a list without rows.
    std::optional<std::vector<LocaleRow>> locales;
    std::optional<std::string> fetchedAt;

    static constexpr auto fields() {
        using R = ASOFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),           field("error", &R::error),     field("live", &R::live),
                          field("editable", &R::editable), field("locales", &R::locales), field("fetched_at", &R::fetchedAt)};
    }
};

// One written customer review of one app.
struct Review {
    std::string id;
    std::string appId;
    std::string app;
    std::string slug;
    // The rating can be absent, while the texts around it are plain strings and can only be empty.
    std::optional<std::int64_t> stars;
    std::string title;
    std::string body;
    std::string cc;
    std::string date;
    std::string topic;
    std::optional<std::string> reply;
    std::optional<std::string> replyState;

    static constexpr auto fields() {
        using R = Review;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id),       field("app_id", &R::appId), field("app", &R::app),
                          field("slug", &R::slug),   field("stars", &R::stars),  field("title", &R::title),
                          field("body", &R::body),   field("cc", &R::cc),        field("date", &R::date),
                          field("topic", &R::topic), field("reply", &R::reply),  field("reply_state", &R::replyState)};
    }
    bool operator==(const Review& other) const { return FeedRecord::equal(*this, other); }
};

// "feed.py" ["reviews"]
struct ReviewsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<Review>> reviews;
    // Separate from error and independent of reviews, so one record can hold both reviews and
    // messages.
    std::optional<std::vector<std::string>> errors;

    static constexpr auto fields() {
        using R = ReviewsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("reviews", &R::reviews),
                          field("errors", &R::errors)};
    }
};

// "feed.py" ["reply", review id, path of the reply text file]
struct ReplyResult {
    // False until something sets it, so a default-constructed result never reads as a success.
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::string> state;

    static constexpr auto fields() {
        using R = ReplyResult;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("state", &R::state)};
    }
};
