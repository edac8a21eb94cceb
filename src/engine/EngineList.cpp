// The keyword board list: a fixed number of statements whatever the number
// of keywords; only the newest 30 rank points and the newest result page of
// each keyword leave SQLite. The board is the largest reply, so it is handed
// on straight from SQLite's rows, one keyword at a time, with no table of
// cells or tree of values in between: to the reply's text here, or to a
// record built from the same cells above the engine. Every read walks the
// keywords in byte order beside the others, so nothing of a keyword is held
// past it, and the command mode hands the text on in pieces as it grows.

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/Text.h"
#include "engine/EngineBoard.h"
#include "engine/EngineDatabase.h"
#include "engine/EngineFreshness.h"
#include "engine/EngineJson.h"
#include "engine/EnginePopularity.h"
#include "engine/EngineValues.h"

namespace Engine {
namespace {

using Cells = EngineDatabase::Cells;
using Type = Cells::Type;

void append(const BoardCell& cell, std::string& out) {
    switch (cell.type) {
    case Type::integer:
        appendJsonNumber(cell.integer, out);
        return;
    case Type::real:
        appendJsonNumber(cell.real, out);
        return;
    case Type::text:
        appendJsonString(cell.text, out);
        return;
    case Type::blob:
    case Type::null:
        out += "null";
        return;
    }
}

struct Page {
    Value difficulty;
    Value leader;
};

struct Keyword {
    std::string bytes;  // the term as stored, which orders the rank rows
    bool textless = false;
    Value term, source, difficulty, note;
};

// Reads the history rows (term, day, rank) ordered by term and newest day
// first, and hands each term's points to `write` when its last row is read.
class Histories {
public:
    using Write = std::function<void(std::string_view term, const std::vector<BoardPoint>& points)>;
    explicit Histories(Write write) : write_(std::move(write)) {}

    void row(const Cells& cells) {
        const bool text = cells.type(0) == Type::text;
        std::string_view term = text ? cells.text(0) : std::string_view();
        if (!text || term.empty()) return;  // the rows of keywords without text are read apart
        if (!open_ || term != term_) {
            finish();
            term_ = term;
            open_ = true;
        }
        points_.push_back(BoardPoint::of(cells, 1));
    }
    void finish() {
        if (open_) write_(term_, points_);
        points_.clear();
        open_ = false;
    }

private:
    Write write_;
    std::string term_;
    std::vector<BoardPoint> points_;
    bool open_ = false;
};

}  // namespace

BoardCell BoardCell::of(const Cells& cells, int column) {
    BoardCell cell;
    cell.type = cells.type(column);
    if (cell.type == Type::integer) cell.integer = cells.integer(column);
    else if (cell.type == Type::real) cell.real = cells.real(column);
    else if (cell.type == Type::text) cell.text = cells.text(column);
    else cell.type = Type::null;
    return cell;
}

BoardPoint BoardPoint::of(const Cells& cells, int column) {
    BoardPoint point{BoardCell::of(cells, column), BoardCell::of(cells, column + 1)};
    if (point.day.type != Type::text) {
        point.day = BoardCell();
        point.day.type = Type::text;
    }
    BoardCell& rank = point.rank;
    if (rank.type == Type::real) {
        auto whole = wholeNumber(rank.real);
        rank.type = whole ? Type::integer : Type::null;
        rank.integer = whole.value_or(0);
    } else if (rank.type != Type::integer) {
        rank.type = Type::null;
    }
    return point;
}

std::string BoardCell::asText() const {
    if (type != Type::text) return {};
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return Text::validUtf8(text);
    return text;
}

Value BoardCell::value() const {
    switch (type) {
    case Type::integer: return integer;
    case Type::real: return real;
    case Type::text: return asText();
    case Type::blob:
    case Type::null: break;
    }
    return nullptr;
}

const BoardStatements& plainBoardStatements() {
    static const BoardStatements statements{
        "SELECT term, day, rank FROM (SELECT term, day, rank, ROW_NUMBER() OVER (PARTITION BY term ORDER BY day DESC) AS rn\n"
        "FROM ranks WHERE app_id=? AND cc=?) WHERE rn<=30 ORDER BY term, day DESC",
        "SELECT term, difficulty, CASE WHEN json_valid(top) THEN json_extract(top, '$[0].name') END FROM (SELECT s.term, "
        "s.difficulty, s.top,\n"
        "  ROW_NUMBER() OVER (PARTITION BY s.term ORDER BY s.day DESC) AS rn FROM serp s\n"
        "  WHERE s.cc=? AND s.term IN (SELECT term FROM tracked WHERE app_id=? AND cc=?)) WHERE rn=1 ORDER BY term"};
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
        "WHERE t.app_id=?2 AND t.cc=?3 ORDER BY t.term"};
    return statements;
}

