#pragma once
// The keyword board of one app in one country ("list") and its CSV export.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineDatabase.h"
#include "engine/TermRange.h"

namespace Engine {

// The two windowed reads of the board: the 30 newest rank points of every
// keyword and the newest result page of every keyword.
struct BoardStatements {
    // Parameters: app id, country. Read where keywords are gathered by their
    // text; a board of plain keywords asks each keyword for its points.
    std::string history;
    std::string pages;    // parameters: country, app id, country; in the keywords' byte order
};
// The plain form numbers every rank row of the app; the indexed form walks
// the (app, country, term, day) index backwards for each tracked keyword and
// gives the same board.
const BoardStatements& plainBoardStatements();
const BoardStatements& indexedBoardStatements();

// One cell of a board's row, kept past its row.
struct BoardCell {
    using Type = EngineDatabase::Cells::Type;
    Type type = Type::null;
    std::int64_t integer = 0;
    double real = 0;
    std::string text;  // the bytes as stored

    // A BLOB is kept as no value, as query() reads it.
    static BoardCell of(const EngineDatabase::Cells& cells, int column);
    // textOf() of the value query() would give.
    std::string asText() const;
    // The cell as the reply's text reads back: text made valid UTF-8.
    Value value() const;
};

// A rank row's day and rank as the board gives them, whatever was stored:
// a day that is not text is the empty text, a rank that is not a whole
// number is no rank.
struct BoardPoint {
    BoardCell day;
    BoardCell rank;

    // The day at `column`, the rank at the next.
    static BoardPoint of(const EngineDatabase::Cells& cells, int column);
};

// One keyword of the board as the reply lists it.
struct BoardKeyword {
    const Value& term;
    const Value& source;
    const Value& difficulty;  // the keyword's own, else the newest page's
    const Value& difficultyModel;
    const Value& leader;
    const Value& note;
    const Value& popularity;  // null when nothing is known
    const Value* tags;        // null: no tags
    const std::vector<BoardPoint>& points;  // the newest 30, newest first
    const BoardPoint* weekOld;              // the newest point at least a week old
};

// Receives the board as it is read: the head, then every keyword in the
// reply's order. The reply's text is one receiver; a record built straight
// from the rows is another, so both see the same cells.
class BoardSink {
public:
    virtual ~BoardSink() = default;
    virtual void head(const std::string& app, const std::string& cc, const Value& month, const Value& stale,
                      std::size_t keywords) = 0;
    virtual void keyword(const BoardKeyword& keyword) = 0;
    virtual void end() = 0;
};

// The reply's text, written as the keywords arrive. With `spill`, the text
// written so far goes to it whenever it passes a piece's size, so a large
// board never sits in memory whole; the rest stays in text().
class BoardText : public BoardSink {
public:
    using Spill = std::function<void(const std::string& piece)>;
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    explicit BoardText(Spill spill = {});
    void head(const std::string& app, const std::string& cc, const Value& month, const Value& stale,
              std::size_t keywords) override;
    void keyword(const BoardKeyword& keyword) override;
    void end() override;

    std::string& text() { return out_; }

private:
    Spill spill_;
    std::string out_;
    bool first_ = true;
};

// Reads the board of one app in one country into `sink`.
void readBoard(EngineDatabase& db, const std::string& app, const std::string& cc, BoardSink& sink);
void readBoard(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardStatements& statements,
               BoardSink& sink);
// Whether the board reader answers the command: "list", unless App Store
// Connect has taken the word.
bool boardCommand(const Command& command);
// The "list" command into `sink`, with its arguments read and its database
// opened as dispatch() does; false for every other command.
bool dispatchBoard(const Command& command, BoardSink& sink, EngineDatabase* database = nullptr,
                   std::stop_token stop = {});

// A run of a large board's keywords, read on a connection of its own beside
// the others: where its first keyword stands on the whole board and how many
// it holds. The default part is the whole board.
struct BoardPart {
    TermRange range;
    std::size_t first = 0;
    std::size_t count = 0;
};
// The board split into up to `parts` runs of about equal size, each of at
// least `minimum` keywords, in byte order; one whole part where the board is
// smaller or must be read whole.
std::vector<BoardPart> boardParts(EngineDatabase& db, const std::string& app, const std::string& cc,
                                  std::size_t parts, std::size_t minimum);
// One part into `sink`, as the whole board would give its keywords; the
// popularity month and the freshness come with the first part only (null
// in the others' heads).
void readBoardPart(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardPart& part,
                   BoardSink& sink);
// The same for the "list" command, read as dispatchBoard() reads it; nothing
// for every other command.
std::optional<std::vector<BoardPart>> dispatchBoardParts(const Command& command, std::size_t parts,
                                                         std::size_t minimum, EngineDatabase* database = nullptr,
                                                         std::stop_token stop = {});
bool dispatchBoardPart(const Command& command, const BoardPart& part, BoardSink& sink,
                       EngineDatabase* database = nullptr, std::stop_token stop = {});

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
