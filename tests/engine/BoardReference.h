/*
 * Builds the whole reply for one app in one country and returns it as JSON text. Rank history,
 * page values and tags are first read into maps keyed by term; the tracked terms are then walked
 * in term order and each is looked up in those maps. A tracked term missing from a map still gets
 * its entry, with nulls or empty arrays. The history and page queries come from the caller, so
 * their column and row order must fit what is read here.
 */
#pragma once
// The keyword board assembled the plain way, as a check on the board writer:
// every statement's rows through query() into a table of values, each
// history gathered in a map of points, the reply built as a tree of values.
// Stored values of the wrong kind read as none; a day or a term that is not
// text as the empty text; a tag that is not text is no tag.

#include <map>
#include <string>
#include <vector>

#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/EngineJson.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineValues.h"

namespace BoardReference {

inline std::string text(EngineDatabase& db, const std::string& app, const std::string& cc,
                        const Engine::BoardStatements& statements) {
    using Engine::numberOrNull;
    using Engine::textOf;
    using Engine::textOrNull;
    using Engine::Value;
    using Engine::wholeOrNull;
    // One day of a term's rank history; a null rank means that no whole number was stored for that
    // day.
    struct Point {
        Value day, rank;
    };
    std::map<std::string, std::vector<Point>> history;
    // Rows must arrive newest day first within a term, because front() is later taken as the
    // latest rank and the search for the older rank runs forward.
    for (auto& row : db.query(statements.history, {app, cc})) history[textOf(row[0])].push_back({textOf(row[1]), wholeOrNull(row[2])});
    std::map<std::string, std::vector<Value>> pages;
    // The country is bound twice, around the app, to match the placeholders of the page statement.
    // Should a term come twice, its last row wins.
    for (auto& row : db.query(statements.pages, {cc, app, cc})) pages[textOf(row[0])] = {numberOrNull(row[1]), textOrNull(row[2])};
    std::map<std::string, Value> tags;
    for (auto& row : db.query("SELECT term, tag FROM tags WHERE app_id=? AND cc=? ORDER BY term, tag", {app, cc})) {
        if (!row[1].is_string()) continue;
        auto& list = tags[textOf(row[0])];
        // The map creates a missing entry as null, so the first tag of a term turns it into an
        // array.
        if (list.is_null()) list = Value::array();
        list.push_back(row[1]);
    }
    Value popularity = Engine::trackedPopularity(db, app, cc);
    const std::string week = Engine::day(-7);

    Value terms = Value::array();
    for (const auto& row : db.query("SELECT t.term, t.source, m.astro_difficulty, m.note FROM tracked t\n"
                                    "LEFT JOIN meta m ON m.app_id=t.app_id AND m.cc=t.cc AND m.term=t.term\n"
                                    "WHERE t.app_id=? AND t.cc=? ORDER BY t.term",
                                    {app, cc})) {
        const std::string term = textOf(row[0]);
        Value rank, rankDay, rank7d, points = Value::array();
        if (auto found = history.find(term); found != history.end()) {
            rank = found->second.front().rank;
            rankDay = found->second.front().day;
            // Stops at the first day at least a week back, so a gap falls through to an older day.
            // With week 2031-07-08 and days 07-15, 07-09 and 07-05, rank_7d is the rank of 07-05,
            // even if that is null.
            for (const auto& point : found->second)
                if (textOf(point.day) <= week) {
                    rank7d = point.rank;
                    break;
                }
            // Reversed, so that the reply lists the history oldest day first.
            for (auto it = found->second.rbegin(); it != found->second.rend(); ++it)
                points.push_back({{"day", it->day}, {"rank", it->rank}});
        }
        Value model, leader;
        if (auto page = pages.find(term); page != pages.end()) model = page->second[0], leader = page->second[1];
        auto pop = popularity.find(term);
        auto tagList = tags.find(term);
        const Value own = numberOrNull(row[2]);
        // The app's own stored difficulty wins over the page's; difficulty_model shows the page's
        // value in either case.
        terms.push_back({{"difficulty", own.is_null() ? model : own},
                         {"difficulty_model", model},
                         {"history", points},
                         {"leader", leader},
                         {"note", textOrNull(row[3])},
                         {"popularity", pop != popularity.end() ? *pop : Value()},
                         {"rank", rank},
                         {"rank_7d", rank7d},
                         {"rank_day", rankDay},
                         {"source", textOrNull(row[1])},
                         {"tags", tagList != tags.end() ? tagList->second : Value::array()},
                         {"term", term}});
    }
    Value month = db.scalar("SELECT MAX(day) FROM console_pop WHERE cc=?", {cc});
    // MAX over no rows is null, so a country without console values takes its month from the
    // popularity table.
    if (!month.is_string() || month.get<std::string>().empty())
        month = db.scalar("SELECT MAX(month) FROM popularity WHERE cc=?", {cc});
    return Engine::json({{"app_id", app}, {"cc", cc}, {"ok", true}, {"popularity_month", month},
                         {"stale", Engine::freshness(db, app, cc)}, {"terms", terms}});
}

}  // namespace BoardReference
