/*
 * Models the store-page replies as nested value structs, each with a fields() table that ties
 * reply keys to members for the FeedRecord code. Screenshots nest three deep, from feed to version
 * to display set, while custom pages and optimisation tests each sit in a feed beside a list of
 * the same LabTest type. Inner types come before the types that hold them by value. Whether a
 * member is optional decides which absences a reader has to handle, and this differs from level to
 * level.
 */
#pragma once
// Records of the store-page feeds of the external producer: screenshots per
// version, custom product pages, product page optimisation tests and the
// lab tests beside them.

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

// The screenshots of one display class within one version.
struct ShotSet {
    std::string display;
    // Not optional: a set without images is an empty vector, so it can be looped over without a
    // test first.
    std::vector<std::string> images;

    static constexpr auto fields() {
        using R = ShotSet;
        using FeedRecord::field;
        return std::tuple{field("display", &R::display), field("images", &R::images)};
    }
    bool operator==(const ShotSet& other) const { return FeedRecord::equal(*this, other); }
};

// One version with its screenshot sets in the requested locale.
struct ShotVersion {
    std::string id;
    std::optional<std::string> version;
    std::optional<std::string> state;
    // Always present within a version, whereas the list of versions in ShotsFeed is optional and
    // has to be tested before it is walked.
    std::vector<ShotSet> sets;

    static constexpr auto fields() {
        using R = ShotVersion;
        using FeedRecord::field;
        // The keys are spelled as in the reply and need not match the member names; renaming a
        // member leaves the key alone, but changing the string changes what the record is tied to.
        return std::tuple{field("id", &R::id), field("version", &R::version), field("state", &R::state),
                          field("sets", &R::sets)};
    }
    bool operator==(const ShotVersion& other) const { return FeedRecord::equal(*this, other); }
};

// "feed.py" ["shots", app, locale]
struct ShotsFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<ShotVersion>> versions;
    std::optional<std::string> fetchedAt;

    static constexpr auto fields() {
        using R = ShotsFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("versions", &R::versions),
                          field("fetched_at", &R::fetchedAt)};
    }
};

// One custom product page; "versions" may hold null entries.
struct CPPPage {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> url;
    // Has three states. Testing the optional itself asks only whether a value is there, so a page
    // with visible set to false would pass; compare with true or use value_or.
    std::optional<bool> visible;
    // Needs two tests, one for the list and one for each entry. A list of "a" and null has size 2,
    // and reading the second entry without a test is undefined.
    std::optional<std::vector<std::optional<std::string>>> versions;

    static constexpr auto fields() {
        using R = CPPPage;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id), field("name", &R::name), field("url", &R::url),
                          field("visible", &R::visible), field("versions", &R::versions)};
    }
    bool operator==(const CPPPage& other) const { return FeedRecord::equal(*this, other); }
};

// The store's reading of a listing test; every field optional.
struct AppleResult {
    std::optional<std::string> result;
    std::optional<std::string> readOn;
    // Independent of result and improvement, so a reading may have a result and still lack either
    // number.
    std::optional<double> confidence;
    std::optional<double> improvement;

    static constexpr auto fields() {
        using R = AppleResult;
        using FeedRecord::field;
        return std::tuple{field("result", &R::result), field("read_on", &R::readOn),
                          field("confidence", &R::confidence), field("improvement", &R::improvement)};
    }
    bool operator==(const AppleResult& other) const { return FeedRecord::equal(*this, other); }
};

// One lab test, used both beside the custom pages in CPPFeed and beside the store's own tests in
// PPOFeed, so a change to its fields affects both replies.
struct LabTest {
    std::string id;
    std::optional<std::string> name;
    std::optional<std::string> surface;
    std::optional<std::string> status;
    std::optional<std::string> start;
    std::optional<std::string> end;
    std::optional<std::string> ascState;
    // Two levels of absence: no reading at all, or a reading whose own members are unset. Test
    // this one first, then the member wanted.
    std::optional<AppleResult> appleResult;
    std::optional<std::string> stopReason;

    static constexpr auto fields() {
        using R = LabTest;
        using FeedRecord::field;
        return std::tuple{field("id", &R::id),         field("name", &R::name),
                          field("surface", &R::surface), field("status", &R::status),
                          field("start", &R::start),   field("end", &R::end),
                          field("asc_state", &R::ascState), field("apple_result", &R::appleResult),
                          field("stop_reason", &R::stopReason)};
    }
    bool operator==(const LabTest& other) const { return FeedRecord::equal(*this, other); }
};

// "feed.py" ["cpp", app]
struct CPPFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<CPPPage>> pages;
    // Optional apart from pages, so either list can be there without the other.
    std::optional<std::vector<LabTest>> lab;
    std::optional<std::string> fetchedAt;

    static constexpr auto fields() {
        using R = CPPFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("pages", &R::pages),
                          field("lab", &R::lab), field("fetched_at", &R::fetchedAt)};
    }
};

// A product page optimisation test as App Store Connect holds it. Every
// field is optional, the identity too, and three keys are camelCase.
struct ASCExperiment {
    // Check it before using it as a key. Two unset ids compare equal, so entries without one
    // cannot be told apart by it.
    std::optional<std::string> id;
    std::optional<std::string> name;
    std::optional<std::string> state;
    std::optional<std::int64_t> trafficProportion;
    std::optional<std::string> startDate;
    std::optional<std::string> endDate;
    // Belongs to this one test; the feed has an error of its own, and neither is derived from the
    // other.
    std::optional<std::string> error;

    static constexpr auto fields() {
        using R = ASCExperiment;
        using FeedRecord::field;
        // trafficProportion, startDate and endDate keep their camelCase here, while PPOFeed below
        // uses fetched_at. Rewriting them as snake_case for consistency would tie the members to
        // different keys.
        return std::tuple{field("id", &R::id),
                          field("name", &R::name),
                          field("state", &R::state),
                          field("trafficProportion", &R::trafficProportion),
                          field("startDate", &R::startDate),
                          field("endDate", &R::endDate),
                          field("error", &R::error)};
    }
    bool operator==(const ASCExperiment& other) const { return FeedRecord::equal(*this, other); }
};

// "feed.py" ["ppo", app]
struct PPOFeed {
    bool ok = false;
    std::optional<std::string> error;
    // The store's tests and the lab's are separate lists of different types; nothing here matches
    // an entry of one to an entry of the other.
    std::optional<std::vector<ASCExperiment>> asc;
    std::optional<std::vector<LabTest>> lab;
    std::optional<std::string> fetchedAt;

    static constexpr auto fields() {
        using R = PPOFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok), field("error", &R::error), field("asc", &R::asc), field("lab", &R::lab),
                          field("fetched_at", &R::fetchedAt)};
    }
};
