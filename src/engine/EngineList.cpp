// The keyword board list: a fixed number of statements whatever the number
// of keywords; only the newest 30 rank points and the newest result page of
// each keyword leave SQLite.

#include <map>

#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

struct Point {
    Value day;
    Value rank;
};

struct Page {
    Value difficulty;
    Value leader;
};

std::map<std::string, std::vector<Point>> historyMap(EngineDatabase& db, const std::string& sql,
                                                     const std::string& app, const std::string& cc) {
    std::map<std::string, std::vector<Point>> history;
    for (auto& row : db.query(sql, {app, cc})) history[textOf(row[0])].push_back({row[1], row[2]});
    return history;
}

}  // namespace

const BoardStatements& plainBoardStatements() {
    static const BoardStatements statements{
        "SELECT term, day, rank FROM (SELECT term, day, rank, ROW_NUMBER() OVER (PARTITION BY term ORDER BY day DESC) AS rn\n"
        "FROM ranks WHERE app_id=? AND cc=?) WHERE rn<=30 ORDER BY term, day DESC",
        "SELECT term, difficulty, CASE WHEN json_valid(top) THEN json_extract(top, '$[0].name') END FROM (SELECT s.term, "
        "s.difficulty, s.top,\n"
        "  ROW_NUMBER() OVER (PARTITION BY s.term ORDER BY s.day DESC) AS rn FROM serp s\n"
        "  WHERE s.cc=? AND s.term IN (SELECT term FROM tracked WHERE app_id=? AND cc=?)) WHERE rn=1"};
    return statements;
}

const BoardStatements& indexedBoardStatements() {
    // Only tracked keywords reach the board, so only their points are read.
    static const BoardStatements statements{
        "SELECT t.term, r.day, r.rank FROM tracked t JOIN ranks r ON r.rowid IN\n"
        "(SELECT x.rowid FROM ranks x WHERE x.app_id=t.app_id AND x.cc=t.cc AND x.term=t.term ORDER BY x.day DESC LIMIT 30)\n"
        "WHERE t.app_id=?1 AND t.cc=?2 ORDER BY t.term, r.day DESC",
        "SELECT t.term, s.difficulty, CASE WHEN json_valid(s.top) THEN json_extract(s.top, '$[0].name') END\n"
        "FROM tracked t JOIN serp s ON s.rowid=\n"
        "(SELECT x.rowid FROM serp x WHERE x.cc=?1 AND x.term=t.term ORDER BY x.day DESC LIMIT 1)\n"
        "WHERE t.app_id=?2 AND t.cc=?3"};
    return statements;
}

Reply list(EngineDatabase& db, const std::string& app, const std::string& cc) {
    return list(db, app, cc, indexedBoardStatements());
}

Reply list(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardStatements& statements) {
    const std::string week = day(-7);
    auto history = historyMap(db, statements.history, app, cc);

    std::map<std::string, Page> pages;
    for (auto& row : db.query(statements.pages, {cc, app, cc})) pages[textOf(row[0])] = {row[1], row[2]};

    std::map<std::string, Value> tags;
    for (auto& row : db.query("SELECT term, tag FROM tags WHERE app_id=? AND cc=? ORDER BY term, tag", {app, cc})) {
        auto& list = tags[textOf(row[0])];
        if (list.is_null()) list = Value::array();
        list.push_back(row[1]);
    }

    Value popularity = trackedPopularity(db, app, cc);

    auto keywords = db.query("SELECT t.term, t.source, m.astro_difficulty, m.note FROM tracked t\n"
                             "LEFT JOIN meta m ON m.app_id=t.app_id AND m.cc=t.cc AND m.term=t.term\n"
                             "WHERE t.app_id=? AND t.cc=? ORDER BY t.term",
                             {app, cc});
    if (&statements != &plainBoardStatements()) {
        // A keyword stored empty or not as text shares its history with every
        // rank row whose term is not text; only the plain form gathers those.
        for (const auto& row : keywords)
            if (textOf(row[0]).empty()) {
                history = historyMap(db, plainBoardStatements().history, app, cc);
                break;
            }
    }

    Value terms = Value::array();
    for (const auto& row : keywords) {
        const std::string term = textOf(row[0]);
        // A keyword with text appears once, so its entries can be moved out; every
        // keyword without text shares the entries of the empty term.
        const bool once = !term.empty();
        auto take = [once](Value& value) { return once ? std::move(value) : Value(value); };
        Value rank = nullptr, rankDay = nullptr, rank7d = nullptr, points = Value::array();
        if (auto found = history.find(term); found != history.end()) {
            auto& pairs = found->second;
            rank = pairs.front().rank;
            rankDay = pairs.front().day;
            for (const auto& pair : pairs)
                if (textOf(pair.day) <= week) {
                    rank7d = pair.rank;
                    break;
                }
            for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
                points.push_back({{"day", take(it->day)}, {"rank", take(it->rank)}});
        }
        Value difficultyModel = nullptr, leader = nullptr;
        if (auto page = pages.find(term); page != pages.end()) {
            difficultyModel = page->second.difficulty;
            leader = page->second.leader;
        }
        auto pop = popularity.find(term);
        auto tagList = tags.find(term);
        terms.push_back({{"difficulty", row[2].is_null() ? difficultyModel : row[2]},
                         {"difficulty_model", difficultyModel},
                         {"history", std::move(points)},
                         {"leader", leader},
                         {"note", row[3]},
                         {"popularity", pop != popularity.end() ? take(*pop) : Value(nullptr)},
                         {"rank", rank},
                         {"rank_7d", rank7d},
                         {"rank_day", rankDay},
                         {"source", row[1]},
                         {"tags", tagList != tags.end() ? take(tagList->second) : Value::array()},
                         {"term", row[0]}});
    }

    Value month = db.scalar("SELECT MAX(day) FROM console_pop WHERE cc=?", {cc});
    if (!month.is_string() || month.get<std::string>().empty())
        month = db.scalar("SELECT MAX(month) FROM popularity WHERE cc=?", {cc});

    return {{"app_id", app}, {"cc", cc},       {"ok", true}, {"popularity_month", month},
            {"stale", freshness(db, app, cc)}, {"terms", std::move(terms)}};
}

}  // namespace Engine
