#pragma once
// The find-keywords panel's sources and the records of their replies.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "feeds/FeedRecord.h"

enum class IdeaTool { hints, suggest, top, rivals };

namespace IdeaToolText {

inline constexpr std::array<IdeaTool, 4> kAll = {IdeaTool::hints, IdeaTool::suggest, IdeaTool::top, IdeaTool::rivals};

// The label shown for the source.
std::string rawValue(IdeaTool tool);
// Exactly one of the four labels, case-sensitive.
std::optional<IdeaTool> fromRawValue(const std::string& text);
// The count line of a reply, such as "12 phrases from Apple".
std::string found(IdeaTool tool, std::int64_t n);

}  // namespace IdeaToolText

// One keyword idea.
struct IdeaRow {
    std::string term;
    std::optional<std::int64_t> pop;
    std::optional<double> difficulty;
    std::optional<std::int64_t> apps;
    std::optional<std::int64_t> appsUsing;
    std::optional<bool> tracked;
    std::optional<std::string> source;
    std::optional<std::string> genres;
    std::optional<bool> measured;  // false: the popularity is not a measured value

    static constexpr auto fields() {
        using R = IdeaRow;
        using FeedRecord::field;
        return std::tuple{field("term", &R::term),         field("pop", &R::pop),
                          field("difficulty", &R::difficulty), field("apps", &R::apps),
                          field("apps_using", &R::appsUsing), field("tracked", &R::tracked),
                          field("source", &R::source),     field("genres", &R::genres),
                          field("measured", &R::measured)};
    }
    bool operator==(const IdeaRow& other) const { return FeedRecord::equal(*this, other); }
    const std::string& id() const { return term; }
};

// "kw_engine.py" ["suggest", …], ["top", …] and ["competitors", …]
struct IdeasFeed {
    bool ok = false;
    std::optional<std::string> error;
    std::optional<std::vector<IdeaRow>> rows;
    std::optional<std::vector<std::string>> needPop;
    std::optional<std::vector<std::string>> errors;
    std::optional<std::string> consoleError;
    std::optional<std::int64_t> candidates;
    std::optional<std::vector<std::string>> genres;
    std::optional<std::string> month;

    static constexpr auto fields() {
        using R = IdeasFeed;
        using FeedRecord::field;
        return std::tuple{field("ok", &R::ok),
                          field("error", &R::error),
                          field("rows", &R::rows),
                          field("need_pop", &R::needPop),
                          field("errors", &R::errors),
                          field("console_error", &R::consoleError),
                          field("candidates", &R::candidates),
                          field("genres", &R::genres),
                          field("month", &R::month)};
    }
};

// A frozen panel state for previews and snapshots.
struct IdeasPreview {
    std::string query;
    std::vector<IdeaRow> rows;
    std::set<std::string> picked;
    std::optional<std::string> note;

    static IdeasPreview sample();
};