std::string listText(EngineDatabase& db, const std::string& app, const std::string& cc) {
    return listText(db, app, cc, indexedBoardStatements());
}

void readBoard(EngineDatabase& db, const std::string& app, const std::string& cc, BoardSink& sink) {
    readBoard(db, app, cc, indexedBoardStatements(), sink);
}

namespace {

const char* const kKeywords =
    "SELECT t.term, t.source, m.astro_difficulty, m.note FROM tracked t\n"
    "LEFT JOIN meta m ON m.app_id=t.app_id AND m.cc=t.cc AND m.term=t.term\n"
    "WHERE t.app_id=? AND t.cc=? ORDER BY t.term";
const char* const kTags = "SELECT term, tag FROM tags WHERE app_id=? AND cc=? ORDER BY term, tag";
// One keyword's newest points, a step back along the (app, country, term,
// day) index each: asked of every keyword in turn, this reads the board's
// history faster than one statement that gathers every keyword's points.
const char* const kKeywordPoints =
    "SELECT day, rank FROM ranks WHERE app_id=?1 AND cc=?2 AND term=?3 ORDER BY day DESC LIMIT 30";

bool plainText(std::string_view bytes) {
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) return Text::validUtf8(bytes) == bytes;
    return true;
}

// The number of keywords on the board when each of them, and the keyword of
// each of its tags, is stored as valid UTF-8 text (every keyword not empty);
// then every read meets a keyword under the very bytes it is stored with.
// Nothing otherwise: a keyword without text or with invalid bytes is matched
// by its reply text, which other stored bytes may share.
std::optional<std::size_t> plainKeywordCount(EngineDatabase& db, const std::string& app, const std::string& cc) {
    std::size_t count = 0;
    EngineDatabase::Rows keywords(db, "SELECT term FROM tracked WHERE app_id=? AND cc=?", {app, cc});
    for (; keywords.next(); ++count) {
        const auto& row = keywords.cells();
        if (row.type(0) != Type::text || row.text(0).empty() || !plainText(row.text(0))) return std::nullopt;
    }
    EngineDatabase::Rows tags(db, "SELECT term FROM tags WHERE app_id=? AND cc=?", {app, cc});
    while (tags.next())
        if (tags.cells().type(0) == Type::text && !plainText(tags.cells().text(0))) return std::nullopt;
    return count;
}

struct Head {
    Value month, stale;
};

Head headOf(EngineDatabase& db, const std::string& app, const std::string& cc) {
    Value month = db.scalar("SELECT MAX(day) FROM console_pop WHERE cc=?", {cc});
    if (!month.is_string() || month.get<std::string>().empty())
        month = db.scalar("SELECT MAX(month) FROM popularity WHERE cc=?", {cc});
    return {std::move(month), freshness(db, app, cc)};
}

