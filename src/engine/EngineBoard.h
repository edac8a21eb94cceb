#pragma once
// The keyword board of one app in one country ("list") and its CSV export.

#include <optional>
#include <string>
#include <vector>

#include "engine/Engine.h"

class EngineDatabase;

namespace Engine {

// The two windowed reads of the board: the 30 newest rank points of every
// keyword and the newest result page of every keyword.
struct BoardStatements {
    std::string history;  // parameters: app id, country
    std::string pages;    // parameters: country, app id, country
};
// The plain form numbers every rank row of the app; the indexed form walks
// the (app, country, term, day) index backwards for each tracked keyword and
// gives the same board.
const BoardStatements& plainBoardStatements();
const BoardStatements& indexedBoardStatements();

// Every tracked keyword with its rank, history, popularity, difficulty,
// leader, note and tags, plus the popularity month and rank freshness.
Reply list(EngineDatabase& db, const std::string& app, const std::string& cc);
Reply list(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardStatements& statements);
// The same board as the reply writer prints it, written as the rows are read.
std::string listText(EngineDatabase& db, const std::string& app, const std::string& cc);
std::string listText(EngineDatabase& db, const std::string& app, const std::string& cc,
                     const BoardStatements& statements);

// The boards of the countries (all tracked ones when none are given) as CSV
// text, or written to `out` (a leading "~" is the home folder).
Reply exportCsv(EngineDatabase& db, const std::string& app, const std::vector<std::string>& countries,
                const std::optional<std::string>& out);

}  // namespace Engine