// One keyword to the sink, with what the other reads found for it.
void writeKeyword(BoardSink& sink, const Keyword& keyword, const Page* page, const Value& popularity, const Value* tags,
                  const std::vector<BoardPoint>& points, const std::string& week) {
    static const Value noValue;
    const Value& difficultyModel = page ? page->difficulty : noValue;
    const BoardPoint* weekOld = nullptr;
    for (const auto& point : points)
        if (point.day.asText() <= week) {
            weekOld = &point;
            break;
        }
    sink.keyword({keyword.term, keyword.source, keyword.difficulty.is_null() ? difficultyModel : keyword.difficulty,
                  difficultyModel, page ? page->leader : noValue, keyword.note, popularity, tags, points, weekOld});
}

// Stored values of the wrong kind read as none, a keyword without text as
// the empty text, so a damaged cell never fails the board.
Keyword keywordOf(const Cells& row) {
    const bool text = row.type(0) == Type::text;
    Keyword keyword{std::string(text ? row.text(0) : std::string_view()), false, text ? row.value(0) : Value(""),
                    textOrNull(row.value(1)), numberOrNull(row.value(2)), textOrNull(row.value(3))};
    keyword.textless = keyword.bytes.empty();
    return keyword;
}

Page pageOf(const Cells& row) { return {numberOrNull(row.value(1)), textOrNull(row.value(2))}; }

// A tag that is not text is none, and no tag.
void addTag(Value& list, const Cells& row) {
    if (row.type(1) != Type::text) return;
    if (list.is_null()) list = Value::array();
    list.push_back(row.value(1));
}

// Every read walks the keywords in byte order, so each keyword's cells are
// met side by side and nothing of the board is held past its keyword.
// Only the part's keywords are read; the popularity month and the freshness
// are the board's, read with its first part.
void readSideBySide(EngineDatabase& db, const std::string& app, const std::string& cc,
                    const BoardStatements& statements, const BoardPart& part, BoardSink& sink) {
    const std::string week = day(-7);
    Head head = part.first == 0 ? headOf(db, app, cc) : Head{};
    sink.head(app, cc, head.month, head.stale, part.count);

    const TermRange& range = part.range;
    EngineDatabase::Rows keywords = range.rows(db, kKeywords, "t.term", {app, cc});
    EngineDatabase::Rows pages = range.rows(db, statements.pages, "t.term", {cc, app, cc});
    EngineDatabase::Rows tags = range.rows(db, kTags, "term", {app, cc});
    TrackedPopularityWalk popularity(db, app, cc, range);
    bool onKeyword = keywords.next(), onPage = pages.next(), onTag = tags.next();

    auto write = [&](const std::vector<BoardPoint>& points) {
        const Keyword keyword = keywordOf(keywords.cells());
        const std::string_view term = keyword.bytes;
        std::optional<Page> page;
        while (onPage && pages.cells().text(0).compare(term) < 0) onPage = pages.next();
        for (; onPage && pages.cells().text(0) == term; onPage = pages.next()) page = pageOf(pages.cells());
        // Tags of keywords stored without text are nobody's.
        auto tagBefore = [&] { return tags.cells().type(0) != Type::text || tags.cells().text(0).compare(term) < 0; };
        while (onTag && tagBefore()) onTag = tags.next();
        Value tagList;
        for (; onTag && tags.cells().type(0) == Type::text && tags.cells().text(0) == term; onTag = tags.next())
            addTag(tagList, tags.cells());
        writeKeyword(sink, keyword, page ? &*page : nullptr, popularity.of(term), tagList.is_null() ? nullptr : &tagList,
                     points, week);
        onKeyword = keywords.next();
    };

    EngineDatabase::Rows history(db, kKeywordPoints, {app, cc, std::string()});
    std::vector<BoardPoint> points;
    while (onKeyword) {
        points.clear();
        history.again({app, cc, std::string(keywords.cells().text(0))});
        while (history.next()) points.push_back(BoardPoint::of(history.cells(), 0));
        write(points);
    }

    sink.end();
}

// The board of keywords that other stored bytes may stand for: every read
// is gathered by the keyword's reply text first.
void readGathered(EngineDatabase& db, const std::string& app, const std::string& cc,
                  const BoardStatements& statements, BoardSink& sink) {
    const std::string week = day(-7);

    std::map<std::string, Page> pages;
    db.each(statements.pages, {cc, app, cc},
            [&](const Cells& row) { pages[textOf(row.value(0))] = pageOf(row); });

    std::map<std::string, Value> tags;
    db.each(kTags, {app, cc}, [&](const Cells& row) { addTag(tags[textOf(row.value(0))], row); });

    Value popularity = trackedPopularity(db, app, cc);

    std::vector<Keyword> keywords;
    bool textless = false;
    db.each(kKeywords, {app, cc}, [&](const Cells& row) {
        keywords.push_back(keywordOf(row));
        textless = textless || keywords.back().textless;
    });

    // A keyword stored empty or not as text shares its history with every
    // rank row whose term is not text; only the plain form gathers those.
    const BoardStatements& reads = textless ? plainBoardStatements() : statements;
    std::vector<BoardPoint> shared;
    if (textless)
        db.each(reads.history, {app, cc}, [&](const Cells& row) {
            if (row.type(0) != Type::text || row.text(0).empty()) shared.push_back(BoardPoint::of(row, 1));
        });

    Head head = headOf(db, app, cc);
    sink.head(app, cc, head.month, head.stale, keywords.size());

    const Value noValue;
    const std::vector<BoardPoint> none;
    auto write = [&](const Keyword& keyword, const std::vector<BoardPoint>& points) {
        const std::string term = textOf(keyword.term);
        auto page = pages.find(term);
        auto pop = popularity.find(term);
        auto tagList = tags.find(term);
        writeKeyword(sink, keyword, page != pages.end() ? &page->second : nullptr,
                     pop != popularity.end() ? *pop : noValue,
                     tagList != tags.end() && !tagList->second.is_null() ? &tagList->second : nullptr,
                     points, week);
    };

    std::size_t next = 0;
    auto writeUpTo = [&](std::string_view term, const std::vector<BoardPoint>& points) {
        for (; next < keywords.size(); ++next) {
            const Keyword& keyword = keywords[next];
            if (keyword.textless) {
                write(keyword, shared);
                continue;
            }
            int order = std::string_view(keyword.bytes).compare(term);
            if (order > 0) return;
            write(keyword, order == 0 ? points : none);
            if (order == 0) {
                ++next;
                return;
            }
        }
    };
    Histories histories(writeUpTo);
    db.each(reads.history, {app, cc}, [&](const Cells& row) { histories.row(row); });
    histories.finish();
    for (; next < keywords.size(); ++next) write(keywords[next], keywords[next].textless ? shared : none);

    sink.end();
}

}  // namespace

void readBoard(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardStatements& statements,
               BoardSink& sink) {
    if (auto count = plainKeywordCount(db, app, cc)) readSideBySide(db, app, cc, statements, {{}, 0, *count}, sink);
    else readGathered(db, app, cc, statements, sink);
}

std::vector<BoardPart> boardParts(EngineDatabase& db, const std::string& app, const std::string& cc,
                                  std::size_t parts, std::size_t minimum) {
    std::optional<std::size_t> count = plainKeywordCount(db, app, cc);
    // Only the side-by-side read splits: the gathered one matches keywords across the whole board.
    if (!count || minimum == 0) return {BoardPart{}};
    parts = std::min(parts, *count / minimum);
    if (parts < 2) return {BoardPart{}};
    std::vector<BoardPart> out;
    std::size_t first = 0;
    // The first part also reads the board's freshness, about as much work as
    // an eighth of its keywords: it takes that many fewer, the others share them.
    const std::size_t firstEnd = *count / parts - *count / (8 * parts);
    for (std::size_t i = 1; i <= parts; ++i) {
        BoardPart part{{out.empty() ? std::nullopt : out.back().range.to, std::nullopt}, first, 0};
        const std::size_t end = i == 1 ? firstEnd : firstEnd + (*count - firstEnd) * (i - 1) / (parts - 1);
        if (i < parts) {
            Value bound = db.scalar("SELECT term FROM tracked WHERE app_id=? AND cc=? ORDER BY term LIMIT 1 OFFSET ?",
                                    {app, cc, static_cast<std::int64_t>(end)});
            // Written meanwhile: the board is read whole.
            if (!bound.is_string()) return {BoardPart{}};
            part.range.to = bound.get<std::string>();
        }
        part.count = end - first;
        first = end;
        out.push_back(std::move(part));
    }
    return out;
}

void readBoardPart(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardPart& part,
                   BoardSink& sink) {
    if (part.range.whole()) return readBoard(db, app, cc, sink);
    readSideBySide(db, app, cc, indexedBoardStatements(), part, sink);
}

std::string listText(EngineDatabase& db, const std::string& app, const std::string& cc,
                     const BoardStatements& statements) {
    BoardText text;
    readBoard(db, app, cc, statements, text);
    return std::move(text.text());
}

BoardText::BoardText(Spill spill) : spill_(std::move(spill)) {}

void BoardText::head(const std::string& app, const std::string& cc, const Value& month, const Value& stale,
                     std::size_t keywords) {
    // Mostly untouched address space: only the written part becomes memory.
    out_.reserve(spill_ ? kPieceBytes + 64 * 1024 : 512 + keywords * 1600);
    out_ += "{\"app_id\":";
    appendJsonString(app, out_);
    out_ += ",\"cc\":";
    appendJsonString(cc, out_);
    out_ += ",\"ok\":true,\"popularity_month\":";
    appendJson(month, out_);
    out_ += ",\"stale\":";
    appendJson(stale, out_);
    out_ += ",\"terms\":[";
}

void BoardText::keyword(const BoardKeyword& keyword) {
    std::string& out = out_;
    if (first_) first_ = false;
    else out += ',';
    out += "{\"difficulty\":";
    appendJson(keyword.difficulty, out);
    out += ",\"difficulty_model\":";
    appendJson(keyword.difficultyModel, out);
    out += ",\"history\":[";
    const auto& points = keyword.points;
    for (auto it = points.rbegin(); it != points.rend(); ++it) {
        out += it == points.rbegin() ? "{\"day\":" : ",{\"day\":";
        append(it->day, out);
        out += ",\"rank\":";
        append(it->rank, out);
        out += '}';
    }
    out += "],\"leader\":";
    appendJson(keyword.leader, out);
    out += ",\"note\":";
    appendJson(keyword.note, out);
    out += ",\"popularity\":";
    appendJson(keyword.popularity, out);
    const BoardPoint* newest = points.empty() ? nullptr : &points.front();
    out += ",\"rank\":";
    newest ? append(newest->rank, out) : void(out += "null");
    out += ",\"rank_7d\":";
    keyword.weekOld ? append(keyword.weekOld->rank, out) : void(out += "null");
    out += ",\"rank_day\":";
    newest ? append(newest->day, out) : void(out += "null");
    out += ",\"source\":";
    appendJson(keyword.source, out);
    out += ",\"tags\":";
    keyword.tags ? appendJson(*keyword.tags, out) : void(out += "[]");
    out += ",\"term\":";
    appendJson(keyword.term, out);
    out += '}';
    if (spill_ && out.size() >= kPieceBytes) {
        spill_(out);
        out.clear();
    }
}

void BoardText::end() { out_ += "]}"; }

Reply list(EngineDatabase& db, const std::string& app, const std::string& cc) {
    return list(db, app, cc, indexedBoardStatements());
}

Reply list(EngineDatabase& db, const std::string& app, const std::string& cc, const BoardStatements& statements) {
    return Value::parse(listText(db, app, cc, statements));
}

}  // namespace Engine
